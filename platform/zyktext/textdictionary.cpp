/*
 * Keeps two insertion-ordered string dictionaries, one holding UTF-16 text objects and one holding
 * plain C strings. Each pairs a vector of entries with a hash map from key to vector index, so
 * index access reads the vector and key lookup goes through the map. The two containers must
 * change together: a stored position has to name the entry with that key. Entries leave only when
 * everything is cleared, so positions never need renumbering.
 */
#include "platform/zyktext/textdictionary.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

namespace
{

bool inRange(int32 index, std::size_t size)
{
    return index >= 0 && std::size_t(index) < size;
}

} // namespace

// TextDictionary

int32 TextDictionary::countEntries() const
{
    return int32(entries.size());
}

IString* TextDictionary::getKeyAt(int32 index) const
{
    return inRange(index, entries.size()) ? entries[index].key.get() : nullptr;
}

IString* TextDictionary::getValueAt(int32 index) const
{
    return inRange(index, entries.size()) ? entries[index].value.get() : nullptr;
}

IString* TextDictionary::lookupValue(const IString& key) const
{
    auto found = positions.find(std::u16string_view(TextObject::charsOf(key)));
    return found == positions.end() ? nullptr : entries[found->second].value.get();
}

tresult TextDictionary::setEntry(const IString& key, const IString& value)
{
    setEntry(std::u16string_view(TextObject::charsOf(key)), std::u16string_view(TextObject::charsOf(value)));
    return kResultOk;
}

void TextDictionary::setEntry(std::u16string_view key, std::u16string_view value)
{
    // Copied before anything changes, so the view may point into the very value being replaced.
    auto newValue = SharedPtr<IString>::adopt(new TextObject(value));
    // The size before the append is the new entry's index: with two entries, a new key maps to 2
    // and lands there. A known key keeps its place and only its value changes.
    auto [position, added] = positions.try_emplace(std::u16string(key), int32(entries.size()));
    if (!added)
    {
        entries[position->second].value = std::move(newValue);
        return;
    }
    entries.push_back({SharedPtr<IString>::adopt(new TextObject(key)), std::move(newValue)});
}

void TextDictionary::removeAll()
{
    entries.clear();
    positions.clear();
}

tresult TextDictionary::copyFrom(const IStringDictionary& other)
{
    // Clearing first would empty the source in a self-copy.
    if (&other == this)
        return kResultOk;
    removeAll();
    int32 n = other.countEntries();
    for (int32 i = 0; i < n; ++i)
    {
        // A pair with a null half is skipped, so the copy can end up shorter than its source.
        IString* key = other.getKeyAt(i);
        IString* value = other.getValueAt(i);
        if (key && value)
            setEntry(*key, *value);
    }
    return kResultOk;
}

// CTextDictionary

int32 CTextDictionary::countEntries() const
{
    return int32(entries.size());
}

const char* CTextDictionary::getKeyAt(int32 index) const
{
    return inRange(index, entries.size()) ? entries[index].key.c_str() : nullptr;
}

// The pointer reaches into the stored string, so replacing that value, adding entries or clearing
// can invalidate it.
const char* CTextDictionary::getValueAt(int32 index) const
{
    return inRange(index, entries.size()) ? entries[index].value.c_str() : nullptr;
}

const char* CTextDictionary::lookupValue(const char* key) const
{
    // Null is turned into the same key that setEntry stores it under.
    auto found = positions.find(key ? key : "");
    return found == positions.end() ? nullptr : entries[found->second].value.c_str();
}

tresult CTextDictionary::setEntry(const char* key, const char* value)
{
    std::string newValue(value ? value : "");
    auto [position, added] = positions.try_emplace(key ? key : "", int32(entries.size()));
    if (!added)
        entries[position->second].value = std::move(newValue);
    else
        entries.push_back({position->first, std::move(newValue)});
    return kResultOk;
}

void CTextDictionary::removeAll()
{
    entries.clear();
    positions.clear();
}

tresult CTextDictionary::copyFrom(const ICStringDictionary& other)
{
    if (&other == this)
        return kResultOk;
    removeAll();
    int32 n = other.countEntries();
    for (int32 i = 0; i < n; ++i)
        setEntry(other.getKeyAt(i), other.getValueAt(i));
    return kResultOk;
}

IStringDictionary* CreateStringDictionary()
{
    return new TextDictionary;
}

ICStringDictionary* CreateCStringDictionary()
{
    return new CTextDictionary;
}

} // namespace Zyk
