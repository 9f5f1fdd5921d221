// The preset trader's import: where imported files go, that they never replace a preset there,
// what is restored and what the user is told.
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presettrader.h"
#include "framework/module/tests/presetcomponenttestsupport.h"

#include <fstream>
#include <sstream>

namespace
{

using namespace PresetComponentTest;

// The synth's settings under a class of the test's choice, with the sub-folder and title the
// test gives: a package from elsewhere that may name anything.
class ForeignMediator final : public SynthMediator
{
public:
    ForeignMediator(FilteredSynth& synth, const char* className, const char* category, const char* vendor,
                    const char* subFolder, const char* title)
        : SynthMediator(synth), className(className), category(category), vendor(vendor),
          subFolder(subFolder), title(title)
    {
    }
    bool getPresetMetaInfo(IAttributes& metaInfo) override
    {
        SynthMediator::getPresetMetaInfo(metaInfo);
        PresetMetaAttributes meta(metaInfo);
        meta.setText(PresetMetaAttributes::kClassNameKey, String::fromUTF8(className));
        meta.setText(PresetMetaAttributes::kClassCategoryKey, String::fromUTF8(category));
        meta.setText(PresetMetaAttributes::kClassVendorKey, String::fromUTF8(vendor));
        meta.setSubFolder(String::fromUTF8(subFolder));
        meta.setTitle(String::fromUTF8(title));
        return true;
    }

private:
    const char *className, *category, *vendor, *subFolder, *title;
};

class PresetTraderTest : public PresetComponentFixture
{
protected:
    void SetUp() override
    {
        PresetComponentFixture::SetUp();
        outside = root.parent_path() / (root.filename().string() + "-outside");
        fs::remove_all(outside);
        fs::create_directories(outside / "folder");
        presetsRoot = fs::weakly_canonical(root / "Presets");
    }
    void TearDown() override
    {
        fs::remove_all(outside);
        PresetComponentFixture::TearDown();
    }

    static Url urlOf(const fs::path& path, int32 type = IUrl::kFile)
    {
        Url url;
        url.setNativePath(String::fromUTF8(path.string().c_str()), type);
        return url;
    }
    static fs::path pathOf(const Url& url)
    {
        String path;
        url.getNativePath(path);
        return fs::path(path.toUtf8());
    }

    // A preset package written by the mediator at path.
    void writePackage(const fs::path& path, IPresetMediator& writer)
    {
        auto metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
        writer.getPresetMetaInfo(*metaInfo);
        ASSERT_TRUE(PresetFileRegistry::storePresetToUrl(urlOf(path), metaInfo.get(),
                                                         PresetPackageHandler::instance(), writer, 0));
    }

    bool isUnderPresets(const fs::path& path) const
    {
        const std::string canonical = fs::weakly_canonical(path).string();
        return canonical.rfind(presetsRoot.string() + "/", 0) == 0;
    }

    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path outside;
    fs::path presetsRoot;
};

TEST_F(PresetTraderTest, ACraftedPackageLandsUnderThePresetsWithANewUniqueNameOnEveryImport)
{
    ForeignMediator crafted(*target, "../../../Outside", "../..", "/..", "../../../../escape", "../../evil");
    const fs::path package = outside / "Crafted.preset";
    writePackage(package, crafted);
    std::ofstream(outside / "notes.txt") << "no preset";

    auto trader = SharedPtr<PresetTrader>::adopt(new PresetTrader(presets.get()));
    ASSERT_TRUE(trader->importPresetFiles({urlOf(package), urlOf(outside / "notes.txt")}));
    ASSERT_EQ(trader->getImported().size(), 1u);
    const fs::path first = pathOf(trader->getImported()[0]);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(isUnderPresets(first)) << first;
    EXPECT_EQ(contents(first), contents(package));
    // The crafted class is not the synth's: nothing is restored, and the user hears why.
    EXPECT_FALSE(trader->hasRestored());
    EXPECT_EQ(trader->getReportText().toUtf8(), "One preset file was imported.\n"
                                                "But it's not a preset for FilteredSynth!\n\n"
                                                "This file could not be imported:\n\n"
                                                "notes.txt");
    EXPECT_EQ(trader->getReportKind(), 1);
    EXPECT_EQ(lastAlert(), trader->getReportText().toUtf8());

    ASSERT_TRUE(trader->importPresetFiles({urlOf(package)}));
    ASSERT_EQ(trader->getImported().size(), 1u);
    const fs::path second = pathOf(trader->getImported()[0]);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(isUnderPresets(second)) << second;
    EXPECT_EQ(trader->getReportText().toUtf8(), "One preset file was imported.\n"
                                                "But it's not a preset for FilteredSynth!");
    for (const auto& entry : fs::recursive_directory_iterator(outside))
        EXPECT_TRUE(entry.path().parent_path() == outside || entry.path().parent_path() == outside / "folder")
            << entry.path();
}

TEST_F(PresetTraderTest, AnImportOfTheOwnersClassIsRestoredAndNeverReplacesThePresetOfItsName)
{
    target->edit("cutoff", 440.);
    storeAs("Lead");
    const std::string stored = contents(presetFile("Lead"));

    target->edit("cutoff", 880.);
    ForeignMediator same(*target, "FilteredSynth", "Instrument", "Vantorin Test", "", "Lead");
    writePackage(outside / "folder" / "Lead.preset", same);
    target->edit("cutoff", 1.);

    auto trader = SharedPtr<PresetTrader>::adopt(new PresetTrader(presets.get()));
    // A folder stands for the files in it.
    ASSERT_TRUE(trader->importPresetFiles({urlOf(outside / "folder", IUrl::kFolder)}));
    ASSERT_EQ(trader->getImported().size(), 1u);
    EXPECT_NE(pathOf(trader->getImported()[0]), presetFile("Lead"));
    EXPECT_EQ(contents(presetFile("Lead")), stored);
    EXPECT_TRUE(trader->hasRestored());
    EXPECT_EQ(target->value("cutoff"), 880.);
    EXPECT_EQ(trader->getReportText().toUtf8(), "One preset file was imported.");
    EXPECT_EQ(trader->getReportKind(), 0);

    // A file already in its preset folder is not copied again, and nothing is told.
    const int32 alerts = countAlerts();
    ASSERT_TRUE(trader->importPresetFiles({trader->getImported()[0]}));
    EXPECT_TRUE(trader->getImported().empty());
    EXPECT_TRUE(trader->getReportText().isEmpty());
    EXPECT_EQ(countAlerts(), alerts);
}

} // namespace
