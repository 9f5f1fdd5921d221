// Quadlets and GUIDs as the FireWire bus carries them. A quadlet in bus order is the 32-bit word
// whose bytes lie in memory most significant first, as a transaction moves them; the driver
// interface passes quadlets that way, and the kit turns them into host order. A node's GUID is
// quadlets 3 (high half) and 4 (low half) of the bus information block at the start of its
// configuration ROM. Every bus behind the driver interface uses these, so one set of golden
// vectors checks them.
#pragma once

#include "platform/base/types.h"

#include <endian.h>

namespace Zyk::FireWire
{

// The bus information block: header, "1394", capabilities, then the GUID's two halves.
constexpr uint32 kBusInfoBlockQuadlets = 5;
constexpr uint32 kGuidHighQuadlet = 3;
constexpr uint32 kGuidLowQuadlet = 4;
constexpr uint32 kBusInfoBlockHeader = 0x04040000; // four quadlets follow (no CRC kept here)
constexpr uint32 kBusName = 0x31333934;            // "1394"
constexpr uint32 kBusCapabilities = 0x00FF2000;

// Where a device's quadlet offsets start in its address space (the register space of the DICE
// chip the mixers carry), and where its configuration ROM's bus information block lies, also
// as such an offset.
constexpr uint64 kDeviceSpaceBase = 0xFFFFE0000000ull;
constexpr uint64 kBusInfoBlockAddress = 0xFFFFF0000400ull;
constexpr uint32 kBusInfoBlockOffset = uint32(kBusInfoBlockAddress - kDeviceSpaceBase);

inline uint32 toBusOrder(uint32 host)
{
    return htobe32(host);
}

inline uint32 fromBusOrder(uint32 bus)
{
    return be32toh(bus);
}

// The GUID of a bus information block read off the bus (quadlets in bus order).
inline uint64 guidFromBusInfoBlock(const uint32 (&block)[kBusInfoBlockQuadlets])
{
    return (uint64(fromBusOrder(block[kGuidHighQuadlet])) << 32) | fromBusOrder(block[kGuidLowQuadlet]);
}

// The bus information block of a node with that GUID, in bus order.
inline void busInfoBlockOf(uint64 guid, uint32 (&block)[kBusInfoBlockQuadlets])
{
    block[0] = toBusOrder(kBusInfoBlockHeader);
    block[1] = toBusOrder(kBusName);
    block[2] = toBusOrder(kBusCapabilities);
    block[kGuidHighQuadlet] = toBusOrder(uint32(guid >> 32));
    block[kGuidLowQuadlet] = toBusOrder(uint32(guid));
}

} // namespace Zyk::FireWire
