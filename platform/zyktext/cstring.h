// CString and MutableCString: 8-bit C strings for identifiers (message IDs, attribute, class
// and property names) and formatting.
//
// A CString points at a literal or an interned constant and costs nothing; when it shares a
// text library buffer it holds a reference on it. A MutableCString owns a buffer for any
// non-empty text and copies it on write, like String.
#pragma once

#include "platform/base/export.h"
#include "platform/zyktext/istring.h"

namespace Zyk
{

struct IMutableCString;
class String;

class ZYKTEXT_API CString
{
public:
    CString() = default;
    // Keeps the pointer; the text must outlive the CString (a literal or a constant).
    CString(const char* text) : text(text) {}
    CString(const CString& other);
    CString& operator=(const CString& other);
    ~CString();

    // The text library's interned copy of a literal.
    static CString constant(const char* literal);

    // Never null.
    const char* str() const { return text ? text : ""; }
    operator const char*() const { return str(); }
    bool isEmpty() const { return !text || !*text; }
    int32 length() const;

    // Byte by byte; null and "" are equal.
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator==(const CString& other) const { return *this == other.text; }
    bool operator!=(const CString& other) const { return !(*this == other.text); }

protected:
    const char* text = nullptr;
    IMutableCString* buffer = nullptr;

    void releaseBuffer();
};

class ZYKTEXT_API MutableCString : public CString
{
public:
    static constexpr int32 kFormatBufferSize = 4096;

    MutableCString() = default;
    // Copies non-empty text into a private buffer.
    MutableCString(const char* text);
    // At most count bytes of text (up to its terminator; -1: the whole text).
    MutableCString(const char* text, int32 count);
    // Shares the other's buffer, or copies its text into a private one.
    MutableCString(const CString& other);
    MutableCString(const MutableCString& other);
    // Takes the other's text and buffer over without touching a count; the other is left empty.
    MutableCString(MutableCString&& other) noexcept { swap(other); }
    // The text converted to 8 bits in the encoding.
    MutableCString(const String& text, uint32 encoding = kEncodingASCII);
    MutableCString& operator=(const CString& other);
    MutableCString& operator=(const MutableCString& other);
    // The same; this one's old text is released, the other is left empty.
    MutableCString& operator=(MutableCString&& other) noexcept
    {
        MutableCString taken(static_cast<MutableCString&&>(other));
        swap(taken);
        return *this;
    }
    MutableCString& operator=(const char* other);

    // count -1 means up to the terminator; nothing for null, "" or 0.
    MutableCString& append(const char* text, int32 count = -1);
    // One byte per character, as ASCII.
    MutableCString& append(const String& text);
    MutableCString& append(const String& text, uint32 encoding);
    // printf rules; at most 4095 characters are appended, longer output is cut.
    MutableCString& appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Releases the buffer; the text becomes empty.
    void empty();
    // Exchanges texts and buffers without touching a reference count.
    void swap(MutableCString& other) noexcept
    {
        const char* ownText = text;
        IMutableCString* ownBuffer = buffer;
        text = other.text;
        buffer = other.buffer;
        other.text = ownText;
        other.buffer = ownBuffer;
    }
    // count -1 means to the end; an index outside 0..length gives an empty result.
    MutableCString subString(int32 index, int32 count = -1) const;
    MutableCString& toUppercase();
    // Cuts to length; a negative length changes nothing.
    MutableCString& truncate(int32 length);

private:
    // Makes the buffer private (creating it from the text when there is none); false when
    // memory ran out.
    bool makeWritable();
    bool appendEncoded(const String& text, uint32 encoding, int32 bytesPerCharacter);
};

} // namespace Zyk
