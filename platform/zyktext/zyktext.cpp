#include "platform/zyktext/zyktext.h"

#include "platform/base/variantdata.h"
#include "platform/zyktext/cstringbuffer.h"
#include "platform/zyktext/numbertext.h"
#include "platform/zyktext/recenttexts.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Zyk
{

namespace
{

// Interned constants live for the whole process: the tables are never destroyed, so no
// exit-time destructor frees an object that a module may still hold.
struct ConstantTables
{
    std::mutex lock;
    std::unordered_map<std::string, TextObject*> strings;
    std::unordered_map<std::string, CStringBuffer*> cstrings;
};

ConstantTables& constants()
{
    static ConstantTables* tables = new ConstantTables;
    return *tables;
}

} // namespace

void* core_malloc(std::size_t size)
{
    return std::malloc(size);
}

void* core_realloc(void* block, std::size_t size)
{
    return std::realloc(block, size);
}

void core_free(void* block)
{
    std::free(block);
}

IString* GetEmptyString()
{
    static TextObject* empty = TextObject::makeImmortal({});
    return empty;
}

IString* GetConstantString(const char* literal)
{
    if (!literal || !*literal)
        return GetEmptyString();
    ConstantTables& tables = constants();
    std::lock_guard<std::mutex> guard(tables.lock);
    TextObject*& entry = tables.strings[literal];
    if (!entry)
    {
        std::u16string text;
        Unicode::decode(kEncodingUTF8, literal, std::strlen(literal), text);
        entry = TextObject::makeImmortal(text);
    }
    return entry;
}

CStringBuffer* GetConstantCStringBuffer(const char* literal)
{
    if (!literal || !*literal)
        return nullptr;
    ConstantTables& tables = constants();
    std::lock_guard<std::mutex> guard(tables.lock);
    CStringBuffer*& entry = tables.cstrings[literal];
    if (!entry)
        entry = CStringBuffer::createImmortal(literal, int32(std::strlen(literal)));
    return entry;
}

const char* GetConstantCString(const char* literal)
{
    CStringBuffer* buffer = GetConstantCStringBuffer(literal);
    return buffer ? buffer->getText() : "";
}

IString* CreateString(const uchar16* text, int32 count)
{
    auto* string = new TextObject;
    string->assign(text, count);
    return string;
}

IMutableCString* CreateMutableCString(const char* text)
{
    return CStringBuffer::create(text, text ? int32(std::strlen(text)) : 0);
}

uint32 HashCString(const char* text)
{
    const char* p = text ? text : "";
    return HashBytes(p, std::strlen(p));
}

uint32 HashBytes(const void* data, size_t size)
{
    // Eight bytes per step with a final mix: names are hashed on every registry lookup, where a
    // byte loop's chain of dependent multiplies cost more than the rest of the lookup. The value
    // lives only in this process (buckets), so its byte order does not matter.
    const auto* p = static_cast<const char*>(data ? data : "");
    const size_t length = data ? size : 0;
    size_t remaining = length;
    uint64 hash = 0x9E3779B97F4A7C15ull ^ length;
    constexpr uint64 kMultiplier = 0xFF51AFD7ED558CCDull;
    // Each step only multiplies (the high bits it leaves unmixed are folded in at the end),
    // which keeps the chain of dependent operations per word short.
    for (; remaining > 8; p += 8, remaining -= 8)
    {
        uint64 word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * kMultiplier;
    }
    // The last word ends with the data; in data of eight bytes or more it overlaps the word
    // before it, so it is one fixed-size load rather than a copy of the few bytes left.
    uint64 tail = 0;
    if (length >= 8)
        std::memcpy(&tail, p + remaining - 8, 8);
    else
        for (size_t i = 0; i < remaining; ++i)
            tail |= uint64(uint8(p[i])) << (8 * i);
    hash = (hash ^ tail) * kMultiplier;
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 32;
    return uint32(hash);
}

void ClearVariantData(VariantData& value)
{
    if (value.isShared())
    {
        if (value.getType() == VariantData::kString && value.string)
            value.string->release();
        else if (value.getType() == VariantData::kObject && value.object)
            value.object->release();
    }
    value.type = VariantData::kEmpty;
    value.lValue = 0;
}

tresult ParseVariantString(VariantData& value, IString* text)
{
    ClearVariantData(value);
    if (!text)
        return kResultFalse;
    int64 integer = 0;
    double number = 0;
    switch (NumberText::classify(TextObject::charsOf(*text), integer, number))
    {
    case NumberText::Kind::kInteger:
        value.type = VariantData::kInt;
        value.lValue = integer;
        break;
    case NumberText::Kind::kFloat:
        value.type = VariantData::kFloat;
        value.fValue = number;
        break;
    case NumberText::Kind::kText:
        value.type = VariantData::kString;
        value.string = text;
        break;
    }
    return kResultOk;
}

namespace
{

// A held string of its own, or one shared through texts when they are given.
tresult parseVariantUtf8(VariantData& value, const char* text, int32 length, RecentTexts* texts)
{
    ClearVariantData(value);
    if (!text || length < 0)
        return kResultFalse;
    int64 integer = 0;
    double number = 0;
    switch (NumberText::classify(std::string_view(text, std::size_t(length)), integer, number))
    {
    case NumberText::Kind::kInteger:
        value.type = VariantData::kInt;
        value.lValue = integer;
        break;
    case NumberText::Kind::kFloat:
        value.type = VariantData::kFloat;
        value.fValue = number;
        break;
    case NumberText::Kind::kText:
    {
        IString* string = nullptr;
        if (texts)
        {
            string = texts->heldTextFor(text, std::size_t(length)).detach();
        }
        else
        {
            auto* made = new TextObject;
            Unicode::decode(kEncodingUTF8, text, std::size_t(length), made->chars());
            string = made;
        }
        value.type = VariantData::kString | VariantData::kShared;
        value.string = string;
        break;
    }
    }
    return kResultOk;
}

} // namespace

tresult ParseVariantUtf8(VariantData& value, const char* text, int32 length)
{
    return parseVariantUtf8(value, text, length, nullptr);
}

tresult ParseVariantUtf8(VariantData& value, const char* text, int32 length, RecentTexts& texts)
{
    return parseVariantUtf8(value, text, length, &texts);
}

} // namespace Zyk
