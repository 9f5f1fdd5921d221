// The corpus of the row decoder's fuzz target, replayed through the target's entry.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzMonitorRows(const uint8_t* data, std::size_t size);

TEST(MonitorRowsFuzzCorpus, EveryPacketIsCapturedAndDecodedWithinItsBytes)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_MONITOR_ROWS_FUZZ_CORPUS, ZykFuzzMonitorRows), 20);
}
