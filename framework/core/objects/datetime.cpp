/*
 * Turns a date and time into fixed-layout text and back. Reading walks the fields in the order
 * they are written and stops at the first mismatch, so "2024/03/05" alone keeps its date and gets
 * a time of zero.
 */
#include "framework/core/objects/datetime.h"

#include "platform/zyktext/string.h"

#include <cstdio>
#include <cstdlib>

namespace Zyk
{

namespace
{

// Ample for toString: seven fields of at most 11 characters and six separators make 83.
constexpr int32 kTextBufferSize = 255;

// Reads a run of decimal digits with an optional sign at text; false when there is none.
bool readField(const char*& text, int32& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    value = int32(number);
    text = end;
    return true;
}

} // namespace

String DateTime::toString() const
{
    char buffer[kTextBufferSize];
    // Integer conversions never group digits, so the C locale cannot change this text.
    std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, millisecond);
    return String(buffer);
}

void DateTime::fromString(const String& text)
{
    char buffer[kTextBufferSize] = {};
    text.toASCII(buffer, kTextBufferSize);
    int32* fields[] = {&year, &month, &day, &hour, &minute, &second, &millisecond};
    // Entry i - 1 stands before field i; the space between day and hour accepts a run of blanks or
    // tabs.
    static const char kSeparators[] = "// ::.";
    const char* p = buffer;
    bool reading = true;
    for (int i = 0; i < 7; i++)
    {
        *fields[i] = 0;
        if (!reading)
            continue;
        if (i > 0)
        {
            if (kSeparators[i - 1] == ' ')
            {
                if (*p != ' ' && *p != '\t')
                {
                    reading = false;
                    continue;
                }
                while (*p == ' ' || *p == '\t')
                    p++;
            }
            else if (*p++ != kSeparators[i - 1])
            {
                // p has already moved on, perhaps beyond the terminating zero, so it must not be
                // read again; the remaining fields only get their 0.
                reading = false;
                continue;
            }
        }
        reading = readField(p, *fields[i]);
    }
}

bool DateTime::operator==(const DateTime& other) const
{
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second && millisecond == other.millisecond;
}

} // namespace Zyk
