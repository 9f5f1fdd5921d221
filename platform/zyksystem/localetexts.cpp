/*
 * Turns byte counts, durations, dates and times into English text and reads durations back,
 * independent of the C locale. The formatting functions return strings, which the locale manager
 * passes to copyOut to fit them into a caller's buffer. An empty optional stands for a value or
 * text that cannot be handled. parseDuration strips the sign, chooses parseClock or parseUnits by
 * mode and content, and applies limit and sign to the result. No state is kept between calls.
 */
#include "platform/zyksystem/localetexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Zyk::LocaleTexts
{

namespace
{

constexpr double kBytesPerUnit = 1024.0;
// Far inside the range of int64, so llround cannot overflow, and below 2^53, so a double still
// holds every whole second exactly.
constexpr double kMaxDurationSeconds = 1e15;
constexpr int64 kSecondsPerMinute = 60;
constexpr int64 kSecondsPerHour = 3600;

// to_chars writes "." as the decimal sign under any locale. It adds no terminator, so the string
// ends at result.ptr.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

// For values from 0 up; the sign is handled by the caller. 5 gives "05".
std::string twoDigits(int64 value)
{
    std::string text = value < 10 ? "0" : "";
    text.append(std::to_string(value));
    return text;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns a view into the same characters, so the caller's text must outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// "h:mm:ss" or "m:ss": every field digits, the fields after the first below 60.
std::optional<double> parseClock(std::string_view text)
{
    int64 fields[3] = {};
    int count = 0;
    while (true)
    {
        // Reached with three fields read and a colon after the third, as in "1:2:3:4".
        if (count == 3)
            return {};
        std::size_t colon = text.find(':');
        std::string_view field = text.substr(0, colon);
        // Twelve digits fit an int64, so the from_chars below cannot overflow. The empty test
        // refuses "1::2" and "1:".
        if (field.empty() || field.size() > 12)
            return {};
        for (char c : field)
            if (c < '0' || c > '9')
                return {};
        std::from_chars(field.data(), field.data() + field.size(), fields[count]);
        // The first field has no upper limit of 60: "90:00" is 5400 seconds.
        if (count > 0 && fields[count] >= 60)
            return {};
        count++;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (count < 2)
        return {};
    double seconds = 0;
    // Each step moves the sum up one unit: "1:02:03" runs 1, 62, 3723.
    for (int i = 0; i < count; i++)
        seconds = seconds * 60 + double(fields[i]);
    return seconds;
}

// "90", "90 s", "2.5 min", "1 h 2 min 3 s": numbers each followed by a unit, or one bare number.
std::optional<double> parseUnits(std::string_view text)
{
    double total = 0;
    int parts = 0;
    bool bare = false;
    while (!(text = trimmed(text)).empty())
    {
        if (bare)
            return {};
        double number = 0;
        // The fixed format reads no exponent: "1e3" stops after 1, and the "e" then fails as an
        // unknown unit. Infinity and NaN do parse, hence the isfinite test.
        auto result =
            std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
        if (result.ec != std::errc() || !std::isfinite(number) || number < 0)
            return {};
        text.remove_prefix(std::size_t(result.ptr - text.data()));
        text = trimmed(text);
        std::size_t unitLength = 0;
        while (unitLength < text.size() && text[unitLength] >= 'a' && text[unitLength] <= 'z')
            unitLength++;
        const std::string_view unit = text.substr(0, unitLength);
        text.remove_prefix(unitLength);
        if (unit == "h")
            total += number * double(kSecondsPerHour);
        else if (unit == "min")
            total += number * double(kSecondsPerMinute);
        else if (unit == "s" || unit.empty())
            total += number;
        else
            return {};
        // A number without a unit must stand alone. "1 h 30" fails here because a part came before
        // it; "90 5" fails at the top of the next round.
        bare = unit.empty();
        if (bare && parts > 0)
            return {};
        parts++;
    }
    if (parts == 0)
        return {};
    return total;
}

} // namespace

std::optional<std::string> byteSize(double bytes)
{
    if (!std::isfinite(bytes))
        return {};
    const char* sign = bytes < 0 ? "-" : "";
    double magnitude = std::fabs(bytes);
    // Rounds before comparing, so 1023.4 is "1023 Bytes" while 1023.5 goes on to the units and
    // becomes "1.0 KB" instead of "1024 Bytes".
    if (std::round(magnitude) < kBytesPerUnit)
    {
        const double whole = std::round(magnitude);
        std::string text = sign;
        text.append(fixed(whole, 0)).append(whole == 1 ? " Byte" : " Bytes");
        return text;
    }
    static const char* const kUnits[] = {"KB", "MB", "GB"};
    static const int kDecimals[] = {1, 1, 2};
    for (int unit = 0; unit < 3; unit++)
    {
        magnitude /= kBytesPerUnit;
        const double scale = std::pow(10.0, kDecimals[unit]);
        // Rounding may reach the next unit ("1024.0 KB" is "1.0 MB").
        if (unit == 2 || std::round(magnitude * scale) / scale < kBytesPerUnit)
        {
            std::string text = sign;
            text.append(fixed(magnitude, kDecimals[unit])).append(" ").append(kUnits[unit]);
            return text;
        }
    }
    return {};
}

std::optional<std::string> duration(double seconds, bool longForm)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDurationSeconds)
        return {};
    // Rounds to whole seconds before splitting, so 59.6 becomes "1:00" and never "0:60".
    const int64 total = std::llround(std::fabs(seconds));
    const int64 hours = total / kSecondsPerHour;
    const int64 minutes = total % kSecondsPerHour / kSecondsPerMinute;
    const int64 secs = total % kSecondsPerMinute;
    // The sign depends on the rounded total: -0.4 prints as "0:00", not "-0:00".
    std::string text = total > 0 && seconds < 0 ? "-" : "";
    if (longForm)
    {
        if (hours > 0)
            text.append(std::to_string(hours)).append(" h ");
        // Zero minutes are kept once there are hours: 3605 gives "1 h 0 min 5 s", and "1:00:05" in
        // the short form.
        if (hours > 0 || minutes > 0)
            text.append(std::to_string(minutes)).append(" min ");
        text.append(std::to_string(secs)).append(" s");
    }
    else if (hours > 0)
        text.append(std::to_string(hours))
            .append(":")
            .append(twoDigits(minutes))
            .append(":")
            .append(twoDigits(secs));
    else
        text.append(std::to_string(minutes)).append(":").append(twoDigits(secs));
    return text;
}

std::optional<double> parseDuration(std::string_view text, int32 mode)
{
    text = trimmed(text);
    double sign = 1;
    // One minus covers the whole text, so "-1:30" is -90. It is taken off here because both
    // parsers refuse negative numbers.
    if (!text.empty() && text.front() == '-')
    {
        sign = -1;
        text.remove_prefix(1);
    }
    std::optional<double> seconds;
    // With the clock mode on, a text with a colon goes to parseClock alone; if that fails,
    // parseUnits is not tried. With neither mode matching, the result stays empty.
    if ((mode & ILocaleManager::kDurationClock) && text.find(':') != std::string_view::npos)
        seconds = parseClock(text);
    else if (mode & ILocaleManager::kDurationSeconds)
        seconds = parseUnits(text);
    // Tested before the sign is applied, so the limit holds in both directions.
    if (seconds && *seconds > kMaxDurationSeconds)
        return {};
    if (seconds)
        *seconds *= sign;
    return seconds;
}

// The long form is "5 March 2024", the short one "2024-03-05". A month outside 1 to 12 gets the
// numeric form even when the long one is asked for, which keeps the index inside kMonths.
std::string date(const DateTimeData& date, bool longForm)
{
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    char buffer[64];
    // Integer conversions of printf never group digits, so the C locale cannot touch them.
    if (longForm && date.month >= 1 && date.month <= 12)
        std::snprintf(buffer, sizeof(buffer), "%d %s %d", date.day, kMonths[date.month - 1], date.year);
    else
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

std::string time(const DateTimeData& time)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return buffer;
}

tresult copyOut(const std::string& text, char* buffer, int32 size)
{
    if (!buffer || size <= 0)
        return kResultFailed;
    // Leaves one byte for the terminator: "1.0 KB" with size 5 becomes "1.0 " and the answer is
    // kResultFalse, which tells the caller that the text was cut.
    const std::size_t length = std::min(text.size(), std::size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return length < text.size() ? kResultFalse : kResultOk;
}

} // namespace Zyk::LocaleTexts
