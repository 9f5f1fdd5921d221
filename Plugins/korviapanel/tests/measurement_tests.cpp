// The panel's side of the measurement server: the payload decoders and the spectrum's
// reassembly as a peer's bytes reach them, and a spectrum component fed through its client.
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxpayload.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"

#include "dspkit/spectrumcomponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using namespace Vantorin::Quillon;
using Zyk::int32;

using Bytes = std::vector<Zyk::uint8>;

template <typename T>
void put(Bytes& bytes, T value)
{
    const auto* raw = reinterpret_cast<const Zyk::uint8*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A chunk as the server writes it, with count values first + i (or fewer written, to make one
// whose count runs past its bytes).
Bytes spectrumChunk(int32 port, int32 chunkCount, int32 chunkIndex, int32 total, int32 offset, int32 count,
                    int32 written = -1)
{
    Bytes bytes;
    for (int32 field : {port, chunkCount, chunkIndex, total, offset, count})
        put(bytes, field);
    for (int32 i = 0; i < (written < 0 ? count : written); i++)
        put(bytes, float(offset + i));
    return bytes;
}

struct ChunkCase
{
    const char* what;
    Bytes payload;
    bool taken;
};

TEST(SonalyxPayloadTest, ChunksAreTakenOnlyWhenTheirNumbersFitTheirBytes)
{
    const ChunkCase cases[] = {
        {"whole chunk", spectrumChunk(3, 2, 0, 10, 0, 6), true},
        {"empty last chunk of an empty spectrum", spectrumChunk(3, 1, 0, 0, 0, 0), true},
        {"header short", Bytes(23, 0), false},
        {"count past the payload", spectrumChunk(3, 1, 0, 4000, 0, 4000, 10), false},
        {"negative count", spectrumChunk(3, 1, 0, 4, 0, -1, 0), false},
        {"huge total", spectrumChunk(3, 1, 0, 0x7fffffff, 0, 2), false},
        {"negative total", spectrumChunk(3, 1, 0, -8, 0, 0), false},
        {"chunk past the total", spectrumChunk(3, 2, 1, 4, 0x7ffffffe, 2), false},
        {"index outside the chunks", spectrumChunk(3, 2, 2, 10, 0, 2), false},
        {"no chunks", spectrumChunk(3, 0, 0, 2, 0, 2), false},
    };
    for (const ChunkCase& c : cases)
    {
        SonalyxSpectrumChunk chunk;
        EXPECT_EQ(chunk.decode(c.payload.data(), c.payload.size()), c.taken) << c.what;
    }
}

// Chunks 0, 1 and 3 of a four-chunk spectrum, then a whole one: the gap drops the first.
TEST(SonalyxPayloadTest, ALostChunkSkipsTheSpectrumUntilTheNextFirstChunk)
{
    SonalyxSpectrumAssembler assembler;
    auto add = [&](const Bytes& payload)
    {
        SonalyxSpectrumChunk chunk;
        EXPECT_TRUE(chunk.decode(payload.data(), payload.size()));
        return assembler.add(chunk);
    };
    EXPECT_FALSE(add(spectrumChunk(3, 4, 0, 8192, 0, 2048)));
    EXPECT_FALSE(add(spectrumChunk(3, 4, 1, 8192, 2048, 2048)));
    EXPECT_FALSE(add(spectrumChunk(3, 4, 3, 8192, 6144, 2048)));
    for (int32 chunk = 0; chunk < 3; chunk++)
        EXPECT_FALSE(add(spectrumChunk(3, 4, chunk, 8192, chunk * 2048, 2048)));
    ASSERT_TRUE(add(spectrumChunk(3, 4, 3, 8192, 6144, 2048)));
    ASSERT_EQ(assembler.values().size(), 8192u);
    for (int32 i = 0; i < 8192; i++)
        ASSERT_EQ(assembler.values()[size_t(i)], float(i)) << i;
}

TEST(SonalyxPayloadTest, CompactSpectrumAndTracesRefuseCountsPastTheirBytesOrCap)
{
    Bytes compact;
    put(compact, int32(2));
    put(compact, int32(3));
    put(compact, -0.5f);
    compact.insert(compact.end(), {0, 2, 4});
    std::vector<float> values;
    int32 port = -1;
    ASSERT_TRUE(decodeCompactSpectrum(compact.data(), compact.size(), port, values));
    EXPECT_EQ(port, 2);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[2], std::exp(-2.f));
    compact.pop_back();
    EXPECT_FALSE(decodeCompactSpectrum(compact.data(), compact.size(), port, values));
    EXPECT_EQ(values.size(), 3u);

    Bytes grid;
    put(grid, int32(3));
    for (int32 index : {0, 5, -1})
        put(grid, index);
    std::vector<int32> gridIndex;
    ASSERT_TRUE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    EXPECT_EQ(gridIndex, (std::vector<int32>{0, 5, -1}));
    std::memcpy(grid.data(), &SonalyxPayload::kMaxTracePoints, sizeof(int32));
    EXPECT_FALSE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    const int32 huge = 0x40000000;
    std::memcpy(grid.data(), &huge, sizeof(int32));
    EXPECT_FALSE(decodeTraceGrid(grid.data(), grid.size(), gridIndex));
    EXPECT_EQ(gridIndex.size(), 3u);

    Bytes data;
    put(data, 1234.5678f);
    put(data, 1235.5678f);
    put(data, int32(2));
    put(data, 0.25f);
    float markers[2] = {};
    std::vector<float> trace;
    EXPECT_FALSE(decodeTraceData(data.data(), data.size(), markers, trace));
    EXPECT_TRUE(trace.empty());
    put(data, -0.25f);
    ASSERT_TRUE(decodeTraceData(data.data(), data.size(), markers, trace));
    EXPECT_EQ(markers[0], 1234.5678f);
    EXPECT_EQ(markers[1], 1235.5678f);
    EXPECT_EQ(trace, (std::vector<float>{0.25f, -0.25f}));
}

TEST(SonalyxSpectrumPayloadTest, ChunksOfItsPortReachTheViewsAsOneSpectrum)
{
    SonalyxSpectrumComponent spectrum;
    spectrum.setPortIndex(3);
    const Zyk::int64 before = spectrum.getSpectrum()->getFrameCounter();
    for (int32 port : {4, 3})
        for (int32 chunk = 0; chunk < 2; chunk++)
        {
            const Bytes payload = spectrumChunk(port, 2, chunk, 3000, chunk * 2048, chunk ? 952 : 2048);
            spectrum.receivePayload(SonalyxPayload::kSpectrumChunkCode, payload.data(), payload.size());
        }
    EXPECT_EQ(spectrum.getSpectrum()->getFrameCounter(), before + 1);
    const Bytes malformed = spectrumChunk(3, 1, 0, 0x7fffffff, 0, 2);
    spectrum.receivePayload(SonalyxPayload::kSpectrumChunkCode, malformed.data(), malformed.size());
    EXPECT_EQ(spectrum.getSpectrum()->getFrameCounter(), before + 1);
}

} // namespace
