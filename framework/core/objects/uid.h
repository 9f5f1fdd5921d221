// UID: the 16-byte identifier of classes and interfaces, with its two text forms:
// format 0 "{96314A11-726A-4D00-82A9-E710C7DFF928}" and format 1, the same 32 upper-case hex
// digits without braces and dashes.
#pragma once

#include "platform/base/uidbytes.h"

namespace Zyk
{

class String;
class MutableCString;

class UID : public UIDBytes
{
public:
    enum Format : int32
    {
        kBraced = 0,
        kPlain = 1,
    };
    static constexpr int32 kTextSize = 128;

    constexpr UID() = default;
    constexpr UID(const UIDBytes& bytes) : UIDBytes(bytes) {}
    constexpr UID(uint32 d1, uint16 d2, uint16 d3, uint8 a, uint8 b, uint8 c, uint8 d, uint8 e, uint8 f,
                  uint8 g, uint8 h)
        : UIDBytes(d1, d2, d3, a, b, c, d, e, f, g, h)
    {
    }

    // A new random value (system library); false leaves the UID unchanged.
    bool generate();
    // The system library's hash of the 16 bytes, seed 0.
    uint32 hash() const;

    // Reads exactly the digits of the format (upper or lower case); text after the last field
    // is ignored. False, and the UID unchanged, for null, empty or non-matching text.
    bool fromCString(const char* text, int32 format = kBraced);
    bool fromString(const String& text, int32 format = kBraced);
    void toCString(MutableCString& text, int32 format = kBraced) const;
    void toString(String& text, int32 format = kBraced) const;
    // Writes the text form, terminated, into a buffer of kTextSize bytes.
    void print(char (&buffer)[kTextSize], int32 format = kBraced) const;

    // The braced text of a freshly generated UID.
    static String createString();
};

} // namespace Zyk
