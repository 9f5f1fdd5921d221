/*
 * Converts identifiers between their 16 bytes and text. Parsing goes through fromCString, which
 * moves one pointer over the text with readHex and expect; fromString first turns its text into
 * ASCII. Printing goes through print, which toCString and toString call with a local buffer.
 */
#include "framework/core/objects/uid.h"

#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/hexdigit.h"
#include "platform/zyktext/string.h"

#include <cstdio>

namespace Zyk
{

namespace
{

// Reads exactly digits hex digits (fixed width, so the result never depends on the width of a
// C type).
bool readHex(const char*& p, int digits, uint32& value)
{
    uint32 result = 0;
    for (int i = 0; i < digits; ++i)
    {
        int d = hexDigit(p[i]);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
        // Eight digits just fill the 32 bits, so digits must not exceed 8.
        result = (result << 4) | uint32(d);
    }
    p += digits;
    value = result;
    return true;
}

bool expect(const char*& p, char c, bool required)
{
    // In the plain format the separator is skipped without looking at the text, so one chain of
    // reads in fromCString serves both formats.
    if (!required)
        return true;
    if (*p != c)
        return false;
    ++p;
    return true;
}

} // namespace

bool UID::generate()
{
    UIDBytes fresh;
    if (CreateUID(fresh) != kResultOk)
        return false;
    static_cast<UIDBytes&>(*this) = fresh;
    return true;
}

uint32 UID::hash() const
{
    return Hash(0, static_cast<const UIDBytes*>(this), int32(sizeof(UIDBytes)));
}

bool UID::fromCString(const char* text, int32 format)
{
    if (!text || !*text)
        return false;
    bool braced = format == kBraced;
    const char* p = text;
    uint32 d1, d2, d3, bytes[8];
    // The order follows the text, and each step starts where the one before it stopped; the first
    // mismatch ends the chain.
    if (!expect(p, '{', braced) || !readHex(p, 8, d1) || !expect(p, '-', braced) || !readHex(p, 4, d2) ||
        !expect(p, '-', braced) || !readHex(p, 4, d3) || !expect(p, '-', braced) ||
        !readHex(p, 2, bytes[0]) || !readHex(p, 2, bytes[1]) || !expect(p, '-', braced))
        return false;
    for (int i = 2; i < 8; ++i)
        if (!readHex(p, 2, bytes[i]))
            return false;
    // The members are written only after every field has been read, so a text that fails halfway
    // leaves the old value whole. The narrowing casts lose nothing, as four digits fit 16 bits and
    // two fit 8.
    data1 = d1;
    data2 = uint16(d2);
    data3 = uint16(d3);
    for (int i = 0; i < 8; ++i)
        data4[i] = uint8(bytes[i]);
    return true;
}

bool UID::fromString(const String& text, int32 format)
{
    char ascii[kTextSize];
    text.toASCII(ascii, kTextSize);
    return fromCString(ascii, format);
}

void UID::print(char (&buffer)[kTextSize], int32 format) const
{
    // Every field is printed from a fixed-width unsigned value.
    const char* pattern = format == kBraced ? "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                                            : "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X";
    // The braced form takes 38 characters and the plain one 32, so either fits the buffer with its
    // terminator.
    std::snprintf(buffer, kTextSize, pattern, unsigned(data1), unsigned(data2), unsigned(data3),
                  unsigned(data4[0]), unsigned(data4[1]), unsigned(data4[2]), unsigned(data4[3]),
                  unsigned(data4[4]), unsigned(data4[5]), unsigned(data4[6]), unsigned(data4[7]));
}

void UID::toCString(MutableCString& text, int32 format) const
{
    char buffer[kTextSize];
    print(buffer, format);
    text.empty();
    text.append(buffer);
}

void UID::toString(String& text, int32 format) const
{
    char buffer[kTextSize];
    print(buffer, format);
    text = String(buffer);
}

String UID::createString()
{
    UID uid;
    uid.generate();
    String text;
    uid.toString(text, kBraced);
    return text;
}

} // namespace Zyk
