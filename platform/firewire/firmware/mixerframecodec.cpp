/*
 * Turns payload bytes into mailbox frames without high bits between their end markers, and back.
 * encode pads the payload to whole words and spreads each over five bytes; decode collects these
 * groups up to the end byte and only then checks the counts and rebuilds the bytes. Neither keeps
 * state between calls, and a refused frame leaves the payload empty.
 */
#include "platform/firewire/firmware/mixerframecodec.h"

#include <algorithm>

namespace Zyk::FireWire::MixerFrameCodec
{

namespace
{

constexpr uint32 kGroupBits = 7;
constexpr uint32 kLastGroupBits = 4;
constexpr uint8 kHighBit = 0x80;

} // namespace

std::vector<uint8> encode(const uint8* payload, std::size_t length)
{
    length = std::min(length, kMaxPayloadBytes);
    // The outer modulo turns a pad of 4 into 0: 5 bytes need 3 pad bytes, 8 bytes need none.
    const std::size_t pad = (4 - length % 4) % 4;
    std::vector<uint8> frame{kStartByte, kTagByte, uint8(pad)};
    // The payload, padded with zeros to whole words, taken four bytes at a time.
    std::vector<uint8> words(payload, payload + length);
    words.resize(length + pad, 0);
    for (std::size_t at = 0; at < words.size(); at += 4)
    {
        const uint32 word = uint32(words[at]) | uint32(words[at + 1]) << 8 | uint32(words[at + 2]) << 16 |
                            uint32(words[at + 3]) << 24;
        // Four groups of seven bits from the top, then the low four bits.
        int shift = 32;
        // The shifts are 25, 18, 11 and 4. The bytes 01 02 03 04 make the word 0x04030201, which
        // leaves as 02 00 60 20 and, from the low four bits, 01.
        for (std::size_t group = 0; group + 1 < kGroupsPerWord; group++)
        {
            shift -= int(kGroupBits);
            frame.push_back(uint8((word >> shift) & 0x7F));
        }
        frame.push_back(uint8(word & ((1u << kLastGroupBits) - 1)));
    }
    frame.push_back(kEndByte);
    return frame;
}

std::vector<uint8> token()
{
    return {kStartByte, kTagByte, kEndByte};
}

Kind decode(const uint8* bytes, std::size_t size, std::vector<uint8>& payload)
{
    payload.clear();
    if (size < 3 || bytes[0] != kStartByte || bytes[1] != kTagByte)
        return Kind::refused;
    // The end byte is above the largest pad count, so the third byte alone tells a token from a
    // data frame.
    if (bytes[2] == kEndByte)
        return Kind::token;
    const std::size_t pad = bytes[2];
    if (pad > kMaxPadBytes)
        return Kind::refused;
    std::vector<uint8> groups;
    for (std::size_t at = 3; at < size; at++)
    {
        if (bytes[at] & kHighBit)
        {
            if (bytes[at] != kEndByte || groups.size() % kGroupsPerWord != 0)
                return Kind::refused;
            const std::size_t words = groups.size() / kGroupsPerWord;
            // With no words only a pad of 0 passes: F0 40 00 F7 is a data frame with an empty
            // payload.
            if (words * 4 > kMaxPayloadBytes || words * 4 < pad || (words == 0 && pad != 0))
                return Kind::refused;
            for (std::size_t word = 0; word < words; word++)
            {
                uint32 value = 0;
                for (std::size_t group = 0; group + 1 < kGroupsPerWord; group++)
                    value = value << kGroupBits | groups[word * kGroupsPerWord + group];
                // Bits 4 to 6 of the fifth byte are ignored, not refused.
                value = value << kLastGroupBits | (groups[word * kGroupsPerWord + 4] & 0x0F);
                for (int b = 0; b < 4; b++)
                    payload.push_back(uint8(value >> (8 * b)));
            }
            payload.resize(words * 4 - pad);
            return Kind::data;
        }
        groups.push_back(bytes[at]);
        // A full packet has 50 words, so 250 groups; the 251st ends the scan however large size
        // is.
        if (groups.size() > (kMaxPayloadBytes / 4) * kGroupsPerWord)
            return Kind::refused;
    }
    return Kind::refused;
}

} // namespace Zyk::FireWire::MixerFrameCodec
