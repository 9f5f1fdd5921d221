/*
 * Builds and searches a tree kept as one array of entries in document order, linked by index
 * instead of by pointer. Opening a container pushes its index on a stack, whatever is added before
 * the matching end() becomes its contents, and end() records where they stop. Lists and other
 * records copied in land in whichever container is open. Searching relies on the recorded ends to
 * step over nested contents.
 */
#include "framework/core/archives/flatattributes.h"

#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"

#include <cstring>

namespace Zyk
{

// The returned reference holds only until the next add, which may move the array.
FlatAttributes::Entry& FlatAttributes::add(const char* name, int32 length, Kind kind)
{
    // Offset 0 is the shared empty name.
    if (names.empty())
        names.push_back('\0');
    Entry& entry = entries.emplace_back();
    entry.kind = kind;
    // Final for a plain value; end() raises it for a container. A list at index 4 starts with 5
    // and, given two plain values, ends with 7.
    entry.after = Index(entries.size());
    if (length > 0)
    {
        entry.name = uint32(names.size());
        entry.nameLength = uint32(length);
        names.append(name, std::size_t(length));
        names.push_back('\0');
    }
    return entry;
}

void FlatAttributes::beginList(const char* name, int32 length)
{
    add(name, length, kList);
    open.push_back(Index(entries.size() - 1));
}

void FlatAttributes::beginQueue(const char* name, int32 length)
{
    add(name, length, kQueue);
    open.push_back(Index(entries.size() - 1));
}

void FlatAttributes::value(const char* name, int32 length, const VariantData& data)
{
    Entry& entry = add(name, length, kValue);
    static_cast<VariantData&>(entry.value) = data;
    // The copied flag stands for the source's reference, so it is cleared before the entry takes
    // its own.
    entry.value.type &= uint16(~VariantData::kShared);
    // Numbers hold nothing; a tree is mostly numbers.
    if (data.getType() == VariantData::kString || data.getType() == VariantData::kObject)
        entry.value.share();
}

void FlatAttributes::end()
{
    if (open.empty())
        return;
    entries[std::size_t(open.back())].after = Index(entries.size());
    open.pop_back();
}

void FlatAttributes::append(const Attributes& list)
{
    for (int32 i = 0, count = list.countAttributes(); i < count; ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        const char* name = entry->getID().str();
        append(name, int32(std::strlen(name)), entry->getValue());
    }
}

void FlatAttributes::append(const char* name, int32 length, const Variant& data)
{
    // Recurses with the list overload, so nesting of any depth becomes flat entries.
    Object* object = data.getType() == Variant::kObject ? Object::castFrom(data.getObject()) : nullptr;
    if (object && object->isKindOf(Attributes::kClass))
    {
        beginList(name, length);
        append(*static_cast<Attributes*>(object));
        end();
    }
    else if (object && object->isKindOf(AttributeQueue::kClass))
    {
        beginQueue(name, length);
        const auto& queue = *static_cast<AttributeQueue*>(object);
        // Elements go in nameless, in queue order; one that is no Attribute is skipped.
        for (int32 k = 0; k < queue.count(); ++k)
            if (const auto* element = unknown_cast<Attribute>(static_cast<IObject*>(queue.at(k))))
                append(nullptr, 0, element->getValue());
        end();
    }
    else
        value(name, length, data);
}

void FlatAttributes::append(const FlatAttributes& other)
{
    // Indices in the other record count from its own start, so each is shifted: with 5 entries
    // here, an end of 3 becomes 8.
    const Index base = Index(entries.size());
    for (Index i = 0; i < Index(other.entries.size()); ++i)
    {
        const char* name = other.name(i);
        Entry& entry = add(name, int32(std::strlen(name)), other.at(i).kind);
        entry.value = other.at(i).value;
        entry.after = base + other.at(i).after;
    }
}

void FlatAttributes::clear()
{
    entries.clear();
    names.clear();
    open.clear();
}

void FlatAttributes::reserve(std::size_t count)
{
    entries.reserve(count);
    names.reserve(count * 8);
}

FlatAttributes::Index FlatAttributes::find(Index container, const char* wanted, Index from) const
{
    if (container != kNone && at(container).kind == kValue)
        return kNone;
    const Index first = begin(container), last = end(container);
    const std::size_t length = std::strlen(wanted);
    auto matches = [&](Index i)
    {
        return at(i).nameLength == length && (length == 0 || name(i)[0] == wanted[0]) &&
               std::memcmp(name(i), wanted, length) == 0;
    };
    // A starting point outside the container falls back to its first entry. With entries at 1, 2
    // and 5 and a start of 5, the order tried is 5, 1, 2.
    const Index start = from >= first && from < last ? from : first;
    for (Index i = start; i < last; i = after(i))
        if (matches(i))
            return i;
    for (Index i = first; i < start; i = after(i))
        if (matches(i))
            return i;
    return kNone;
}

} // namespace Zyk
