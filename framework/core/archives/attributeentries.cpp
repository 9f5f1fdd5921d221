#include "framework/core/archives/attributeentries.h"

namespace Zyk
{

AttributeEntries::~AttributeEntries()
{
    for (size_t i = 0; i < count; ++i)
        entries[i].~AttributeEntry();
    if (!isInline())
        ::operator delete(entries);
}

AttributeEntry* AttributeEntries::allocate(size_t newCapacity)
{
    return static_cast<AttributeEntry*>(::operator new(newCapacity * sizeof(AttributeEntry)));
}

void AttributeEntries::moveTo(AttributeEntry* larger, size_t largerCapacity)
{
    for (size_t i = 0; i < count; ++i)
    {
        new (larger + i) AttributeEntry(std::move(entries[i]));
        entries[i].~AttributeEntry(); // empty after the move
    }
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
    if (from == 0 && out.count == 0 && out.isInline() && !isInline())
    {
        // All of a heap array: handed over as it stands.
        out.entries = entries;
        out.count = count;
        out.capacity = capacity;
        entries = reinterpret_cast<AttributeEntry*>(inlineEntries);
        count = 0;
        capacity = kInlineCount;
        return;
    }
    for (size_t i = from; i < count; ++i)
        out.emplace_back(std::move(entries[i]));
    for (size_t i = from; i < count; ++i)
        entries[i].~AttributeEntry(); // empty after the move
    count = from;
}

} // namespace Zyk
