// The text object behind the framework's `String`: UTF-16 code units, reference counted and
// shared between holders. Holders copy on write: `retain` answers the new count, and a holder
// that sees 2 right after its own `retain` is the only one and may change the text in place.
// A text object is used by one thread at a time; only `retain` and `release` are atomic.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct VariantData;
struct IStringTokenizer;

// 8-bit text encodings, as four-character codes.
constexpr uint32 kEncodingASCII = FourCC("ASCI");
constexpr uint32 kEncodingUTF8 = FourCC("UTF8");
constexpr uint32 kEncodingShiftJIS = FourCC("SJIS"); // written as ASCII, '?' for the rest
constexpr uint32 kEncodingUTF16BE = FourCC("U16B");
constexpr uint32 kEncodingUTF16LE = FourCC("U16L");

// Implemented only by the text library, which relies on that when it combines two texts.
struct IString : IUnknown
{
    enum Flags : int32
    {
        kIgnoreCase = 1 << 0, // compare, find, replace
        kReverse = 1 << 1,    // find from the end
    };

    virtual int32 getLength() const = 0;
    virtual bool isEmpty() const = 0;
    // The terminated code units; valid until the next change of this object.
    virtual const uchar16* getText() const = 0;
    // Out-of-range indexes give 0.
    virtual uchar16 getCharAt(int32 index) const = 0;
    // Copies the text, terminated, into buffer (size in code units). kResultFalse when it
    // did not fit: the buffer then holds as much as fitted, terminated.
    virtual tresult copyTo(uchar16* buffer, int32 size) const = 0;
    // Writes the text, terminated, in an 8-bit encoding into buffer (size in bytes); characters
    // the encoding cannot carry become '?'. kResultFalse when it was cut to fit.
    virtual tresult toCString(uint32 encoding, char* buffer, int32 size) const = 0;
    // -1, 0 or 1. flags: kIgnoreCase.
    virtual int32 compare(const IString& other, int32 flags) const = 0;
    // Index of the first (kReverse: last) occurrence, -1 when absent.
    virtual int32 find(const IString& other, int32 flags) const = 0;
    // A new text object (count 1); count -1 means to the end. Null for an index outside
    // 0..length.
    virtual IString* subString(int32 index, int32 count) const = 0;
    // A new tokenizer (count 1) that splits at any of the delimiter characters.
    virtual IStringTokenizer* tokenize(const IString& delimiters, int32 flags) const = 0;

    // count -1 means up to the terminator.
    virtual tresult assign(const uchar16* text, int32 count) = 0;
    virtual tresult append(const IString& other) = 0;
    virtual tresult appendChars(const uchar16* text, int32 count) = 0;
    // count is in bytes; -1 means up to the terminator. Malformed UTF-8 becomes U+FFFD.
    virtual tresult appendCString(uint32 encoding, const char* text, int32 count) = 0;
    virtual tresult insert(int32 index, const IString& other) = 0;
    virtual tresult remove(int32 index, int32 count) = 0;
    virtual tresult truncate(int32 length) = 0;
    virtual tresult trimWhitespace() = 0;
    virtual tresult toLowercase() = 0;
    virtual tresult toUppercase() = 0;
    // Upper-cases the first character.
    virtual tresult capitalize() = 0;
    // form 0: canonical composition (NFC); 1: canonical decomposition (NFD).
    virtual tresult normalize(int32 form) = 0;
    // Replaces every occurrence; flags: kIgnoreCase.
    virtual tresult replace(const IString& find, const IString& with, int32 flags) = 0;
    // A new, unshared text object with the same text (count 1).
    virtual IString* clone() const = 0;

    // {064716D0-11FB-4CB8-81BC-AAA6D1345ABA}
    ZYK_DECLARE_IID(0x064716D0, 0x11FB, 0x4CB8, 0x81, 0xBC, 0xAA, 0xA6, 0xD1, 0x34, 0x5A, 0xBA)
};

// Walks the tokens of a text.
struct IStringTokenizer : IUnknown
{
    enum Flags : int32
    {
        kKeepEmptyTokens = 1 << 0, // by default empty tokens are skipped
    };

    virtual bool done() const = 0;
    // A new text object (count 1), or null when done; delimiter receives the character that
    // ended the token (0 at the end of the text).
    virtual IString* nextToken(uchar16& delimiter) = 0;

    // {CDB6BA65-F892-4F21-8C14-845CDA1C40C4}
    ZYK_DECLARE_IID(0xCDB6BA65, 0xF892, 0x4F21, 0x8C, 0x14, 0x84, 0x5C, 0xDA, 0x1C, 0x40, 0xC4)
};

// Number parsing and formatting of a text object, independent of the C locale.
struct INumberFormat : IUnknown
{
    // Parses the whole text (surrounding white space allowed); kResultFalse leaves the value.
    virtual tresult getFloatValue(double& value) const = 0;
    virtual tresult getIntValue(int64& value) const = 0;
    // Hexadecimal digits, optionally after "0x"; up to 16 digits.
    virtual tresult getHexValue(int64& value) const = 0;
    // Reads values out of the text by a format with numbered placeholders "%(1)", "%(2)" ...;
    // the text between placeholders must match. Each value is stored into args[n - 1] as
    // ParseVariantString stores it (strings held). Returns the number of values read.
    virtual int32 scanFormat(const IString& format, VariantData* args, int32 count) const = 0;
    // width -1 lets the library choose; wider numbers are padded with '0'.
    virtual tresult appendIntValue(int64 value, int32 width) = 0;
    // Upper-case digits; negative values as their 64-bit two's complement.
    virtual tresult appendHexValue(int64 value, int32 width) = 0;
    // decimals -1 gives the shortest text that reads back as the same double.
    virtual tresult appendFloatValue(double value, int32 decimals) = 0;
    // Expands "%(1)", "%(2)" ... with the text forms of the arguments; a placeholder without an
    // argument stays as written.
    virtual tresult appendFormat(const IString& format, const VariantData* args, int32 count) = 0;

    // {2A761BE7-B704-4FDF-BED0-92EBC1CE40DE}
    ZYK_DECLARE_IID(0x2A761BE7, 0xB704, 0x4FDF, 0xBE, 0xD0, 0x92, 0xEB, 0xC1, 0xCE, 0x40, 0xDE)
};

} // namespace Zyk
