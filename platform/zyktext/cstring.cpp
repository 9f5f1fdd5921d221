/*
 * Keeps 8-bit text as a pointer plus an optional counted buffer that may be shared between
 * objects. Copies hand around the pointer and a reference; a changing method first goes through
 * makeWritable, which gives this object a buffer of its own, and only then writes. The text
 * pointer mirrors the buffer's address, so it has to be read again after a step that can replace
 * or move the buffer. When memory runs out, the changing methods return quietly with the old text
 * still in place.
 */
#include "platform/zyktext/cstring.h"

#include "platform/zyktext/cstringbuffer.h"
#include "platform/zyktext/imutablecstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Zyk
{

// Without a buffer only the pointer is copied, so the copy depends on the same outside text
// staying alive.
CString::CString(const CString& other) : text(other.text), buffer(other.buffer)
{
    if (buffer)
        buffer->retain();
}

CString& CString::operator=(const CString& other)
{
    if (other.buffer)
        other.buffer->retain();
    releaseBuffer();
    text = other.text;
    buffer = other.buffer;
    return *this;
}

CString::~CString()
{
    releaseBuffer();
}

// Leaves text as it was, possibly pointing into freed memory, so a caller that lives on must set
// text next, as empty and the assignment do.
void CString::releaseBuffer()
{
    if (buffer)
        buffer->release();
    buffer = nullptr;
}

CString CString::constant(const char* literal)
{
    // Holds the interned buffer, so a MutableCString made from it (an attribute's ID) shares
    // the text instead of copying it; any other plain CString is copied, as its text may be a
    // caller's temporary buffer.
    CString result;
    if (CStringBuffer* interned = GetConstantCStringBuffer(literal))
    {
        // Pairs with the release that the result's destructor will make.
        interned->retain();
        result.buffer = interned;
        result.text = interned->getText();
    }
    return result;
}

int32 CString::length() const
{
    return text ? int32(std::strlen(text)) : 0;
}

bool CString::operator==(const char* other) const
{
    return std::strcmp(str(), other ? other : "") == 0;
}

MutableCString::MutableCString(const char* source) : MutableCString(source, -1) {}

MutableCString::MutableCString(const char* source, int32 count)
{
    if (!source || !*source || count == 0)
        return;
    // A count is only an upper limit: strnlen stops at an earlier terminator and reads no further
    // than count bytes, so the source need not be terminated.
    const int32 length = count < 0 ? int32(std::strlen(source)) : int32(strnlen(source, std::size_t(count)));
    // Straight into a buffer of the right size: identifiers are made by the thousand.
    if (CStringBuffer* fresh = CStringBuffer::create(source, length))
    {
        // The new buffer's first reference passes to this object, hence no retain.
        buffer = fresh;
        text = fresh->getText();
    }
}

MutableCString::MutableCString(const CString& other)
{
    *this = other;
}

MutableCString::MutableCString(const MutableCString& other) : CString(other) {}

MutableCString::MutableCString(const String& source, uint32 encoding)
{
    if (!source.isEmpty())
        append(source, encoding);
}

MutableCString& MutableCString::operator=(const CString& other)
{
    CString::operator=(other);
    if (!buffer && !isEmpty())
        makeWritable(); // a literal or a constant: take a private copy
    return *this;
}

MutableCString& MutableCString::operator=(const MutableCString& other)
{
    CString::operator=(other);
    return *this;
}

MutableCString& MutableCString::operator=(const char* other)
{
    empty();
    return append(other);
}

// Call this before writing through getText; otherwise other holders of the buffer would see the
// change.
bool MutableCString::makeWritable()
{
    if (!buffer)
    {
        IMutableCString* fresh = CreateMutableCString(text);
        if (!fresh)
            return false;
        buffer = fresh;
    }
    else
    {
        // Every buffer is a CStringBuffer: its count is read, not written twice.
        if (static_cast<const CStringBuffer*>(buffer)->isShared())
        {
            // Cloned before the old reference is given up, so a failed clone leaves this object
            // with its shared text.
            IMutableCString* copy = buffer->clone();
            if (!copy)
                return false;
            buffer->release();
            buffer = copy;
        }
    }
    // A new or cloned buffer lives at another address.
    text = buffer->getText();
    return true;
}

MutableCString& MutableCString::append(const char* source, int32 count)
{
    if (!source || !*source || count == 0)
        return *this;
    int32 added = count < 0 ? int32(std::strlen(source)) : int32(strnlen(source, std::size_t(count)));
    int32 current = length();
    // The source may lie inside this very buffer, which resize may move.
    std::string aliased;
    // For "abc", appending one byte from str() + 1 saves "b" first and gives "abcb", wherever the
    // buffer ends up.
    if (text && source >= text && source <= text + current)
    {
        aliased.assign(source, std::size_t(added));
        source = aliased.c_str();
    }
    if (!makeWritable() || !buffer->resize(current + added))
        return *this;
    // makeWritable set text before the resize, which may have moved the characters since.
    text = buffer->getText();
    std::memmove(buffer->getText() + current, source, std::size_t(added));
    buffer->getText()[current + added] = 0;
    return *this;
}

MutableCString& MutableCString::append(const String& source)
{
    appendEncoded(source, kEncodingASCII, 1);
    return *this;
}

MutableCString& MutableCString::append(const String& source, uint32 encoding)
{
    // Room to reserve per character, a worst case rather than the size finally used.
    int32 bytes = 1;
    if (encoding == kEncodingShiftJIS || encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE)
        bytes = 2;
    else if (encoding == kEncodingUTF8)
        bytes = 4;
    appendEncoded(source, encoding, bytes);
    return *this;
}

bool MutableCString::appendEncoded(const String& source, uint32 encoding, int32 bytesPerCharacter)
{
    int32 characters = source.length();
    if (characters == 0)
        return true;
    int32 current = length();
    // With 5 bytes present and 3 characters in UTF-8, room is 12: the buffer is resized to 17 and
    // the conversion starts at offset 5 with 13 bytes, the last for the terminator.
    int32 room = bytesPerCharacter * characters;
    if (!makeWritable() || !buffer->resize(current + room))
        return false;
    text = buffer->getText();
    return source.toCString(encoding, buffer->getText() + current, room + 1);
}

MutableCString& MutableCString::appendFormat(const char* format, ...)
{
    char formatted[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(formatted, sizeof(formatted), format, args);
    va_end(args);
    // The count from vsnprintf is that of the uncut output and can exceed the array, so append
    // measures up to the terminator instead.
    if (written > 0)
        append(formatted);
    return *this;
}

void MutableCString::empty()
{
    releaseBuffer();
    text = nullptr;
}

MutableCString MutableCString::subString(int32 index, int32 count) const
{
    int32 total = length();
    MutableCString result;
    if (index < 0 || index > total)
        return result;
    int32 available = total - index;
    // For "Param", index 2 and count 10, only 3 bytes are available and the result is "ram"; an
    // index equal to the length gives an empty result.
    result.append(str() + index, count < 0 || count > available ? available : count);
    return result;
}

MutableCString& MutableCString::toUppercase()
{
    if (isEmpty() || !makeWritable())
        return *this;
    // Plain ASCII arithmetic, independent of the C locale; bytes outside 'a' to 'z' stay as they
    // are.
    for (char* p = buffer->getText(); *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    return *this;
}

MutableCString& MutableCString::truncate(int32 newLength)
{
    // Tested before makeWritable, so a call that cuts nothing never copies a shared buffer.
    if (newLength < 0 || newLength >= length())
        return *this;
    if (makeWritable())
        buffer->getText()[newLength] = 0;
    return *this;
}

} // namespace Zyk
