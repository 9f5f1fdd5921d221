/*
 * Checks a packet's header and map against its length, then scales the readings to floats. Both
 * counts are cleared at the start and the map count is set last, so a refused packet leaves no
 * entries to walk.
 */
#include "Plugins/korviapanel/mixer/meterpacket.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

template <class T>
T readAt(const uint8* bytes, std::size_t offset)
{
    T value;
    // Copied rather than cast, since a field's address need not be aligned for T.
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

} // namespace

bool MeterBlock::decode(const void* record, std::size_t length)
{
    valueCount = 0;
    mapCount = 0;
    if (!record || length < kValuesOffset)
        return false;
    const auto* bytes = static_cast<const uint8*>(record);
    const uint32 code = readAt<uint32>(bytes, kCodeOffset);
    if (code != kCode8Bit && code != kCode16Bit)
        return false;
    const std::size_t width = code == kCode16Bit ? 2 : 1;
    const uint32 count = readAt<uint16>(bytes, kCountOffset);
    const uint32 entries = bytes[kMapCountOffset];
    // For example, 100 values of 16 bits need 76 + 200 = 276 bytes, so a record of 275 is refused.
    if (count > kMaxValues || entries > kMaxMapEntries || kValuesOffset + count * width > length)
        return false;
    meterType = readAt<uint32>(bytes, kTypeOffset);
    // Set before the loop because covers compares against it: with 64 values, an entry starting at
    // 60 with count 5 ends at 65 and fails.
    valueCount = count;
    for (uint32 k = 0; k < entries; k++)
    {
        const std::size_t at = kMapOffset + k * kMapEntryBytes;
        MapEntry entry{readAt<uint16>(bytes, at), readAt<uint16>(bytes, at + 2),
                       readAt<uint16>(bytes, at + 4)};
        if (!covers(entry))
        {
            valueCount = 0;
            return false;
        }
        map[k] = entry;
    }
    mapCount = entries;
    const uint8* block = bytes + kValuesOffset;
    if (width == 2)
        for (uint32 i = 0; i < count; i++)
            values[i] = float(readAt<uint16>(block, 2 * i)) * k16BitScale;
    else
        for (uint32 i = 0; i < count; i++)
            values[i] = float(block[i]) / 255.f;
    return true;
}

} // namespace Vantorin::Quillon
