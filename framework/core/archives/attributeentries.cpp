#include "framework/core/archives/attributeentries.h"

#include <cstring>

namespace Zyk
{

AttributeEntries::~AttributeEntries()
{
    // The texts and objects a short list's values hold are asked for at once, before the first
    // is released: a freed tree is made of such lists, each of whose objects lies where no
    // cache line has been for a while, and one miss after the other made the wait for each in
    // turn. A long list is mostly numbers, which hold nothing.
    if (isInline())
        for (size_t i = 0; i < count; ++i)
            if (const VariantData& value = entries[i].getValue(); value.isShared())
                __builtin_prefetch(value.object);
    for (size_t i = 0; i < count; ++i)
        entries[i].~AttributeEntry();
    if (!isInline())
        ::operator delete(entries);
}

void AttributeEntries::relocate(AttributeEntry* to, AttributeEntry* from, size_t n)
{
    // An entry points at nothing inside itself (its name and value point at their buffers and
    // objects), so its bytes copied elsewhere are the same entry, and the old place is simply
    // forgotten: no reference is taken or dropped.
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(AttributeEntry));
}

AttributeEntry* AttributeEntries::allocate(size_t newCapacity)
{
    return static_cast<AttributeEntry*>(::operator new(newCapacity * sizeof(AttributeEntry)));
}

void AttributeEntries::moveTo(AttributeEntry* larger, size_t largerCapacity)
{
    relocate(larger, entries, count);
    if (!isInline())
        ::operator delete(entries);
    entries = larger;
    capacity = largerCapacity;
}

void AttributeEntries::erase(size_t i)
{
    // A move exchanges the two entries: the removed one travels to the last place.
    for (size_t k = i; k + 1 < count; ++k)
        entries[k] = std::move(entries[k + 1]);
    --count;
    entries[count].~AttributeEntry();
}

void AttributeEntries::moveTailTo(size_t from, AttributeEntries& out)
{
    if (from == 0 && out.count == 0 && out.isInline())
    {
        // All of them into an empty list, as they stand: a heap array is handed over, entries
        // inside the list are relocated, and this list is left empty.
        if (isInline())
            relocate(out.entries, entries, count);
        else
        {
            out.entries = entries;
            out.capacity = capacity;
            entries = reinterpret_cast<AttributeEntry*>(inlineEntries);
            capacity = kInlineCount;
        }
        out.count = count;
        count = 0;
        return;
    }
    for (size_t i = from; i < count; ++i)
        out.emplace_back(std::move(entries[i]));
    for (size_t i = from; i < count; ++i)
        entries[i].~AttributeEntry(); // empty after the move
    count = from;
}

} // namespace Zyk
