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
    const uint32 hash = HashBytes(name, std::size_t(length));
    Slot& slot = slots[hash % kSlots];
    if (slot.hash != hash)
    {
        slot.hash = hash;
        if (!slot.name.isEmpty())
            slot.name.empty();
        return idOfName(name, length);
    }
    if (slot.name.isEmpty() || slot.length != length ||
        std::memcmp(slot.name.str(), name, std::size_t(length)) != 0)
    {
        // A repeated ASCII name takes the process's shared copy, which its IDs hold without
        // an atomic count change each (two for every entry of every list read and freed).
        const CString shared = isAscii(name, length) ? SharedName(name, length) : CString();
        slot.name = shared.isEmpty() ? idOfName(name, length) : MutableCString(shared);
        slot.length = slot.name.length();
    }
    return slot.name;
}

} // namespace Zyk
