// String: the framework's Unicode text, a value type over the text library's shared text
// object (UTF-16). Copies share the text object; a change first makes the text private (copy
// on write), so it never shows in another String. Never holds null: the empty string is the
// text library's shared empty object. One thread at a time, like any value.
#pragma once

#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/textstorage.h"

#include <cstring>
#include <string>

namespace Zyk
{

class Variant;

class ZYKTEXT_API String
{
public:
    String();
    String(const String& other);
    String(String&& other) noexcept;
    // Takes a reference of its own on text; null gives the empty string.
    explicit String(IString* text);
    // ASCII text (bytes above 127 are taken as Latin-1); null gives the empty string.
    String(const char* ascii);
    String(const uchar16* text);
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // The interned text object of a literal, shared by every module.
    static String constant(const char* literal);
    // kind 1 "\r\n", kind 2 "\r", any other "\n".
    static const String& getLineEnd(int32 kind);
    // UTF-8 text (malformed sequences become U+FFFD).
    static String fromUTF8(const char* text, int32 count = -1);

    IString* getTextObject() const { return text; }
    // The terminated code units; valid until the next change.
    const uchar16* getChars() const { return chars; }

    // count -1 means up to the terminator.
    String& assign(const uchar16* text, int32 count = -1);
    String& append(const String& other);
    // count -1 means up to the terminator. The sole holder of its text appends in place,
    // inline: appends in loops are the common way texts are built.
    String& append(const uchar16* more, int32 count)
    {
        auto* storage = static_cast<TextStorage*>(text);
        if (count > 0 && more && !storage->isShared())
        {
            TextChars& own = storage->chars();
            own.append(more, std::size_t(count));
            chars = own.c_str();
            return *this;
        }
        return appendChars(more, count);
    }
    String& append(const char* ascii, int32 count = -1);
    // True when the text object took the text.
    bool appendCString(uint32 encoding, const char* text, int32 count = -1);
    String& insert(int32 index, const String& other);
    String& remove(int32 index, int32 count);
    String& truncate(int32 length);
    String& trimWhitespace();
    String& toLowercase();
    String& toUppercase();
    String& capitalize();
    String& normalize(int32 form = 0);
    String& replace(const String& find, const String& with, bool caseSensitive = true);
    // Drops the text and takes the shared empty object.
    void empty();

    bool isEmpty() const;
    // Inline: hashing and comparing loops ask for it on every text.
    int32 length() const { return int32(static_cast<const TextStorage*>(text)->chars().size()); }
    // 0 when equal, else -1 or 1.
    int32 compare(const String& other, bool caseSensitive = true) const;
    // -1 when absent.
    int32 index(const String& other, bool caseSensitive = true) const;
    int32 lastIndex(const String& other, bool caseSensitive = true) const;
    // count -1 means to the end; an index outside 0..length gives an empty String.
    String subString(int32 index, int32 count = -1) const;
    SharedPtr<IStringTokenizer> tokenize(const String& delimiters, int32 flags = 0) const;
    // Writes the text, terminated, in an encoding; false when it was cut to fit.
    bool toCString(uint32 encoding, char* buffer, int32 size) const;
    bool toASCII(char* buffer, int32 size) const;
    // The whole text as UTF-8 (lone surrogates become U+FFFD), for the standard library and the
    // system at the edges. Inline, so the library exports no standard-library type.
    std::string toUtf8() const
    {
        // Each UTF-16 unit becomes at most three bytes.
        std::string result(std::size_t(length()) * 3 + 1, '\0');
        toCString(kEncodingUTF8, result.data(), int32(result.size()));
        result.resize(std::strlen(result.c_str()));
        return result;
    }
    bool copyTo(uchar16* buffer, int32 size) const;
    // Callers stay within 0..length-1.
    uchar16 charAt(int32 index) const;

    // Number conversions, independent of the C locale.
    bool getFloatValue(double& value) const;
    bool getIntValue(int64& value) const;
    bool getHexValue(int64& value) const;
    // Reads values by a format with "%(1)", "%(2)" ...; returns how many were read.
    int32 scanFormat(const String& format, Variant* args, int32 count) const;
    // width -1 lets the text library choose.
    String& appendIntValue(int64 value, int32 width = -1);
    String& appendIntValue(int32 value, int32 width = -1);
    String& appendHexValue(int64 value, int32 width = -1);
    String& appendHexValue(int32 value, int32 width = -1);
    String& appendFloatValue(double value, int32 decimals = -1);
    // Expands "%(1)", "%(2)" ... with the arguments' text forms.
    String& appendFormat(const String& format, const Variant* args, int32 count);
    String& appendFormat(const String& format, const Variant& arg);

    bool operator==(const String& other) const { return compare(other) == 0; }
    bool operator!=(const String& other) const { return compare(other) != 0; }
    bool operator<(const String& other) const { return compare(other) < 0; }
    String& operator+=(const String& other) { return append(other); }

private:
    IString* text;
    const uchar16* chars;

    void cache() { chars = text->getText(); }
    // append's general path: a shared text, a count of -1, nothing to append.
    String& appendChars(const uchar16* more, int32 count);
    // Copy on write: clones the text object unless this String is its only holder.
    void makeWritable();
    SharedPtr<INumberFormat> numberFormat() const;
};

} // namespace Zyk
