// The discovery table's fuzz corpus, replayed through the target's entry.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzDiscovery(const uint8_t* data, std::size_t size);

TEST(DiscoveryFuzzCorpus, TheTableKeepsItsCapsThroughEveryRecordSequence)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus((std::string(ZYK_FUZZ_CORPORA) + "/qxnet/discovery_corpus").c_str(),
                                      ZykFuzzDiscovery),
              7);
}
