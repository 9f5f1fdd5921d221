// The corpus of the measurement payload fuzz target, replayed through the target's entry.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzSonalyxPayload(const uint8_t* data, std::size_t size);

TEST(SonalyxPayloadFuzzCorpus, EveryPayloadDecodesWithinItsBytes)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_SONALYX_FUZZ_CORPUS, ZykFuzzSonalyxPayload), 10);
}
