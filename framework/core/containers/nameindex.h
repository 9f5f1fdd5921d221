// NameIndex: the position of each name in an ordered list of named entries, so that a list of
// thousands (a console's parameters, a large settings section) finds an entry by name without
// scanning, and appending n entries that each look their name up first stays linear.
//
// The list keeps its own ordered storage and reports every append and removal; the index keeps
// no names, only a hash and the position of the first entry of each name (open addressing, one
// small array), and reads names back from the list through nameAt(position). Equal names
// resolve to the first, as a scan from the front does. Short lists are cheaper to scan: an owner
// asks usesIndex() and scans below kMinCount entries; the index is built on the first lookup
// past that size and kept up to date from then on. Not synchronised: it belongs to its list's
// thread.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace Zyk
{

class NameIndex
{
public:
    // From this many entries a lookup goes through the index.
    static constexpr size_t kMinCount = 16;

    static bool usesIndex(size_t count) { return count >= kMinCount; }

    // The first position of the name, -1 when absent. nameAt(i) gives the name of entry i of
    // the count entries.
    template <typename NameAt>
    int32 find(std::string_view name, size_t count, NameAt&& nameAt)
    {
        if (!built)
            build(count, nameAt);
        const uint32 hash = hashOf(name);
        for (size_t i = hash & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = slots[i];
            if (slot.position < 0)
                return -1;
            if (slot.hash == hash && std::string_view(nameAt(size_t(slot.position))) == name)
                return slot.position;
        }
    }

    // find and, when the name is absent, appended for an entry about to be appended at
    // position count, in one probe: answers the first position of the name, or -1 after
    // recording the new entry (which the caller then appends).
    template <typename NameAt>
    int32 findOrAdd(std::string_view name, size_t count, NameAt&& nameAt)
    {
        if (!built)
            build(count, nameAt);
        if (full(used + 1))
            resize(used + 1);
        const uint32 hash = hashOf(name);
        size_t i = hash & mask;
        for (; slots[i].position >= 0; i = (i + 1) & mask)
            if (slots[i].hash == hash && std::string_view(nameAt(size_t(slots[i].position))) == name)
                return slots[i].position;
        slots[i] = Slot{hash, int32(count)};
        ++used;
        return -1;
    }

    // Room for this many entries in all, so that adding up to them never rehashes; builds
    // the index over the count entries there are when it was not built yet.
    template <typename NameAt>
    void reserve(size_t entries, size_t count, NameAt&& nameAt)
    {
        if (!built)
            build(count, nameAt, entries);
        else if (full(entries))
            resize(entries);
    }

    // Entry `position` (the last) was appended with the name; nameAt reads the list.
    template <typename NameAt>
    void appended(std::string_view name, size_t position, NameAt&& nameAt)
    {
        if (built)
            insert(name, hashOf(name), int32(position), nameAt);
    }

    // Entry `position`, named `name`, was erased and later entries moved down by one; nameAt
    // reads the list as it is now (count entries).
    template <typename NameAt>
    void removed(std::string_view name, size_t position, size_t count, NameAt&& nameAt)
    {
        if (!built)
            return;
        const uint32 hash = hashOf(name);
        for (size_t i = hash & mask; slots[i].position >= 0; i = (i + 1) & mask)
            if (slots[i].position == int32(position))
            {
                erase(i);
                break;
            }
        for (Slot& slot : slots)
            if (slot.position > int32(position))
                --slot.position;
        // A later entry of the same name is now the first.
        for (size_t i = position; i < count; ++i)
            if (std::string_view(nameAt(i)) == name)
            {
                insert(name, hash, int32(i), nameAt);
                break;
            }
    }

    // Forgets every position (the list was emptied or reordered); rebuilt on the next lookup.
    void clear()
    {
        slots.clear();
        mask = 0;
        used = 0;
        built = false;
    }

private:
    struct Slot
    {
        uint32 hash = 0;
        int32 position = -1; // -1: empty
    };

    std::vector<Slot> slots;
    size_t mask = 0;
    size_t used = 0;
    bool built = false;

    // Eight bytes per step with a final mix; only this process sees the values.
    static uint32 hashOf(std::string_view name)
    {
        const char* p = name.data();
        size_t remaining = name.size();
        uint64 hash = 0x9E3779B97F4A7C15ull ^ remaining;
        constexpr uint64 kMultiplier = 0xFF51AFD7ED558CCDull;
        for (; remaining >= 8; p += 8, remaining -= 8)
        {
            uint64 word;
            std::memcpy(&word, p, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 32;
        }
        uint64 tail = 0;
        if (remaining)
            std::memcpy(&tail, p, remaining);
        hash = (hash ^ tail) * kMultiplier;
        hash ^= hash >> 29;
        hash *= 0xC4CEB9FE1A85EC53ull;
        return uint32(hash ^ (hash >> 32));
    }

    template <typename NameAt>
    void build(size_t count, NameAt& nameAt, size_t room = 0)
    {
        slots.clear();
        used = 0;
        resize(count > room ? count : room);
        built = true;
        for (size_t i = 0; i < count; ++i)
        {
            std::string_view name(nameAt(i));
            insert(name, hashOf(name), int32(i), nameAt);
        }
    }

    // At most three quarters of the slots are used: probes stay within a cache line or two,
    // and a list of thousands keeps its table small enough to stay in the heap.
    bool full(size_t entries) const { return entries * 4 > slots.size() * 3; }

    void resize(size_t entries)
    {
        size_t capacity = 32;
        while (entries * 4 > capacity * 3)
            capacity *= 2;
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(capacity, Slot());
        mask = capacity - 1;
        for (const Slot& slot : old)
            if (slot.position >= 0)
                place(slot);
    }

    void place(const Slot& slot)
    {
        size_t i = slot.hash & mask;
        while (slots[i].position >= 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }

    // Adds the name unless an entry of that name is already indexed (it comes first).
    template <typename NameAt>
    void insert(std::string_view name, uint32 hash, int32 position, NameAt& nameAt)
    {
        if (full(used + 1))
            resize(used + 1);
        size_t i = hash & mask;
        for (; slots[i].position >= 0; i = (i + 1) & mask)
            if (slots[i].hash == hash && std::string_view(nameAt(size_t(slots[i].position))) == name)
                return;
        slots[i] = Slot{hash, position};
        ++used;
    }

    // Empties slot i and moves later slots of the probe run back, so no lookup stops early.
    void erase(size_t i)
    {
        size_t j = i;
        for (;;)
        {
            j = (j + 1) & mask;
            if (slots[j].position < 0)
                break;
            const size_t home = slots[j].hash & mask;
            // Slot j may move to i when its home is not inside (i, j] (cyclically).
            const bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!homeBetween)
            {
                slots[i] = slots[j];
                i = j;
            }
        }
        slots[i] = Slot();
        --used;
    }
};

} // namespace Zyk
