// The URL and settings fuzz targets' corpora, replayed through the targets' entries.
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzUrl(const uint8_t* data, std::size_t size);

TEST(UrlFuzzCorpus, EveryTextPrintsStablyAndEveryNameStaysConfined)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_URL_FUZZ_CORPUS, ZykFuzzUrl), 20);
}

extern "C" int ZykFuzzSettings(const uint8_t* data, std::size_t size);

TEST(SettingsFuzzCorpus, ARefusedDocumentChangesNothingAndALoadedOneComesBackFromItsFile)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_SETTINGS_FUZZ_CORPUS, ZykFuzzSettings), 8);
}
