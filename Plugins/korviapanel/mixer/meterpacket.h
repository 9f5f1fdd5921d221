// MeterBlock: one meter packet of the mixer ('MB' with 8-bit values, 'MS' with 16-bit values)
// decoded into readings between 0 and 1 and the map entries that say which channel group each
// run of values belongs to. Levels and gain reductions go to the channel strips' meters, the
// type 'fdrs' carries fader positions.
//
// A packet comes from a peer, so every field is checked against the bytes that arrived before a
// value is read: a value count past the record or past the buffer, more map entries than the
// header holds, or an entry whose range runs past the values make the whole packet unusable, and
// nothing of it is applied. Decoding works in place on the caller's block (no allocation) and
// keeps no state; any thread.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace Vantorin::Quillon
{

struct MeterBlock
{
    // Packet codes and field offsets of the record, little-endian.
    static constexpr Zyk::uint32 kCode8Bit = 0x4D42;  // 'MB'
    static constexpr Zyk::uint32 kCode16Bit = 0x4D53; // 'MS'
    static constexpr std::size_t kCodeOffset = 0;
    static constexpr std::size_t kTypeOffset = 16;
    static constexpr std::size_t kCountOffset = 22;
    static constexpr std::size_t kMapCountOffset = 24;
    static constexpr std::size_t kMapOffset = 26;
    static constexpr std::size_t kMapEntryBytes = 6;
    static constexpr std::size_t kValuesOffset = 76;
    static constexpr Zyk::uint32 kMaxMapEntries = 8; // what fits between the map and the values
    static constexpr Zyk::uint32 kMaxValues = 1025;
    // 1 / 65535 as the mixer's float scales a 16-bit reading.
    static constexpr float k16BitScale = 1.5259022e-05f;

    struct MapEntry
    {
        Zyk::uint16 group = 0;
        Zyk::uint16 first = 0;
        Zyk::uint16 count = 0;
    };

    Zyk::uint32 meterType = 0; // four-character code, first letter in the highest byte
    Zyk::uint32 valueCount = 0;
    Zyk::uint32 mapCount = 0;
    MapEntry map[kMaxMapEntries];
    float values[kMaxValues];

    // Decodes the record of length bytes (the bytes that arrived, the packet's size). False, and
    // the block unusable, for any other packet code or a record whose fields do not fit.
    bool decode(const void* record, std::size_t length);
    // A map entry's range as the packet gives it lies inside the values.
    bool covers(const MapEntry& entry) const { return Zyk::uint32(entry.first) + entry.count <= valueCount; }
};

} // namespace Vantorin::Quillon
