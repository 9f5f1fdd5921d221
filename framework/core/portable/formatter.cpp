/*
 * Turns parameter values into display text and reads text back, through formatters kept in one
 * process-wide list. findFormatter searches that list by name and, for a composite name not met
 * before, wraps the base in a LimitTextFormatter and adds it, so later lookups return the same
 * object. Numbers are printed by printText into a local buffer, and copyText cuts the result to
 * the caller's buffer. Nothing here locks the list, and a lookup may add to it, so lookups and
 * registrations must not overlap between threads.
 */
#include "framework/core/portable/formatter.h"

#include "framework/core/portable/numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace Core
{

namespace
{

// Formatters build their text in a buffer of this size; longer texts are cut.
constexpr int kTextBufferSize = 128;
// Ends of the range closer than this to a value count as reached, so that a value that went
// through a curve still shows its limit text.
constexpr float kLimitTolerance = 0.001f;

// A function-local static is built on its first call, so static initialisers of other object files
// can use it in whatever order they run.
FloatFormatter& floatFormatter()
{
    static FloatFormatter formatter;
    return formatter;
}

IntFormatter& intFormatter()
{
    static IntFormatter formatter;
    return formatter;
}

PercentFormatter& percentFormatter(int decimals)
{
    static PercentFormatter whole(0);
    static PercentFormatter oneDecimal(1);
    static PercentFormatter twoDecimals(2);
    if (decimals == 1)
        return oneDecimal;
    if (decimals == 2)
        return twoDecimals;
    return whole;
}

// All registered formatters in registration order, and the ones the registry made and deletes at
// exit (the limit-text formatters of composite names).
class FormatterRegistryList
{
public:
    // The portable formatters come first in every module, whichever object file registers first.
    FormatterRegistryList()
    {
        all = {&intFormatter(), &floatFormatter(), &percentFormatter(0), &percentFormatter(1),
               &percentFormatter(2)};
    }

    void add(Formatter* formatter) { all.push_back(formatter); }

    // The vector may move its unique_ptrs as it grows, but the formatters themselves stay put, so
    // the raw pointers in all remain valid.
    Formatter* addOwned(std::unique_ptr<Formatter> formatter)
    {
        owned.push_back(std::move(formatter));
        all.push_back(owned.back().get());
        return owned.back().get();
    }

    // The first match in registration order wins, so a formatter registered later under a taken
    // name, such as a built-in one, is not found.
    Formatter* find(const char* name) const
    {
        if (!*name)
            return nullptr;
        for (Formatter* formatter : all)
        {
            if (std::strcmp(formatter->getName(), name) == 0)
                return formatter;
        }
        return nullptr;
    }

private:
    std::vector<Formatter*> all;
    std::vector<std::unique_ptr<Formatter>> owned;
};

FormatterRegistryList& registry()
{
    static FormatterRegistryList list;
    return list;
}

// A lone "~" means no text for that end; LimitTextFormatter skips an end whose text is empty.
std::string cutLimitText(const std::string& text)
{
    if (text == "~")
        return {};
    return text.substr(0, Formatter::kMaxLimitTextLength);
}

// Splits "base/min/max" after its first "/": runs of separators count as one, so "~" stands for
// an empty text. Fields after the second are ignored.
void splitLimitTexts(const char* rest, std::string& minText, std::string& maxText)
{
    // The rest "off" sets only the minimum, and "~/limit" leaves the minimum empty and sets the
    // maximum. The "~" is needed for that: "/limit" yields a single field, which would become the
    // minimum text.
    std::vector<std::string> fields;
    const char* p = rest;
    while (*p && fields.size() < 2)
    {
        while (*p == '/')
            p++;
        const char* start = p;
        while (*p && *p != '/')
            p++;
        if (p > start)
            fields.emplace_back(start, p);
    }
    if (!fields.empty())
        minText = cutLimitText(fields[0]);
    if (fields.size() > 1)
        maxText = cutLimitText(fields[1]);
}

} // namespace

//------------------------------------------------------------------------------------------------
// Formatter
//------------------------------------------------------------------------------------------------

bool Formatter::scan(Data&) const
{
    return false;
}

bool Formatter::copyText(Data& data, const char* text)
{
    if (!data.text || data.textSize <= 0)
        return false;
    // One byte is held back for the terminator: with textSize 4, "12.50" becomes "12.".
    const size_t length = std::min(std::strlen(text), size_t(data.textSize - 1));
    std::memcpy(data.text, text, length);
    data.text[length] = 0;
    return true;
}

void Formatter::printText(Data& data, const char* format, ...)
{
    char buffer[kTextBufferSize];
    va_list args;
    va_start(args, format);
    NumberText::printv(buffer, kTextBufferSize, format, args);
    va_end(args);
    copyText(data, buffer);
}

void Formatter::registerFormatter(Formatter* formatter)
{
    if (formatter)
        registry().add(formatter);
}

Formatter* Formatter::findFormatter(const char* name)
{
    if (!name)
        name = "";
    FormatterRegistryList& list = registry();
    if (Formatter* found = list.find(name))
        return found;

    const char* slash = std::strchr(name, '/');
    if (!slash)
        return nullptr;
    // The base name ends at the first slash, so one composite name cannot serve as the base of
    // another.
    const std::string baseName(name, slash);
    const Formatter* base = list.find(baseName.c_str());
    if (!base)
        return nullptr;

    std::string minText, maxText;
    splitLimitTexts(slash + 1, minText, maxText);
    return list.addOwned(std::make_unique<LimitTextFormatter>(name, base, minText, maxText));
}

Formatter* Formatter::getFloatFormatter()
{
    return &floatFormatter();
}

Formatter* Formatter::getIntFormatter()
{
    return &intFormatter();
}

Formatter* Formatter::getPercentFormatter(int decimals)
{
    return &percentFormatter(decimals);
}

//------------------------------------------------------------------------------------------------
// FloatFormatter
//------------------------------------------------------------------------------------------------

FloatFormatter::FloatFormatter(const char* name, const char* unit) : Formatter(name), unit(unit) {}

bool FloatFormatter::print(Data& data) const
{
    if (unit)
        printText(data, "%.2f %s", double(data.value), unit);
    else
        printText(data, "%.2f", double(data.value));
    return true;
}

bool FloatFormatter::scan(Data& data) const
{
    data.value = 0.f;
    return NumberText::scanFloat(data.text, data.value);
}

//------------------------------------------------------------------------------------------------
// IntFormatter
//------------------------------------------------------------------------------------------------

IntFormatter::IntFormatter(const char* name, const char* unit) : Formatter(name), unit(unit) {}

bool IntFormatter::print(Data& data) const
{
    const int32_t number = NumberText::truncateToInt32(data.value);
    if (unit)
        printText(data, "%d %s", int(number), unit);
    else
        printText(data, "%d", int(number));
    return true;
}

bool IntFormatter::scan(Data& data) const
{
    // Read into a local first, so that a text without a number leaves data.value alone. Whole
    // numbers stay exact in a float up to 16777216; larger ones may be rounded.
    int64_t number = 0;
    if (!NumberText::scanInt64(data.text, number))
        return false;
    data.value = float(number);
    return true;
}

//------------------------------------------------------------------------------------------------
// PercentFormatter
//------------------------------------------------------------------------------------------------

PercentFormatter::PercentFormatter(int decimals) : format("%.0f %%")
{
    // The digit after the point sits at index 2 of the pattern, so overwriting it gives "%.1f %%"
    // or "%.2f %%". With its terminator the pattern fills all 8 bytes of the array.
    if (decimals == 1)
    {
        setName("percent.1");
        format[2] = '1';
    }
    else if (decimals == 2)
    {
        setName("percent.2");
        format[2] = '2';
    }
    else
        setName("percent");
}

bool PercentFormatter::print(Data& data) const
{
    // Rounded half away from zero to a tenth of a percent, in single precision.
    const float scaled = data.value * 1000.f + (data.value < 0.f ? -0.5f : 0.5f);
    // 0.1234 scales to 123.4, gains 0.5, is truncated to 123 and becomes 12.3; the pattern then
    // shows "12 %", "12.3 %" or "12.30 %".
    const float rounded = float(NumberText::truncateToInt32(scaled)) * 0.1f;
    printText(data, format, double(rounded));
    return true;
}

bool PercentFormatter::scan(Data& data) const
{
    double number = 0;
    if (!NumberText::scanDouble(data.text, number))
        return false;
    // 50 becomes 0.5. A number beyond float's range turns infinite and is refused before
    // data.value is touched.
    const float percent = float(number) * 0.01f;
    if (!std::isfinite(percent))
        return false;
    data.value = percent;
    return true;
}

//------------------------------------------------------------------------------------------------
// LimitTextFormatter
//------------------------------------------------------------------------------------------------

LimitTextFormatter::LimitTextFormatter(const std::string& name, const Formatter* base,
                                       const std::string& minText, const std::string& maxText)
    : ownName(name), base(base), minText(minText), maxText(maxText)
{
    // Formatter keeps only a pointer to its name, and ownName does not exist yet while the base
    // class is constructed, so the name is set here from the object's own copy.
    setName(ownName.c_str());
}

bool LimitTextFormatter::print(Data& data) const
{
    // The minimum is tested first and wins where both ends lie within the tolerance. With a range
    // of 0..1 and the minimum text "off", 0.0005 shows "off" and 0.01 goes to the base; without a
    // range the base prints everything.
    if (data.range)
    {
        if (!minText.empty() && data.value <= data.range[0] + kLimitTolerance)
            return copyText(data, minText.c_str());
        if (!maxText.empty() && data.value >= data.range[1] - kLimitTolerance)
            return copyText(data, maxText.c_str());
    }
    return base->print(data);
}

bool LimitTextFormatter::scan(Data& data) const
{
    // Limit texts are not recognised on input; the base gets the text as it stands.
    return base->scan(data);
}

} // namespace Core
