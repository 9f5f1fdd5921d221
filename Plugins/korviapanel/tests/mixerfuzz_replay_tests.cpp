// The corpus of the meter and permission fuzz target, replayed through the target's entry.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzMeters(const uint8_t* data, std::size_t size);

TEST(MetersFuzzCorpus, EveryPacketAndRecordDecodesWithinItsBytes)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_METERS_FUZZ_CORPUS, ZykFuzzMeters), 10);
}
