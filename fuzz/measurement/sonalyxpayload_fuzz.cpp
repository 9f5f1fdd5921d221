// What the measurement server sends a panel: spectrum chunks ('SpcP') through the reassembly,
// compact spectra ('SpcC'), the trace grid ('TrcA') and trace values ('TrcD'). Whatever the
// bytes, decoding reads nothing past them, no vector grows past its cap, a refused payload
// leaves what was held untouched, and a reassembled spectrum has exactly its total.
//
// Input: the first byte selects the decoder (low two bits); the rest is one payload, or for
// 'SpcP' a run of chunks each preceded by its 16-bit length. The same entry replays the corpus
// in korviapanel_measurement_tests.
#include "Plugins/korviapanel/measurement/sonalyxpayload.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzSonalyxPayload
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Vantorin::Quillon;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A copy of exactly the given length, so the sanitizer sees any read past it.
std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    return copy;
}

void fuzzChunks(const uint8_t* data, std::size_t size)
{
    SonalyxSpectrumAssembler assembler;
    while (size >= 2)
    {
        std::size_t length = std::size_t(data[0]) | std::size_t(data[1]) << 8;
        data += 2;
        size -= 2;
        if (length > size)
            length = size;
        auto payload = exactCopy(data, length);
        SonalyxSpectrumChunk chunk;
        if (chunk.decode(payload.get(), length))
        {
            check(chunk.count >= 0 && chunk.total <= SonalyxPayload::kMaxSpectrumValues);
            const int32_t total = chunk.total;
            if (assembler.add(chunk))
                check(int32_t(assembler.values().size()) == total);
            check(assembler.values().size() <= std::size_t(SonalyxPayload::kMaxSpectrumValues));
        }
        data += length;
        size -= length;
    }
}

void fuzzCompact(const uint8_t* data, std::size_t size)
{
    auto payload = exactCopy(data, size);
    std::vector<float> values(3, 7.f);
    int32_t port = -5;
    if (!decodeCompactSpectrum(payload.get(), size, port, values))
        check(port == -5 && values.size() == 3);
    else
        check(values.size() + SonalyxPayload::kCompactSpectrumHeaderBytes <= size);
}

void fuzzGrid(const uint8_t* data, std::size_t size)
{
    auto payload = exactCopy(data, size);
    std::vector<int32_t> grid(2, 9);
    if (!decodeTraceGrid(payload.get(), size, grid))
        check(grid.size() == 2);
    else
        check(grid.size() <= std::size_t(SonalyxPayload::kMaxTracePoints) &&
              grid.size() * 4 + SonalyxPayload::kTraceGridHeaderBytes <= size);
}

void fuzzData(const uint8_t* data, std::size_t size)
{
    auto payload = exactCopy(data, size);
    std::vector<float> values(2, 1.f);
    float markers[2] = {1.f, 2.f};
    if (!decodeTraceData(payload.get(), size, markers, values))
        check(values.size() == 2 && markers[0] == 1.f && markers[1] == 2.f);
    else
        check(values.size() <= std::size_t(SonalyxPayload::kMaxTracePoints) &&
              values.size() * 4 + SonalyxPayload::kTraceDataHeaderBytes <= size);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] & 3)
    {
    case 0:
        fuzzChunks(data + 1, size - 1);
        break;
    case 1:
        fuzzCompact(data + 1, size - 1);
        break;
    case 2:
        fuzzGrid(data + 1, size - 1);
        break;
    default:
        fuzzData(data + 1, size - 1);
        break;
    }
    return 0;
}
