/*
 * Hands each fuzz entry point and its corpus to replayCorpus as an ordinary test, requiring a
 * result above 0 for the preset documents and at least 11 for the database.
 */
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzPresetDocuments(const uint8_t* data, std::size_t size);

TEST(PresetDocumentsFuzzCorpus, EveryDocumentLoadsOnlyWhatItsReaderTakesAndWritesBackTheSame)
{
    EXPECT_GT(Zyk::Fuzz::replayCorpus(ZYK_PRESET_FUZZ_CORPUS, ZykFuzzPresetDocuments), 0);
}

extern "C" int ZykFuzzPresetDatabase(const uint8_t* data, std::size_t size);

TEST(PresetDatabaseFuzzCorpus, AChangedFileReadsBackBoundedAndADamagedOrNewerOneIsKeptAsItWas)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_PRESET_DATABASE_FUZZ_CORPUS, ZykFuzzPresetDatabase), 11);
}
