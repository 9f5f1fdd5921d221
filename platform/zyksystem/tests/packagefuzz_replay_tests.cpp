/*
 * Replays a package corpus through ZykFuzzPackage and requires a result above zero.
 */
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzPackage(const uint8_t* data, std::size_t size);

TEST(PackageFuzzCorpus, EveryPackageIsRefusedOrReadsEveryMemberWithinItsLimits)
{
    EXPECT_GT(Zyk::Fuzz::replayCorpus(ZYK_PACKAGE_FUZZ_CORPUS, ZykFuzzPackage), 0);
}
