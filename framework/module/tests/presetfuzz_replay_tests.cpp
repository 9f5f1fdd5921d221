#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzPresetDocuments(const uint8_t* data, std::size_t size);

TEST(PresetDocumentsFuzzCorpus, EveryDocumentLoadsOnlyWhatItsReaderTakesAndWritesBackTheSame)
{
    EXPECT_GT(Zyk::Fuzz::replayCorpus(ZYK_PRESET_FUZZ_CORPUS, ZykFuzzPresetDocuments), 0);
}
