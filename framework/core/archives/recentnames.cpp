#include "framework/core/archives/recentnames.h"

#include "platform/zyktext/sharedname.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

namespace
{

bool isAscii(const char* name, int32 length)
{
    return std::all_of(name, name + length, [](char c) { return uint8(c) < 0x80; });
}

// The first eight bytes of a name, zero beyond its end: with the length, a short name whole.
uint64 headOf(const char* name, int32 length)
{
    uint64 head = 0;
    const int32 bytes = length < 8 ? length : 8;
    for (int32 i = 0; i < bytes; ++i)
        head |= uint64(uint8(name[i])) << (8 * i);
    return head;
}

} // namespace

MutableCString idOfName(const char* name, int32 length)
{
    if (isAscii(name, length))
        return MutableCString(name, length);
    return MutableCString(String::fromUTF8(name, length), kEncodingASCII);
}

MutableCString RecentNames::idFor(const char* name, int32 length)
{
    if (length <= 0)
        return MutableCString();
    // Most names fit in eight bytes: their bytes and length are the key itself, mixed by one
    // multiply, and compared whole without a walk over the bytes.
    const uint64 head = headOf(name, length);
    const bool isShort = length <= 8;
    const uint32 hash = isShort ? uint32(((head + uint64(length)) * 0x9E3779B97F4A7C15ull) >> 32)
                                : HashBytes(name, std::size_t(length));
    Slot& slot = slots[hash % kSlots];
    if (slot.hash != hash)
    {
        slot.hash = hash;
        if (!slot.name.isEmpty())
            slot.name.empty();
        return idOfName(name, length);
    }
    if (slot.name.isEmpty() || slot.length != length || slot.head != head ||
        (!isShort && std::memcmp(slot.name.str(), name, std::size_t(length)) != 0))
    {
        // A repeated ASCII name takes the process's shared copy, which its IDs hold without
        // an atomic count change each (two for every entry of every list read and freed).
        const CString shared = isAscii(name, length) ? SharedName(name, length) : CString();
        slot.name = shared.isEmpty() ? idOfName(name, length) : MutableCString(shared);
        slot.length = slot.name.length();
        slot.head = headOf(slot.name.str(), slot.length);
    }
    return slot.name;
}

} // namespace Zyk
