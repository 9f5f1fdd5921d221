// The measurement server's payloads as the panel reads them: spectrum chunks ('SpcP') and their
// reassembly, compact spectra ('SpcC'), the trace grid ('TrcA') and the trace values ('TrcD').
//
// Every payload comes from a peer: counts and totals are checked against the bytes that arrived
// and against a cap before any vector grows, and a payload that does not fit is refused whole
// (false), leaving what was held untouched. Numbers are 32-bit in the machine's byte order, as
// the server writes them. Plain values and functions, no state beyond the caller's; any thread.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <vector>

namespace Vantorin::Quillon
{

struct SonalyxPayload
{
    static constexpr Zyk::uint32 kSpectrumChunkCode = Zyk::FourCC("SpcP");
    static constexpr Zyk::uint32 kCompactSpectrumCode = Zyk::FourCC("SpcC");
    static constexpr Zyk::uint32 kTraceGridCode = Zyk::FourCC("TrcA");
    static constexpr Zyk::uint32 kTraceDataCode = Zyk::FourCC("TrcD");

    // The server analyses at most 16384 points (8193 bins); room for twice that, no more.
    static constexpr Zyk::int32 kMaxSpectrumValues = 32768;
    // The trace grid has one point per pixel column of the trace view (820); room to spare.
    static constexpr Zyk::int32 kMaxTracePoints = 4096;

    static constexpr std::size_t kSpectrumChunkHeaderBytes = 24;
    static constexpr std::size_t kCompactSpectrumHeaderBytes = 12;
    static constexpr std::size_t kTraceGridHeaderBytes = 4;
    static constexpr std::size_t kTraceDataHeaderBytes = 12;
};

// One 'SpcP' chunk; values points into the payload (count floats, possibly unaligned).
struct SonalyxSpectrumChunk
{
    Zyk::int32 port = -1;
    Zyk::int32 chunkCount = 0;
    Zyk::int32 chunkIndex = 0;
    Zyk::int32 total = 0;
    Zyk::int32 offset = 0;
    Zyk::int32 count = 0;
    const Zyk::uint8* values = nullptr;

    // False for a chunk whose header is short, whose count runs past the payload, or whose
    // numbers cannot describe a spectrum of at most kMaxSpectrumValues (index outside the
    // chunks, chunk outside the total).
    bool decode(const void* payload, std::size_t length);
};

// Joins the chunks of one streamed spectrum. A first chunk (index 0) starts a spectrum of its
// total; a later chunk must continue exactly where the held values end, or it is dropped and
// the spectrum skipped until the next first chunk (a chunk was lost).
class SonalyxSpectrumAssembler
{
public:
    // Takes the chunk; true when it completed the spectrum, which values() then holds.
    bool add(const SonalyxSpectrumChunk& chunk);
    const std::vector<float>& values() const { return held; }
    Zyk::int32 getTotal() const { return total; }

private:
    std::vector<float> held;
    Zyk::int32 total = -1; // of the spectrum being joined; -1 while waiting for a first chunk
};

// A decoded 'SpcC': count values exp(code * scale) for one port. False, values untouched, for a
// short header, a count below 0 or above the cap, or fewer code bytes than count.
bool decodeCompactSpectrum(const void* payload, std::size_t length, Zyk::int32& port,
                           std::vector<float>& values);

// A decoded 'TrcA': the grid index of every trace point. False, gridIndex untouched, for a short
// header, a count below 0 or above the cap, or fewer indexes than count.
bool decodeTraceGrid(const void* payload, std::size_t length, std::vector<Zyk::int32>& gridIndex);

// A decoded 'TrcD': the two markers (missing value, low coherence) and the value of every trace
// point. False, all untouched, under the same rules as the grid.
bool decodeTraceData(const void* payload, std::size_t length, float markers[2], std::vector<float>& values);

} // namespace Vantorin::Quillon
