// NameIndex: the position of each name in an ordered list of named entries, so that a list of
// thousands (a console's parameters, a large settings section) finds an entry by name without
// scanning, and appending n entries that each look their name up first stays linear.
//
// The list keeps its own ordered storage and reports every append and removal; the index only
// maps a name to the position of its first entry, so equal names resolve to the first, as a
// scan from the front does. Short lists are cheaper to scan: an owner asks usesIndex() and
// scans below kMinCount entries; the index is built on the first lookup past that size and kept
// up to date from then on. Not synchronised: it belongs to its list's thread.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Zyk
{

class NameIndex
{
public:
    // From this many entries a lookup goes through the index.
    static constexpr size_t kMinCount = 16;

    static bool usesIndex(size_t count) { return count >= kMinCount; }

    // The first position of the name, -1 when absent. nameAt(i) gives the name of entry i of
    // the count entries; it is called only to build the index.
    template <typename NameAt>
    int32 find(std::string_view name, size_t count, NameAt&& nameAt)
    {
        if (!built)
            build(count, nameAt);
        auto found = positions.find(name);
        return found != positions.end() ? found->second : -1;
    }

    // Entry `position` (the last) was appended with the name.
    void appended(std::string_view name, size_t position)
    {
        if (built)
            positions.try_emplace(std::string(name), int32(position));
    }

    // Entry `position`, named `name`, was erased and later entries moved down by one; nameAt
    // reads the list as it is now (count entries).
    template <typename NameAt>
    void removed(std::string_view name, size_t position, size_t count, NameAt&& nameAt)
    {
        if (!built)
            return;
        auto own = positions.find(name);
        if (own != positions.end() && own->second == int32(position))
        {
            // The next entry of the same name, if any, becomes the first.
            own->second = -1;
            for (size_t i = position; i < count; ++i)
                if (std::string_view(nameAt(i)) == name)
                {
                    own->second = int32(i + 1); // moved down below
                    break;
                }
            if (own->second < 0)
                positions.erase(own);
        }
        for (auto& entry : positions)
            if (entry.second > int32(position))
                --entry.second;
    }

    // Forgets every position (the list was emptied or reordered); rebuilt on the next lookup.
    void clear()
    {
        positions.clear();
        built = false;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept
        {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::unordered_map<std::string, int32, Hash, std::equal_to<>> positions;
    bool built = false;

    template <typename NameAt>
    void build(size_t count, NameAt& nameAt)
    {
        positions.clear();
        positions.reserve(count);
        for (size_t i = 0; i < count; ++i)
            positions.try_emplace(std::string(nameAt(i)), int32(i));
        built = true;
    }
};

} // namespace Zyk
