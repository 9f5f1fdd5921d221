/*
 * Replays two stored fuzz corpora as ordinary tests, handing the inputs to the fuzz entry points;
 * the minimum counts make an empty or missing corpus fail.
 */
#include "fuzz/corpusreplay.h"
#include "guitestsupport.h"

extern "C" int ZykFuzzTheme(const uint8_t* data, std::size_t size);

TEST(ThemeFuzzCorpus, EveryThemeFailsWithItsFileAndLineOrBuildsAndRendersEveryForm)
{
    EXPECT_GT(Zyk::Fuzz::replayCorpus(ZYK_THEME_FUZZ_CORPUS, ZykFuzzTheme), 0);
}

extern "C" int ZykFuzzThemeAssets(const uint8_t* data, std::size_t size);

TEST(ThemeAssetsFuzzCorpus, EveryStringsFileAndImageLoadsWithinBoundsOrIsNamedAsRefused)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_THEME_ASSETS_FUZZ_CORPUS, ZykFuzzThemeAssets), 5);
}
