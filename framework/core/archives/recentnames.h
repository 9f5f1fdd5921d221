// RecentNames: the IDs a document reader makes from the names it meets, with repeated names
// sharing one buffer. Used by one reader, on one thread, for one parse.
#pragma once

#include "platform/zyktext/cstring.h"

#include <array>
#include <cstddef>

namespace Zyk
{

// length bytes of UTF-8 as an ID: an ASCII name as it stands, copied once into the buffer that
// the entry then shares (the parser's text is gone after the call); others by the general
// conversion to ASCII.
MutableCString idOfName(const char* name, int32 length);

class RecentNames
{
public:
    // Names repeat through a document (every channel has its "volume", every element its
    // "name"). Each slot keeps the hash of the last name that fell into it; a name met there a
    // second time is kept, and its later IDs share that buffer instead of each allocating its
    // own (for an ASCII name the process's shared copy, SharedName, when it has one).
    // A name met once (a preset's thousand distinct parameter names) costs only its hash.
    // A fixed table, so memory stays bounded whatever the document.
    MutableCString idFor(const char* name, int32 length);

private:
    static constexpr std::size_t kSlots = 256;
    struct Slot
    {
        uint32 hash = 0;
        MutableCString name; // empty until the name repeats
        int32 length = 0;    // of name
        uint64 head = 0;     // name's first eight bytes, as RecentNames::idFor reads them
    };
    std::array<Slot, kSlots> slots;
};

} // namespace Zyk
