/*
 * Turns numbers and boxed date-times into display text and, for most kinds, reads such text back.
 * Static registrars tie each class to its name. Sizes, dates and durations are worded by the
 * locale manager into fixed stack buffers, while counts and percentages are built here. A scan
 * assigns its value only after the text was read, so a failed scan leaves the caller's value as it
 * was.
 */
#include "framework/core/formatters/systemformatters.h"

#include "framework/core/formatters/formattertext.h"
#include "framework/core/objects/datetime.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk::System::Format
{

namespace
{

constexpr int32 kLocaleTextSize = 128;

struct ByteUnit
{
    const char* name;
    double bytes;
};
// Searched in this order; the first found applies.
constexpr ByteUnit kByteUnits[] = {{"KB", 1024.0}, {"MB", 1048576.0}, {"GB", 1073741824.0}};

// Registration order decides between equal names.
FormatterRegistrarOf<ByteSize> byteSizeRegistrar("System.ByteSize");
FormatterRegistrarOf<DateTime> dateTimeRegistrar("System.DateTime");
FormatterRegistrarOf<Duration> durationRegistrar("System.Duration");
FormatterRegistrarOf<PlusOne> plusOneRegistrar("System.PlusOne");
FormatterRegistrarOf<Percent> percentRegistrar("System.Percent");
// Kept so that parameters that name them still get a formatter; they show nothing.
FormatterRegistrarOf<Formatter> portableDateTimeRegistrar("System.PortableDateTime");
FormatterRegistrarOf<Formatter> timeAgoRegistrar("System.TimeAgo");

} // namespace

bool ByteSize::printString(String& text, const Variant& value)
{
    char buffer[kLocaleTextSize];
    if (GetLocaleManager().printByteSize(buffer, kLocaleTextSize, value.asDouble()) == kResultFailed)
        return false;
    text = String(buffer);
    return true;
}

bool ByteSize::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!FormatterText::readDouble(text, number))
        return false;
    for (const ByteUnit& unit : kByteUnits)
    {
        // The unit may stand anywhere in the text: "1.5 MB" reads 1.5 and becomes 1572864. Without
        // a listed unit the number counts as bytes, so "512" stays 512.
        if (text.index(String(unit.name), false) >= 0)
        {
            number *= unit.bytes;
            break;
        }
    }
    value = Variant(number);
    return true;
}

bool DateTime::printString(String& text, const Variant& value)
{
    // Cleared first, so a value that holds no boxed date-time gives an empty text and still counts
    // as printed.
    text.empty();
    UnknownPtr<IBoxedDateTime> boxed(value.getObject());
    if (!boxed)
        return true;
    Zyk::DateTime dateTime;
    boxed->getDateTime(dateTime);
    // Both buffers start as empty strings, so a part the locale manager leaves unwritten adds
    // nothing to the text.
    char date[kLocaleTextSize] = {};
    char time[kLocaleTextSize] = {};
    ILocaleManager& locale = GetLocaleManager();
    locale.printDate(date, kLocaleTextSize, dateTime, false);
    locale.printTime(time, kLocaleTextSize, dateTime);
    text = String(date);
    // The space only separates; without a date the time stands alone.
    if (!text.isEmpty())
        text.append(" ");
    text.append(time);
    return true;
}

bool Duration::printString(String& text, const Variant& value)
{
    char buffer[kLocaleTextSize];
    if (GetLocaleManager().printDuration(buffer, kLocaleTextSize, value.asDouble(), longForm) ==
        kResultFailed)
        return false;
    text = String(buffer);
    return true;
}

bool Duration::scanString(Variant& value, const String& text)
{
    double seconds = 0;
    if (GetLocaleManager().scanDuration(seconds, FormatterText::toAscii(text).c_str(), parseMode) !=
        kResultOk)
        return false;
    // Stored as a float, which holds whole seconds exactly up to 16777216.
    value = Variant(float(seconds));
    return true;
}

bool PlusOne::printString(String& text, const Variant& value)
{
    // Keeps the low 32 bits of the truncated value, read as signed: 4294967296.0 becomes 0 and
    // shows as 1. The offset is added in 64 bits, so 2147483647 shows as 2147483648 and does not
    // wrap.
    const auto low = int32(uint32(uint64(FormatterText::truncateToInt64(value.asDouble()))));
    text.empty();
    text.appendIntValue(int64(low) + offset);
    return true;
}

bool PlusOne::scanString(Variant& value, const String& text)
{
    Variant parsed;
    parsed.parse(text);
    // A text that is no number is not read as -1.
    if (parsed.getType() != VariantData::kInt && parsed.getType() != VariantData::kFloat)
        return false;
    const auto low = int32(uint32(uint64(FormatterText::truncateToInt64(parsed.asDouble()))));
    // The inverse of printing: "5" gives 4. Subtracting in 64 bits keeps the smallest 32-bit value
    // from overflowing.
    value = Variant(int64(low) - offset);
    return true;
}

bool Percent::printString(String& text, const Variant& value)
{
    text = FormatterText::format("%d%%", FormatterText::roundToInt32(value.asDouble() * 100.0));
    return true;
}

bool Percent::scanString(Variant& value, const String& text)
{
    double number = 0;
    if (!FormatterText::readDouble(text, number))
        return false;
    // Nothing is clamped: "150" gives 1.5.
    value = Variant(float(number * 0.01));
    return true;
}

} // namespace Zyk::System::Format
