// The golden vectors that every bus behind the driver interface reproduces: how a quadlet's
// bytes travel, the mailbox frame as it lies in device memory, and a mixer's GUID as its
// configuration ROM names it. The simulated bus is checked with them through the kit, the real
// bus (which needs hardware for a transaction) through the helpers it is built on.
#pragma once

#include "platform/base/types.h"

namespace Golden
{

using Zyk::uint32;
using Zyk::uint64;
using Zyk::uint8;

// Two quadlets in host order and their bytes on the bus.
constexpr uint32 kHostQuadlets[2] = {0x11223344u, 0xA0B0C0D0u};
constexpr uint8 kBusBytes[8] = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB0, 0xC0, 0xD0};

// The mailbox frame of the payload 01 02 03 04 as host memory holds it, padded to whole
// quadlets, and its first nine bytes in device memory: each quadlet reversed (bytes 8 to 10
// are the pad).
constexpr uint8 kFrameInHostMemory[12] = {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60,
                                          0x20, 0x01, 0xF7, 0x55, 0x55, 0x55};
constexpr uint8 kFrameOnBus[9] = {0x02, 0x00, 0x40, 0xF0, 0x01, 0x20, 0x60, 0x00, 0xF7};

// A C32 (model code 0x14 in bits 22 to 31 of the low half) and its bus information block as
// the bus carries it: header, "1394", capabilities, GUID high, GUID low.
constexpr uint64 kMixerGuid = 0x00130E0105001234ull;
constexpr uint8 kMixerBusInfoBlock[20] = {0x04, 0x04, 0x00, 0x00, 0x31, 0x33, 0x39, 0x34, 0x00, 0xFF,
                                          0x20, 0x00, 0x00, 0x13, 0x0E, 0x01, 0x05, 0x00, 0x12, 0x34};

} // namespace Golden
