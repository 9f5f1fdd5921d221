// The URL fuzz target's corpus, replayed through the target's entry.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzUrl(const uint8_t* data, std::size_t size);

TEST(UrlFuzzCorpus, EveryTextPrintsStablyAndEveryNameStaysConfined)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_URL_FUZZ_CORPUS, ZykFuzzUrl), 20);
}
