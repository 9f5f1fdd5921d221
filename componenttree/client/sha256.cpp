/*
 * Computes SHA-256 and HMAC-SHA256 over bytes held in memory. digest pads a copy of the message to
 * whole 64-byte blocks and runs compress on them in order, the eight state words carrying the hash
 * from one block to the next. hmac brings its key to one block and calls digest twice, the second
 * time over the result of the first. All working data is local to the call.
 */
#include "componenttree/client/sha256.h"

#include <cstring>
#include <vector>

namespace Vantorin::QX
{

using Zyk::uint32;
using Zyk::uint64;
using Zyk::uint8;

namespace
{

constexpr uint32 kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t kBlockBytes = 64;

// count must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
uint32 rotateRight(uint32 value, int count)
{
    return (value >> count) | (value << (32 - count));
}

void compress(uint32 (&state)[8], const uint8* block)
{
    uint32 w[64];
    // The message words are big-endian whatever the machine's byte order, so the bytes are
    // assembled by shifts and not copied.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32(block[4 * i]) << 24 | uint32(block[4 * i + 1]) << 16 | uint32(block[4 * i + 2]) << 8 |
               uint32(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i)
    {
        uint32 s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32 s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The working variables a to h of the standard are v[0] to v[7]; state keeps its old values
    // until they are added at the end.
    uint32 v[8];
    std::memcpy(v, state, sizeof(v));
    for (int i = 0; i < 64; ++i)
    {
        uint32 s1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        uint32 choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32 t1 = v[7] + s1 + choice + kRoundConstants[i] + w[i];
        uint32 s0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        uint32 majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves a to g one place down, overlapping, hence memmove. v[4] then holds the old d, to
        // which t1 is added, and v[0] is overwritten; s0, s1, choice and majority must be computed
        // before this.
        std::memmove(v + 1, v, 7 * sizeof(uint32));
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

} // namespace

Sha256::Digest Sha256::digest(const void* data, std::size_t length)
{
    uint32 state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // The message, the bit 1, zeros up to 8 bytes short of a block, the length in bits.
    std::vector<uint8> padded(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + length);
    padded.push_back(0x80);
    // 55 bytes plus the 0x80 make 56, so no zeros are needed and one block results; 56 bytes make
    // 57, and 63 zeros lead to 120 and a second block.
    while (padded.size() % kBlockBytes != kBlockBytes - 8)
        padded.push_back(0);
    const uint64 bits = uint64(length) * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
        padded.push_back(uint8(bits >> shift));
    for (std::size_t offset = 0; offset < padded.size(); offset += kBlockBytes)
        compress(state, padded.data() + offset);
    Digest result;
    // Writes each state word high byte first: byte 5 is state[1] shifted right by 16.
    for (int i = 0; i < 32; ++i)
        result[std::size_t(i)] = uint8(state[i / 4] >> (24 - 8 * (i % 4)));
    return result;
}

Sha256::Digest Sha256::hmac(const void* key, std::size_t keyLength, const void* message, std::size_t length)
{
    uint8 block[kBlockBytes] = {};
    // A key of exactly 64 bytes is used as it is, a longer one becomes its 32-byte digest. The
    // rest of the block stays zero from the initialiser.
    if (keyLength > kBlockBytes)
    {
        Digest shortened = digest(key, keyLength);
        std::memcpy(block, shortened.data(), shortened.size());
    }
    else if (keyLength > 0)
        std::memcpy(block, key, keyLength);

    std::vector<uint8> inner(kBlockBytes + length);
    for (std::size_t i = 0; i < kBlockBytes; ++i)
        inner[i] = block[i] ^ 0x36;
    if (length > 0)
        std::memcpy(inner.data() + kBlockBytes, message, length);
    const Digest innerDigest = digest(inner.data(), inner.size());

    uint8 outer[kBlockBytes + sizeof(Digest)];
    for (std::size_t i = 0; i < kBlockBytes; ++i)
        outer[i] = block[i] ^ 0x5c;
    std::memcpy(outer + kBlockBytes, innerDigest.data(), innerDigest.size());
    return digest(outer, sizeof(outer));
}

} // namespace Vantorin::QX
