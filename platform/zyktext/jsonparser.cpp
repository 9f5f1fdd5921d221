// JsonParse: RapidJSON's SAX reader over an IStream, its events turned into IJsonHandler calls.

#include "platform/base/istream.h"
#include "platform/base/sharedptr.h"
#include "platform/base/variantdata.h"
#include "platform/zyktext/ijson.h"
#include "platform/zyktext/numbertext.h"
#include "platform/zyktext/recenttexts.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

bool parseDouble(const char* text, size_t length, double& number)
{
    // The common case without a copy; anything else (an underflow to be rounded to zero or a
    // denormal, an overflow) goes the long way below.
    auto quick = std::from_chars(text, text + length, number);
    if (quick.ec == std::errc() && quick.ptr == text + length)
        return std::isfinite(number);
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string terminated(text, length);
    char* last = nullptr;
    number = strtod_l(terminated.c_str(), &last, cLocale);
    // An underflow gives zero or a denormal, which is the nearest value; an overflow fails.
    return last == terminated.c_str() + length && std::isfinite(number);
}

constexpr int32 kReadChunkBytes = 16384;

// The whole text, read before parsing: RapidJSON reads a plain NUL-terminated buffer several
// times faster than a stream that checks for the end of a chunk at every byte. False when
// the stream failed.
bool readAll(IStream& stream, std::string& text)
{
    // A stream that knows its length is read into one allocation.
    if (stream.isSeekable())
    {
        const int64 at = stream.tell();
        const int64 end = stream.seek(0, IStream::kSeekEnd);
        if (stream.seek(at, IStream::kSeekSet) != at)
            return false;
        if (at >= 0 && end > at && end - at < (int64(1) << 31))
            text.reserve(std::size_t(end - at) + std::size_t(kReadChunkBytes));
    }
    for (;;)
    {
        const std::size_t before = text.size();
        text.resize(before + std::size_t(kReadChunkBytes));
        const int32 got = stream.read(text.data() + before, kReadChunkBytes);
        if (got < 0 || got > kReadChunkBytes)
            return false;
        text.resize(before + std::size_t(got));
        if (got == 0)
            return true;
    }
}

// RapidJSON's handler concept: tracks member names and nesting and calls the IJsonHandler.
class EventAdapter
{
public:
    EventAdapter(IJsonHandler& handler, IJsonUtf8Handler* utf8Handler)
        : handler(handler), utf8Handler(utf8Handler)
    {
    }

    bool depthExceeded = false;
    bool handlerStopped = false;

    bool Null() { return emit(VariantData()); }
    bool Bool(bool b) { return Int64(b ? 1 : 0); }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(int64(u)); }
    bool Int64(int64_t i)
    {
        VariantData value;
        value.type = VariantData::kInt;
        value.lValue = i;
        return emit(value);
    }
    bool Uint64(uint64_t u)
    {
        if (u <= uint64_t(std::numeric_limits<int64>::max()))
            return Int64(int64_t(u));
        return Double(double(u));
    }
    bool Double(double d)
    {
        VariantData value;
        value.type = VariantData::kFloat;
        value.fValue = d;
        return emit(value);
    }
    // Numbers arrive as their text and are converted here: integers exactly, fractions
    // correctly rounded and independent of the C locale. (RapidJSON's own full-precision
    // conversion misbehaves on zeros with long mantissas or large exponents.)
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const char* end = text + length;
        int64 integer = 0;
        double number = 0;
        switch (NumberText::classifyShort(std::string_view(text, length), integer, number))
        {
        case NumberText::Kind::kInteger:
            return Int64(integer);
        case NumberText::Kind::kFloat:
            return Double(number);
        case NumberText::Kind::kText:
            break;
        }
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end)
        {
            auto [last, error] = std::from_chars(text, end, integer);
            if (error == std::errc() && last == end)
                return Int64(integer);
        }
        if (!parseDouble(text, length, number))
            return false;
        return Double(number);
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        VariantData value;
        value.type = VariantData::kString;
        if (utf8Handler)
        {
            // Handed over: a kept text with a reference taken for the handler, a text met
            // once as it was made.
            value.type |= VariantData::kShared;
            value.string = recentTexts.heldTextFor(text, length).detach();
        }
        else
            value.string = recentTexts.textFor(text, length);
        return emit(value);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        // Parsed in place, the key's terminated text stays where it is until the parse ends:
        // what follows is unescaped within its own quotes.
        key = text;
        keyLength = length;
        hasKey = true;
        return true;
    }
    bool StartObject()
    {
        bool named = takeName();
        if (!enter(true))
            return false;
        if (utf8Handler)
            return answer(utf8Handler->beginObjectUtf8(nameText(named), nameLength(named)));
        return answer(handler.beginObject(*makeName(named)));
    }
    bool EndObject(rapidjson::SizeType)
    {
        inObject.pop_back();
        return answer(handler.endObject());
    }
    bool StartArray()
    {
        bool named = takeName();
        if (!enter(false))
            return false;
        if (utf8Handler)
            return answer(utf8Handler->beginArrayUtf8(nameText(named), nameLength(named)));
        return answer(handler.beginArray(*makeName(named)));
    }
    bool EndArray(rapidjson::SizeType)
    {
        inObject.pop_back();
        return answer(handler.endArray());
    }

private:
    IJsonHandler& handler;
    IJsonUtf8Handler* utf8Handler = nullptr;
    std::vector<bool> inObject;
    const char* key = "";
    rapidjson::SizeType keyLength = 0;
    bool hasKey = false;

    // String values repeat through a document: equal ones share one text object.
    RecentTexts recentTexts;

    static SharedPtr<IString> makeText(const char* utf8, std::size_t bytes)
    {
        auto* text = new TextObject;
        Unicode::decode(kEncodingUTF8, utf8, bytes, text->chars());
        return SharedPtr<IString>::adopt(text);
    }

    // Whether the value that follows has the last key as its member name: inside an object
    // only, never at the root or inside an array. The key is used up either way.
    bool takeName()
    {
        bool named = !inObject.empty() && inObject.back() && hasKey;
        hasKey = false;
        return named;
    }
    const char* nameText(bool named) const { return named ? key : ""; }
    int32 nameLength(bool named) const { return named ? int32(keyLength) : 0; }
    SharedPtr<IString> makeName(bool named) const
    {
        return named ? makeText(key, keyLength) : SharedPtr<IString>(GetEmptyString());
    }

    bool enter(bool object)
    {
        if (int32(inObject.size()) >= kJsonMaxDepth)
        {
            depthExceeded = true;
            return false;
        }
        inObject.push_back(object);
        return true;
    }

    bool answer(bool goOn)
    {
        handlerStopped = !goOn;
        return goOn;
    }

    bool emit(const VariantData& value)
    {
        bool named = takeName();
        if (utf8Handler)
            return answer(utf8Handler->valueUtf8(nameText(named), nameLength(named), value));
        return answer(handler.value(*makeName(named), value));
    }
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), runs of ASCII taken eight bytes at a time. The parser's own check decodes every
// character of every string; text that passes here is parsed without it.
bool isValidUtf8(const char* text, std::size_t length)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = byte + length;
    while (byte < end)
    {
        if (end - byte >= 8)
        {
            uint64_t word;
            std::memcpy(&word, byte, sizeof(word));
            if ((word & 0x8080808080808080ull) == 0)
            {
                byte += 8;
                continue;
            }
        }
        const unsigned char lead = *byte;
        if (lead < 0x80)
        {
            ++byte;
            continue;
        }
        // The second byte's range depends on the lead; the others are plain continuations.
        int count = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            count = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            count = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            count = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;
        if (end - byte <= count || byte[1] < low || byte[1] > high)
            return false;
        for (int k = 2; k <= count; ++k)
            if ((byte[k] & 0xC0) != 0x80)
                return false;
        byte += count + 1;
    }
    return true;
}

// The copy of a text to be parsed in place. Its allocation is kept for the thread's next
// parse: allocating a large block, and freeing it, made the C library sweep up every small
// block freed since (a document's tree freed before the next is read), each time. A parse
// started by a handler during another gets a buffer of its own.
class TextCopy
{
public:
    TextCopy() : borrows(!inUse)
    {
        if (!borrows)
            return;
        inUse = true;
        text.swap(kept);
        text.clear();
    }
    ~TextCopy()
    {
        if (!borrows)
            return;
        if (text.capacity() <= kKeptBytes)
            kept.swap(text);
        inUse = false;
    }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;

    std::string text;

private:
    static constexpr std::size_t kKeptBytes = 1 << 20;
    static thread_local std::string kept;
    static thread_local bool inUse;
    const bool borrows;
};

thread_local std::string TextCopy::kept;
thread_local bool TextCopy::inUse = false;

template <unsigned kFlags>
tresult parseWith(char* text, std::size_t length, IJsonHandler& handler, IJsonUtf8Handler* utf8Handler)
{
    rapidjson::InsituStringStream input(text);
    EventAdapter adapter(handler, utf8Handler);
    rapidjson::Reader reader;
    rapidjson::ParseResult result = reader.Parse<kFlags>(input, adapter);
    if (result)
        return input.Tell() == length ? kResultOk : kResultFailed; // not cut short by a NUL
    if (result.Code() == rapidjson::kParseErrorTermination && adapter.handlerStopped &&
        !adapter.depthExceeded)
        return kResultAborted;
    return kResultFailed;
}

} // namespace

tresult JsonParse(IStream* stream, IJsonHandler* handler)
{
    if (!stream || !handler)
        return kResultFailed;
    // The stream's bytes are copied to be parsed in place: a parse that leaves its input as it
    // is copies every string and number piece by piece instead, which costs more.
    TextCopy copy;
    if (!readAll(*stream, copy.text))
        return kResultFailed;
    return JsonParseInPlace(copy.text.data(), copy.text.size(), handler);
}

tresult JsonParseInPlace(char* text, std::size_t length, IJsonHandler* handler)
{
    if (!text || !handler || text[length] != '\0')
        return kResultFailed;
    // Not retained: the caller holds the handler for the whole parse.
    IJsonUtf8Handler* utf8Handler = nullptr;
    if (handler->queryInterface(IJsonUtf8Handler::iid, reinterpret_cast<void**>(&utf8Handler)) == kResultOk &&
        utf8Handler)
        utf8Handler->release();
    else
        utf8Handler = nullptr;
    // In place: strings are unescaped and numbers handed over where they stand, never copied.
    // Recursive descent, which is faster than the iterative parser: its depth stays bounded,
    // since the adapter refuses a container past kJsonMaxDepth before the parser descends.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;
    // Text that is not valid UTF-8 goes through the parser's own check, so that what the handler
    // hears before the parse fails, and how it fails, stay the same.
    if (isValidUtf8(text, length))
        return parseWith<kFlags>(text, length, *handler, utf8Handler);
    return parseWith<kFlags | rapidjson::kParseValidateEncodingFlag>(text, length, *handler, utf8Handler);
}

} // namespace Zyk
