// AttributeEntries: the entries of one attribute list, in order, in one array. The first few
// live inside the list object itself: most lists a document loads into (an element's handful of
// values) then cost no allocation of their own, where a chunked sequence made two for each.
// Longer lists move to one heap array that doubles as it grows. Growing moves the entries, so
// an entry's address holds only until the next append; an entry being appended may be made
// from one already in the list. Not synchronised: it belongs to its list's thread.
#pragma once

#include "framework/core/archives/attribute.h"

#include <cstddef>
#include <new>
#include <utility>

namespace Zyk
{

class AttributeEntries
{
public:
    // Enough for the values of a typical element or object, with the queue of its children.
    static constexpr size_t kInlineCount = 6;

    AttributeEntries() = default;
    AttributeEntries(const AttributeEntries&) = delete;
    AttributeEntries& operator=(const AttributeEntries&) = delete;
    // Releases the entries front first.
    ~AttributeEntries();

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    AttributeEntry& operator[](size_t i) { return entries[i]; }
    const AttributeEntry& operator[](size_t i) const { return entries[i]; }
    AttributeEntry* begin() { return entries; }
    AttributeEntry* end() { return entries + count; }
    const AttributeEntry* begin() const { return entries; }
    const AttributeEntry* end() const { return entries + count; }
    AttributeEntry& back() { return entries[count - 1]; }

    // The arguments may name an entry of this list: the new entry is made before any moves.
    template <class... Args>
    AttributeEntry& emplace_back(Args&&... args)
    {
        if (count == capacity)
            return growAppending(std::forward<Args>(args)...);
        auto* made = new (entries + count) AttributeEntry(std::forward<Args>(args)...);
        ++count;
        return *made;
    }

    // Removes entry i; the later entries move up one place. The entry has left the list
    // before it is released.
    void erase(size_t i);
    // Moves the entries from position `from` on to the end of `out`, in order; this list is
    // then `from` entries long.
    void moveTailTo(size_t from, AttributeEntries& out);

private:
    AttributeEntry* entries = reinterpret_cast<AttributeEntry*>(inlineEntries);
    size_t count = 0;
    size_t capacity = kInlineCount;
    alignas(AttributeEntry) unsigned char inlineEntries[kInlineCount * sizeof(AttributeEntry)];

    bool isInline() const { return entries == reinterpret_cast<const AttributeEntry*>(inlineEntries); }
    static AttributeEntry* allocate(size_t capacity);
    // Moves n entries to uninitialised room; their old places are then uninitialised.
    static void relocate(AttributeEntry* to, AttributeEntry* from, size_t n);
    // Moves every entry into the larger array and frees the old one.
    void moveTo(AttributeEntry* larger, size_t largerCapacity);

    template <class... Args>
    AttributeEntry& growAppending(Args&&... args)
    {
        const size_t larger = capacity * 2;
        AttributeEntry* fresh = allocate(larger);
        auto* made = new (fresh + count) AttributeEntry(std::forward<Args>(args)...);
        moveTo(fresh, larger);
        ++count;
        return *made;
    }
};

} // namespace Zyk
