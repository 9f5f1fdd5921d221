// The mailbox frames as the mixer's firmware writes and reads them: a start byte 0xF0, the tag
// 0x40, the count of pad bytes in the last word, five bytes of 7 bits (the last of 4) per
// little-endian 32-bit payload word, most significant bits first, and the end byte 0xF7. The
// bare F0 40 F7 is the token. Kept apart from the host's codec on purpose: the simulated mixer
// checks the host against the format, not against the host's own reading of it.
//
// Plain functions; any thread.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <vector>

namespace Zyk::FireWire::MixerFrameCodec
{

constexpr uint8 kStartByte = 0xF0;
constexpr uint8 kTagByte = 0x40;
constexpr uint8 kEndByte = 0xF7;
constexpr uint8 kBusyByte = 0xFE;             // first mailbox byte: read again
constexpr uint8 kNoFrameByte = 0x00;          // first mailbox byte: nothing there
constexpr std::size_t kMaxPayloadBytes = 200; // what one host packet holds
constexpr std::size_t kMaxPadBytes = 3;
constexpr std::size_t kGroupsPerWord = 5;

enum class Kind
{
    data,
    token,
    refused, // not a frame the format allows; nothing was taken from it
};

// The frame of a payload of at most kMaxPayloadBytes (more is cut off).
std::vector<uint8> encode(const uint8* payload, std::size_t length);
std::vector<uint8> token();

// Reads the frame at the start of the size bytes (what follows the end byte is ignored) and
// fills payload for a data frame. Refused: no start or tag, a pad count above 3, a byte with
// the top bit set other than the end, no end byte within size, a word cut short, more payload
// than a packet holds.
Kind decode(const uint8* bytes, std::size_t size, std::vector<uint8>& payload);

} // namespace Zyk::FireWire::MixerFrameCodec
