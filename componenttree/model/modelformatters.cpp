/*
 * Converts parameter values to short display texts and typed texts back to values. Each print
 * writes into the caller's data.text within data.textSize; each scan reads data.text and sets
 * data.value only when it returns true. registerNamedFormatters creates the formatters and hands
 * their addresses to the framework's registry.
 */
#include "componenttree/model/modelformatters.h"

#include "framework/core/portable/namedformatters.h"
#include "framework/core/portable/numbertext.h"

#include <strings.h>

#include <cstring>

namespace Vantorin::QX
{

namespace
{

// A null text matches nothing; strcmp must not be given one.
bool isExactly(const char* text, const char* word)
{
    return text && std::strcmp(text, word) == 0;
}

bool isWordIgnoringCase(const char* text, const char* word)
{
    return text && strcasecmp(text, word) == 0;
}

} // namespace

// The two words are kept as pointers, so they must outlive the formatter; the string literals
// passed below do.
BoolTextFormatter::BoolTextFormatter(const char* name, const char* nonZeroText, const char* zeroText)
    : Formatter(name), nonZeroText(nonZeroText), zeroText(zeroText)
{
}

bool BoolTextFormatter::print(Data& data) const
{
    // Cut to the caller's buffer like every other formatter's text.
    return copyText(data, data.value == 0.f ? zeroText : nonZeroText);
}

bool BoolTextFormatter::scan(Data& data) const
{
    // For "onoff", "ON" and "1" give 1, while "2" matches neither word and fails. A value of 0.3
    // prints as "On" and so reads back as 1.
    if (isWordIgnoringCase(data.text, nonZeroText) || isExactly(data.text, "1"))
    {
        data.value = 1.f;
        return true;
    }
    if (isWordIgnoringCase(data.text, zeroText) || isExactly(data.text, "0"))
    {
        data.value = 0.f;
        return true;
    }
    return false;
}

MillisecondsFormatter::MillisecondsFormatter() : Formatter("ms") {}

// NaN fails both range comparisons and takes the decimal form. 0.99 becomes 9.9, truncated to 9,
// and shows as "0.9 ms".
bool MillisecondsFormatter::print(Data& data) const
{
    if (!data.text || data.textSize <= 0)
        return false;
    // Tenths below one millisecond are truncated, not rounded up to "1.0 ms". A negative time
    // has no "0.x" form and takes the decimal one.
    if (data.value >= 0.f && data.value < 1.f)
        printText(data, "0.%d ms", int(Core::NumberText::truncateToInt32(data.value * 10.f)));
    else
        printText(data, "%.1f ms", double(data.value));
    return true;
}

bool MillisecondsFormatter::scan(Data& data) const
{
    // Only a whole number is taken, so a printed "12.3 ms" reads back as 12.
    int64_t number = 0;
    if (!Core::NumberText::scanInt64(data.text, number))
        return false;
    data.value = float(number);
    return true;
}

ChannelNameFormatter::ChannelNameFormatter() : Formatter("ch_name") {}

bool ChannelNameFormatter::print(Data& data) const
{
    if (!data.text || data.textSize <= 0)
        return false;
    // Only an exact zero is "off"; 2.9 shows as "Ch 2".
    if (data.value == 0.f)
        copyText(data, "off");
    else
        printText(data, "Ch %d", int(Core::NumberText::truncateToInt32(data.value)));
    return true;
}

bool ChannelNameFormatter::scan(Data&) const
{
    return false;
}

} // namespace Vantorin::QX

// Replaces the framework's empty hook in every module that carries this library.
void registerNamedFormatters()
{
    using namespace Vantorin::QX;
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a repeated call returns early and no formatter is
    // registered twice.
    registered = true;
    // Static, because the registry receives pointers that must stay valid after this function
    // returns. The word for nonzero comes first.
    static BoolTextFormatter onOff("onoff", "On", "Off");
    static BoolTextFormatter yesNo("yesno", "Yes", "No");
    static BoolTextFormatter lowHigh("lowhigh", "High", "Low");
    static Core::IntFormatter fahrenheit("fahrenheit", "F");
    static Core::IntFormatter celsius("celsius", "C");
    static MillisecondsFormatter milliseconds;
    static ChannelNameFormatter channelName;
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (Core::Formatter* formatter :
         {static_cast<Core::Formatter*>(&onOff), static_cast<Core::Formatter*>(&yesNo),
          static_cast<Core::Formatter*>(&lowHigh), static_cast<Core::Formatter*>(&fahrenheit),
          static_cast<Core::Formatter*>(&celsius), static_cast<Core::Formatter*>(&milliseconds),
          static_cast<Core::Formatter*>(&channelName)})
        Core::Formatter::registerFormatter(formatter);
}
