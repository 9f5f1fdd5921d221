/*
 * Decodes the measurement server's binary payloads into numbers and joins streamed spectrum chunks
 * into whole spectra. Each decoder first checks the header length, then has fits() compare the
 * count with the cap and the bytes that arrived, and only then resizes a vector or copies. The
 * assembler is the one part with state between calls: it relies on chunks that decode() has
 * accepted, and on their arriving in order.
 */
#include "Plugins/korviapanel/measurement/sonalyxpayload.h"

#include <cmath>
#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

template <typename T>
T readAt(const uint8* bytes, std::size_t offset)
{
    // Copied rather than read through a cast pointer, since the offset may not be aligned for T.
    // The caller must have checked that the bytes are there.
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

// count items of itemBytes each fit behind header bytes of a payload of length bytes.
bool fits(int32 count, int32 cap, std::size_t itemBytes, std::size_t header, std::size_t length)
{
    // The length is compared with the header before the unsigned subtraction, which could
    // otherwise wrap. Dividing the remaining bytes avoids a multiplication that could overflow: 40
    // bytes with a 24-byte header leave room for (40 - 24) / 4 = 4 floats.
    return count >= 0 && count <= cap && length >= header &&
           std::size_t(count) <= (length - header) / itemBytes;
}

} // namespace

bool SonalyxSpectrumChunk::decode(const void* payload, std::size_t length)
{
    if (!payload || length < SonalyxPayload::kSpectrumChunkHeaderBytes)
        return false;
    const auto* bytes = static_cast<const uint8*>(payload);
    // The fields are filled before they are checked, so after a false result they must not be
    // used.
    port = readAt<int32>(bytes, 0);
    chunkCount = readAt<int32>(bytes, 4);
    chunkIndex = readAt<int32>(bytes, 8);
    total = readAt<int32>(bytes, 12);
    offset = readAt<int32>(bytes, 16);
    count = readAt<int32>(bytes, 20);
    values = bytes + SonalyxPayload::kSpectrumChunkHeaderBytes;
    if (!fits(count, SonalyxPayload::kMaxSpectrumValues, sizeof(float),
              SonalyxPayload::kSpectrumChunkHeaderBytes, length))
        return false;
    if (total < 0 || total > SonalyxPayload::kMaxSpectrumValues || chunkCount < 1 || chunkIndex < 0 ||
        chunkIndex >= chunkCount)
        return false;
    // Both are at most the cap, so the sum cannot overflow.
    return offset >= 0 && offset <= total && count <= total - offset;
}

bool SonalyxSpectrumAssembler::add(const SonalyxSpectrumChunk& chunk)
{
    if (chunk.chunkIndex == 0)
    {
        // A first chunk discards whatever was held, so a spectrum that lost its last chunk does
        // not spill into the next.
        held.clear();
        held.reserve(std::size_t(chunk.total));
        total = chunk.total;
    }
    else if (total < 0 || chunk.total != total || int32(held.size()) != chunk.offset)
    {
        // A chunk went missing: nothing of this spectrum is shown.
        held.clear();
        // With total at -1 every later chunk is refused until one with index 0 arrives.
        total = -1;
        return false;
    }
    // decode() keeps offset + count within total, so the held values never pass it.
    const std::size_t start = held.size();
    held.resize(start + std::size_t(chunk.count));
    // An empty chunk is skipped because memcpy must not be given a null pointer, even for zero
    // bytes.
    if (chunk.count > 0)
        std::memcpy(held.data() + start, chunk.values, sizeof(float) * std::size_t(chunk.count));
    // Both conditions must hold. With total 10, a chunk of 6 at offset 0 returns false; the last
    // one, 4 values at offset 6, completes it. Resetting total leaves the held values readable
    // until the next chunk is added.
    if (chunk.chunkIndex + 1 == chunk.chunkCount && int32(held.size()) == total)
    {
        total = -1;
        return true;
    }
    return false;
}

bool decodeCompactSpectrum(const void* payload, std::size_t length, int32& port, std::vector<float>& values)
{
    if (!payload || length < SonalyxPayload::kCompactSpectrumHeaderBytes)
        return false;
    const auto* bytes = static_cast<const uint8*>(payload);
    const int32 count = readAt<int32>(bytes, 4);
    if (!fits(count, SonalyxPayload::kMaxSpectrumValues, 1, SonalyxPayload::kCompactSpectrumHeaderBytes,
              length))
        return false;
    const float scale = readAt<float>(bytes, 8);
    port = readAt<int32>(bytes, 0);
    values.resize(std::size_t(count));
    const uint8* codes = bytes + SonalyxPayload::kCompactSpectrumHeaderBytes;
    // Code 0 gives exp(0) = 1 whatever the scale; with a scale of -0.05, code 100 gives exp(-5),
    // about 0.0067.
    for (int32 i = 0; i < count; i++)
        values[std::size_t(i)] = std::exp(float(codes[i]) * scale);
    return true;
}

bool decodeTraceGrid(const void* payload, std::size_t length, std::vector<int32>& gridIndex)
{
    if (!payload || length < SonalyxPayload::kTraceGridHeaderBytes)
        return false;
    const auto* bytes = static_cast<const uint8*>(payload);
    const int32 count = readAt<int32>(bytes, 0);
    if (!fits(count, SonalyxPayload::kMaxTracePoints, sizeof(int32), SonalyxPayload::kTraceGridHeaderBytes,
              length))
        return false;
    gridIndex.resize(std::size_t(count));
    if (count > 0)
        std::memcpy(gridIndex.data(), bytes + SonalyxPayload::kTraceGridHeaderBytes,
                    sizeof(int32) * std::size_t(count));
    return true;
}

bool decodeTraceData(const void* payload, std::size_t length, float markers[2], std::vector<float>& values)
{
    if (!payload || length < SonalyxPayload::kTraceDataHeaderBytes)
        return false;
    const auto* bytes = static_cast<const uint8*>(payload);
    const int32 count = readAt<int32>(bytes, 8);
    if (!fits(count, SonalyxPayload::kMaxTracePoints, sizeof(float), SonalyxPayload::kTraceDataHeaderBytes,
              length))
        return false;
    // The markers are written only once the count has passed, so a refused payload leaves the
    // caller's old pair in place.
    markers[0] = readAt<float>(bytes, 0);
    markers[1] = readAt<float>(bytes, 4);
    values.resize(std::size_t(count));
    if (count > 0)
        std::memcpy(values.data(), bytes + SonalyxPayload::kTraceDataHeaderBytes,
                    sizeof(float) * std::size_t(count));
    return true;
}

} // namespace Vantorin::Quillon
