/*
 * Implements String as one counted reference to a text object and a cached pointer to its
 * characters. Edits in place follow one order: hold any argument that may share the object, call
 * makeWritable, let the text object do the work, then refresh chars, because an edit may move the
 * characters. Queries go straight to the text object, and the number methods first ask it for its
 * INumberFormat interface.
 */
#include "platform/zyktext/string.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>
#include <string>
#include <utility>

namespace Zyk
{

String::String() : text(GetEmptyString())
{
    // The shared empty object is counted like any other text, so the destructor can release
    // without a special case.
    text->retain();
    cache();
}

String::String(const String& other) : text(other.text), chars(other.chars)
{
    text->retain();
}

String::String(String&& other) noexcept : text(other.text), chars(other.chars)
{
    // The reference moves over without a change to its count; other then takes the empty object,
    // so it stays usable and its destructor has something to release.
    other.text = GetEmptyString();
    other.text->retain();
    other.cache();
}

String::String(IString* object) : text(object ? object : GetEmptyString())
{
    text->retain();
    cache();
}

String::String(const char* ascii) : text(nullptr), chars(nullptr)
{
    // Plain 7-bit text widens byte by byte into a text object of its own, without touching
    // the shared empty text; anything else goes through the decoder, which decides what other
    // bytes become.
    // The end comes from strlen, and the test for bytes beyond ASCII reads eight at a time:
    // a byte-by-byte pass over both was a large share of the construction.
    const std::size_t length = ascii ? std::strlen(ascii) : 0;
    const char* end = ascii + length;
    uint64 bits = 0;
    const char* p = ascii;
    for (; end - p >= 8; p += 8)
    {
        uint64 word;
        // memcpy because ascii need not be aligned for a 64-bit read.
        std::memcpy(&word, p, 8);
        bits |= word;
    }
    for (; p < end; ++p)
        bits |= static_cast<unsigned char>(*p);
    // bits is the OR of the whole text and the mask picks the top bit of each byte, so a single
    // 0xE9 anywhere sets high. The last bytes, fewer than eight, were merged into the lowest byte,
    // which the mask covers too.
    const bool high = (bits & 0x8080808080808080ull) != 0;
    if (length > 0 && !high)
    {
        // The new object's first reference becomes this String's, so there is no retain here,
        // unlike the shared empty object below.
        text = new TextObject(TextChars(ascii, end));
        cache();
        return;
    }
    text = GetEmptyString();
    text->retain();
    cache();
    if (length > 0)
        appendCString(kEncodingASCII, ascii, -1);
}

String::String(const uchar16* chars) : String()
{
    // Null or empty text keeps the shared empty object that the delegated constructor set.
    if (chars && *chars)
        assign(chars, -1);
}

String::~String()
{
    text->release();
}

String& String::operator=(const String& other)
{
    // Retain comes before release: on self-assignment by a sole holder, the opposite order would
    // free the text still in use.
    other.text->retain();
    text->release();
    text = other.text;
    chars = other.chars;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        // No count changes: the old text passes to other, which releases it when it is destroyed
        // or assigned again.
        std::swap(text, other.text);
        std::swap(chars, other.chars);
    }
    return *this;
}

String String::constant(const char* literal)
{
    return String(GetConstantString(literal));
}

const String& String::getLineEnd(int32 kind)
{
    // Built once, on the first call, so the returned references stay valid between calls.
    static const String crlf = constant("\r\n");
    static const String cr = constant("\r");
    static const String lf = constant("\n");
    return kind == 1 ? crlf : (kind == 2 ? cr : lf);
}

String String::fromUTF8(const char* utf8, int32 count)
{
    String s;
    s.appendCString(kEncodingUTF8, utf8, count);
    return s;
}

void String::makeWritable()
{
    // Every text object is a TextObject: reading its count is enough, where a retain and
    // release pair would write the shared count twice on every append.
    if (static_cast<const TextObject*>(text)->isShared())
    {
        // Cloned while this String still holds its reference, so the original cannot disappear
        // during the copy. The clone's own reference is taken over as it is.
        IString* copy = text->clone();
        text->release();
        text = copy;
    }
    cache();
}

String& String::assign(const uchar16* chars, int32 count)
{
    makeWritable();
    // The parameter chars hides the member of that name here; cache() is what updates the member.
    text->assign(chars, count);
    cache();
    return *this;
}

String& String::append(const String& other)
{
    if (other.isEmpty())
        return *this;
    // Keep the other text alive: it may be this String's own.
    String keep(other);
    // When other is this String or shares its text, keep makes the object count as shared, so
    // makeWritable clones it and the append reads an unchanged original: "ab" appended to itself
    // gives "abab".
    makeWritable();
    text->append(*keep.text);
    cache();
    return *this;
}

String& String::appendChars(const uchar16* more, int32 count)
{
    // Returns before makeWritable, so appending nothing never clones a shared text.
    if (count == 0 || !more)
        return *this;
    makeWritable();
    TextChars& own = static_cast<TextObject*>(text)->chars();
    own.append(more, count < 0 ? std::char_traits<uchar16>::length(more) : std::size_t(count));
    // Fetched after the append, which may have moved the characters to a larger buffer.
    chars = own.c_str();
    return *this;
}

String& String::append(const char* ascii, int32 count)
{
    appendCString(kEncodingASCII, ascii, count);
    return *this;
}

bool String::appendCString(uint32 encoding, const char* chars, int32 count)
{
    makeWritable();
    tresult result = text->appendCString(encoding, chars, count);
    // Runs whatever the result, since chars must match the object even after a failed append.
    cache();
    return result == kResultOk;
}

String& String::insert(int32 index, const String& other)
{
    // Held for the same reason as in append; an empty other is not singled out, so a shared text
    // is still cloned.
    String keep(other);
    makeWritable();
    text->insert(index, *keep.text);
    cache();
    return *this;
}

String& String::remove(int32 index, int32 count)
{
    makeWritable();
    text->remove(index, count);
    cache();
    return *this;
}

String& String::truncate(int32 length)
{
    makeWritable();
    text->truncate(length);
    cache();
    return *this;
}

String& String::trimWhitespace()
{
    // The private copy is made before anything is known about the text, so a shared one is cloned
    // even when there is nothing to trim. The case, normalize and replace methods work the same
    // way.
    makeWritable();
    text->trimWhitespace();
    cache();
    return *this;
}

String& String::toLowercase()
{
    makeWritable();
    text->toLowercase();
    cache();
    return *this;
}

String& String::toUppercase()
{
    makeWritable();
    text->toUppercase();
    cache();
    return *this;
}

String& String::capitalize()
{
    makeWritable();
    text->capitalize();
    cache();
    return *this;
}

String& String::normalize(int32 form)
{
    makeWritable();
    text->normalize(form);
    cache();
    return *this;
}

String& String::replace(const String& find, const String& with, bool caseSensitive)
{
    // Either argument may be this String or share its text; with both held, the edit cannot alter
    // what it searches for or puts in.
    String keepFind(find), keepWith(with);
    makeWritable();
    text->replace(*keepFind.text, *keepWith.text, caseSensitive ? 0 : IString::kIgnoreCase);
    cache();
    return *this;
}

void String::empty()
{
    IString* none = GetEmptyString();
    // Retained before the release because text may already be the empty object. Nothing is cloned,
    // unlike truncate(0) on a shared text.
    none->retain();
    text->release();
    text = none;
    cache();
}

bool String::isEmpty() const
{
    return text->isEmpty();
}

int32 String::compare(const String& other, bool caseSensitive) const
{
    return text->compare(*other.text, caseSensitive ? 0 : IString::kIgnoreCase);
}

int32 String::index(const String& other, bool caseSensitive) const
{
    return text->find(*other.text, caseSensitive ? 0 : IString::kIgnoreCase);
}

int32 String::lastIndex(const String& other, bool caseSensitive) const
{
    return text->find(*other.text, (caseSensitive ? 0 : IString::kIgnoreCase) | IString::kReverse);
}

String String::subString(int32 index, int32 count) const
{
    IString* part = text->subString(index, count);
    if (!part)
        return String();
    // result takes a second reference, so the one subString returned is released afterwards.
    String result(part);
    part->release();
    return result;
}

SharedPtr<IStringTokenizer> String::tokenize(const String& delimiters, int32 flags) const
{
    return SharedPtr<IStringTokenizer>::adopt(text->tokenize(*delimiters.text, flags));
}

bool String::toCString(uint32 encoding, char* buffer, int32 size) const
{
    return text->toCString(encoding, buffer, size) == kResultOk;
}

bool String::toASCII(char* buffer, int32 size) const
{
    return toCString(kEncodingASCII, buffer, size);
}

bool String::copyTo(uchar16* buffer, int32 size) const
{
    return text->copyTo(buffer, size) == kResultOk;
}

uchar16 String::charAt(int32 index) const
{
    return text->getCharAt(index);
}

SharedPtr<INumberFormat> String::numberFormat() const
{
    void* format = nullptr;
    // The interface comes with a reference of its own, which adopt takes over. A text object
    // without it gives a null pointer, which the callers test.
    if (text->queryInterface(INumberFormat::iid, &format) != kResultOk)
        return {};
    return SharedPtr<INumberFormat>::adopt(static_cast<INumberFormat*>(format));
}

bool String::getFloatValue(double& value) const
{
    auto format = numberFormat();
    return format && format->getFloatValue(value) == kResultOk;
}

bool String::getIntValue(int64& value) const
{
    auto format = numberFormat();
    return format && format->getIntValue(value) == kResultOk;
}

bool String::getHexValue(int64& value) const
{
    auto format = numberFormat();
    return format && format->getHexValue(value) == kResultOk;
}

int32 String::scanFormat(const String& format, Variant* args, int32 count) const
{
    auto numbers = numberFormat();
    return numbers ? numbers->scanFormat(*format.text, args, count) : 0;
}

String& String::appendIntValue(int64 value, int32 width)
{
    // Must come before numberFormat, which returns an interface of the current object: taken
    // earlier, it would write into a text other Strings share. The other number appends keep this
    // order.
    makeWritable();
    if (auto format = numberFormat())
        format->appendIntValue(value, width);
    cache();
    return *this;
}

String& String::appendIntValue(int32 value, int32 width)
{
    return appendIntValue(int64(value), width);
}

String& String::appendHexValue(int64 value, int32 width)
{
    makeWritable();
    if (auto format = numberFormat())
        format->appendHexValue(value, width);
    cache();
    return *this;
}

String& String::appendHexValue(int32 value, int32 width)
{
    // Widening extends the sign, so an int32 of -1 is passed on as 64 one bits, not 32.
    return appendHexValue(int64(value), width);
}

String& String::appendFloatValue(double value, int32 decimals)
{
    makeWritable();
    if (auto format = numberFormat())
        format->appendFloatValue(value, decimals);
    cache();
    return *this;
}

String& String::appendFormat(const String& format, const Variant* args, int32 count)
{
    // The format may be this String itself, so it is held unchanged while the expansion is
    // appended.
    String keep(format);
    makeWritable();
    if (auto numbers = numberFormat())
        numbers->appendFormat(*keep.text, args, count);
    cache();
    return *this;
}

String& String::appendFormat(const String& format, const Variant& arg)
{
    Variant copy(arg);
    return appendFormat(format, &copy, 1);
}

} // namespace Zyk
