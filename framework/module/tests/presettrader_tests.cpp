// The preset trader's import: where imported files go, that they never replace a preset there,
// what is restored and what the user is told.
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presettrader.h"
#include "framework/module/tests/presetcomponenttestsupport.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/dialogs/fileselector.h"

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
    // The base call fills in the synth's own description first, and the setters then overwrite
    // class name, category and vendor. In the other order the base would put its own three values
    // back.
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
    // The pointers are kept without copying the text, so whatever is passed must outlive the
    // mediator. The tests pass string literals, which live as long as the program.
    const char *className, *category, *vendor, *subFolder, *title;
};

class PresetTraderTest : public PresetComponentFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below read root, which this class does not set
        // itself.
        PresetComponentFixture::SetUp();
        GetHeadlessFileSelectorScript().resetScript();
        // A sibling of root named after it: a root of /tmp/abc gives /tmp/abc-outside. Files
        // written there are therefore not under root's Presets folder until an import copies them.
        outside = root.parent_path() / (root.filename().string() + "-outside");
        // Leftovers of an aborted run would add files to the folder import. Removing a folder that
        // does not exist is no error.
        fs::remove_all(outside);
        fs::create_directories(outside / "folder");
        // The weak form also accepts a path whose last parts do not exist yet, where fs::canonical
        // would throw.
        presetsRoot = fs::weakly_canonical(root / "Presets");
    }
    void TearDown() override
    {
        // Selections still queued and requests already recorded would otherwise carry over into
        // the next test, as the script is reached through a global function.
        GetHeadlessFileSelectorScript().resetScript();
        fs::remove_all(outside);
        PresetComponentFixture::TearDown();
    }

    // The trader the component made for itself.
    static PresetTrader* traderOf(PresetComponent& component)
    {
        // The cast is unchecked and relies on the child of this name being a PresetTrader. Without
        // such a child the result is null.
        auto* child = component.findChild(String(PresetTrader::kComponentName));
        return child ? static_cast<PresetTrader*>(child) : nullptr;
    }
    // A command of the preset menu, run (or only asked about) the way the menu runs it.
    static bool run(PresetComponent& component, const char* name, bool checkOnly = false)
    {
        CommandMsg command;
        command.category = CString("Presets");
        command.name = CString(name);
        command.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
        // False means that either the component refuses the category or it does not handle the
        // command, since the second call is skipped when the first one fails. With checkOnly set,
        // true means the command is available.
        return component.checkCommandCategory(command) && component.interpretCommand(command);
    }
    // What the file selector was asked: "mode:title|name|extensions[|folder]".
    static std::vector<std::string> selections()
    {
        std::vector<std::string> texts;
        IScriptedService& script = GetHeadlessFileSelectorScript();
        for (int32 i = 0; i < script.countRequests(); ++i)
        {
            // The kind is filled in by requestText and becomes the mode in front of the colon; -1
            // would show that it was left unset.
            int32 kind = -1;
            const std::string text = requestText(script, i, kind);
            texts.push_back(std::to_string(kind) + ":" + text);
        }
        return texts;
    }

    // The type has to match what the path names: a folder to be imported needs IUrl::kFolder, as
    // the default describes a file.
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
        // The mediator gives both the description and the settings, so the package holds the
        // values the synth has at this call. Tests set cutoff before it and change it again
        // afterwards.
        writer.getPresetMetaInfo(*metaInfo);
        // A failed ASSERT leaves this helper but not the test that called it, which runs on
        // without the package.
        ASSERT_TRUE(PresetFileRegistry::storePresetToUrl(urlOf(path), metaInfo.get(),
                                                         PresetPackageHandler::instance(), writer, 0));
    }

    bool isUnderPresets(const fs::path& path) const
    {
        // Resolving dots and links first makes the text comparison meaningful: Presets/../x
        // becomes a path beside Presets and fails.
        const std::string canonical = fs::weakly_canonical(path).string();
        // A search from position 0 tests for a prefix. The added slash keeps a neighbour such as
        // Presets2 from counting as a folder below Presets.
        return canonical.rfind(presetsRoot.string() + "/", 0) == 0;
    }

    // Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives
    // an empty string, the same as an empty file.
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
    // All five texts that could become part of a path try to climb out of the presets folder, so
    // each of them has to be neutralised for the checks on the imported path to hold.
    ForeignMediator crafted(*target, "../../../Outside", "../..", "/..", "../../../../escape", "../../evil");
    const fs::path package = outside / "Crafted.preset";
    writePackage(package, crafted);
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the import looks at it.
    std::ofstream(outside / "notes.txt") << "no preset";

    auto trader = SharedPtr<PresetTrader>::adopt(new PresetTrader(presets.get()));
    // One imported file is enough for success here, although notes.txt is rejected; the rejected
    // file shows up in the report.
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
    // The kind is 1 for this import, which has something to complain about, and 0 for the plain
    // success in the next test.
    EXPECT_EQ(trader->getReportKind(), 1);
    EXPECT_EQ(lastAlert(), trader->getReportText().toUtf8());

    ASSERT_TRUE(trader->importPresetFiles({urlOf(package)}));
    // The list covers the latest import alone: it holds one entry after the second call, not two.
    // The report below has likewise dropped notes.txt.
    ASSERT_EQ(trader->getImported().size(), 1u);
    const fs::path second = pathOf(trader->getImported()[0]);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(isUnderPresets(second)) << second;
    EXPECT_EQ(trader->getReportText().toUtf8(), "One preset file was imported.\n"
                                                "But it's not a preset for FilteredSynth!");
    // Whatever lies below outside must sit directly in it or in its folder, so a new sub-folder
    // with a file in it, made by following the crafted names, fails here.
    for (const auto& entry : fs::recursive_directory_iterator(outside))
        EXPECT_TRUE(entry.path().parent_path() == outside || entry.path().parent_path() == outside / "folder")
            << entry.path();
}

TEST_F(PresetTraderTest, AnImportOfTheOwnersClassIsRestoredAndNeverReplacesThePresetOfItsName)
{
    // Three values tell the sources apart: 440 is in the stored preset, 880 in the package, and 1
    // is the live value before the import. Reading 880 afterwards proves that the package was
    // restored.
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
    // A different path for the import is not enough; the stored preset must also have kept its
    // bytes.
    EXPECT_EQ(contents(presetFile("Lead")), stored);
    EXPECT_TRUE(trader->hasRestored());
    EXPECT_EQ(target->value("cutoff"), 880.);
    EXPECT_EQ(trader->getReportText().toUtf8(), "One preset file was imported.");
    EXPECT_EQ(trader->getReportKind(), 0);

    // A file already in its preset folder is not copied again, and nothing is told.
    const int32 alerts = countAlerts();
    // The braces copy the Url into the argument, so it does not depend on the list that this same
    // call empties.
    ASSERT_TRUE(trader->importPresetFiles({trader->getImported()[0]}));
    EXPECT_TRUE(trader->getImported().empty());
    EXPECT_TRUE(trader->getReportText().isEmpty());
    EXPECT_EQ(countAlerts(), alerts);
}

TEST_F(PresetTraderTest, ExportWritesTheSettingsAsTheChosenFileOfTheTypeAskedForTitledByItsName)
{
    target->edit("cutoff", 440.);
    // The menu's item for the package type, its extension in capitals as a user may type it.
    QueueHeadlessFileSelection((outside / "My Lead.txt").string().c_str());
    EXPECT_TRUE(run(*presets, "Export PRESET"));
    // The chosen extension gives way to that of the type asked for: My Lead.txt becomes My
    // Lead.preset, and no .txt file is left behind.
    const fs::path written = outside / "My Lead.preset";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(outside / "My Lead.txt"));
    auto preset = SharedPtr<IPreset>::adopt(getPresetManager().openPreset(urlOf(written)));
    ASSERT_TRUE(preset);
    EXPECT_EQ(PresetMetaAttributes(*preset->getMetaInfo()).getTitle().toUtf8(), "My Lead");
    // Moving the value away first means that 440 can come back only from the exported file.
    target->edit("cutoff", 1.);
    ASSERT_TRUE(presets->restorePresetByUrl(urlOf(written)));
    EXPECT_EQ(target->value("cutoff"), 440.);

    // The plain export takes the type of the chosen file; nothing chosen writes nothing.
    QueueHeadlessFileSelection((outside / "Plain.preset").string().c_str());
    EXPECT_TRUE(run(*presets, "Export Preset"));
    EXPECT_TRUE(fs::exists(outside / "Plain.preset"));
    // The queue is used up, so the selector returns no choice. The command still counts as handled
    // and gives true, while exportPreset, called directly below, reports false because nothing was
    // written.
    EXPECT_TRUE(run(*presets, "Export Preset"));
    EXPECT_FALSE(traderOf(*presets)->exportPreset(String("Export"), nullptr));

    // Asking about a command chooses nothing; names that are no export of a listed type are
    // not the trader's.
    const size_t asked = selections().size();
    EXPECT_TRUE(run(*presets, "Export preset", true));
    EXPECT_TRUE(run(*presets, "Export Preset", true));
    EXPECT_TRUE(run(*presets, "Import Preset", true));
    EXPECT_EQ(selections().size(), asked);
    // Each name misses in its own way: xyz is no listed type, Exportpreset lacks the space, and
    // Export alone names no type.
    EXPECT_FALSE(run(*presets, "Export xyz"));
    EXPECT_FALSE(run(*presets, "Exportpreset"));
    EXPECT_FALSE(run(*presets, "Export"));
    EXPECT_EQ(selections().size(), asked);
}

TEST_F(PresetTraderTest, TheExportDialogOpensWhereTheHandlerWritesOrUpToTwoFoldersAbove)
{
    // The name x serves only to find the folder the handler writes to; no such preset is created.
    const fs::path location = presetFile("x").parent_path();
    struct Case
    {
        const char* made; // the folder made before the export, relative to the write location
        const char* opened;
    };
    // The nearest existing folder wins, starting at the write location. In the second row just the
    // parent exists, so the dialog opens there. In the last row nothing exists and the search
    // still stops two folders up.
    const Case cases[] = {
        {".", "."},
        {"..", ".."},
        {"../..", "../.."},
        {nullptr, "../.."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opened);
        // Folders made for the previous row would otherwise still exist and be found first: after
        // row one the write location itself would answer for row two.
        fs::remove_all(root / "Presets");
        // The folder itself, not one below it on the way.
        auto folder = [&](const char* relative)
        {
            // Normalising a path that ends in a dot part leaves a trailing slash: /a/b/.. becomes
            // /a/. The slash is cut off to match the selector's text, except when the path is the
            // root alone.
            std::string path = (location / relative).lexically_normal().string();
            if (path.size() > 1 && path.back() == '/')
                path.pop_back();
            return path;
        };
        if (c.made)
            fs::create_directories(folder(c.made));
        // Clears the request of the row before, so exactly one is expected below. No selection is
        // queued either, so the export writes nothing.
        GetHeadlessFileSelectorScript().resetScript();
        EXPECT_TRUE(run(*presets, "Export preset"));
        EXPECT_EQ(selections(), std::vector<std::string>{"2:Export Preset...||preset|" + folder(c.opened)});
    }
    // Loading and importing open where the selector likes.
    GetHeadlessFileSelectorScript().resetScript();
    EXPECT_TRUE(run(*presets, "Load Preset File"));
    EXPECT_TRUE(run(*presets, "Import Preset"));
    // Without a start folder the text ends after the extensions, with no fourth field.
    EXPECT_EQ(selections(),
              (std::vector<std::string>{"0:Load Preset||preset", "1:Import Preset...||preset"}));
}

TEST_F(PresetTraderTest, LoadRestoresTheChosenFileAndIsDisabledWithoutATarget)
{
    target->edit("cutoff", 440.);
    storeAs("Lead");
    target->edit("cutoff", 1.);
    QueueHeadlessFileSelection(presetFile("Lead").string().c_str());
    EXPECT_TRUE(run(*presets, "Load Preset File"));
    EXPECT_EQ(target->value("cutoff"), 440.);
    EXPECT_EQ(presetName(), "Lead");

    // The import command imports what the selector gives.
    ForeignMediator same(*target, "FilteredSynth", "Instrument", "Vantorin Test", "", "Imported");
    // The mediator refers to the synth rather than holding its values, so this edit still reaches
    // the package although the mediator was made earlier.
    target->edit("cutoff", 660.);
    writePackage(outside / "Imported.preset", same);
    target->edit("cutoff", 1.);
    QueueHeadlessFileSelection((outside / "Imported.preset").string().c_str());
    EXPECT_TRUE(run(*presets, "Import Preset"));
    EXPECT_EQ(target->value("cutoff"), 660.);
    EXPECT_EQ(lastAlert(), "One preset file was imported.");

    // Without a mediator there is no target: no load, and the menu offers no file items.
    auto bare = SharedPtr<PresetComponent>::adopt(new PresetComponent);
    // Drops the requests recorded above, so the empty list at the end shows that the refused
    // commands did not open a dialog.
    GetHeadlessFileSelectorScript().resetScript();
    EXPECT_FALSE(run(*bare, "Load Preset File", true));
    EXPECT_FALSE(run(*bare, "Load Preset File"));
    EXPECT_FALSE(run(*bare, "Export preset"));
    EXPECT_TRUE(selections().empty());
}

TEST_F(PresetTraderTest, ACopiedComponentTradesForItselfWithATraderOfItsOwn)
{
    target->edit("cutoff", 440.);
    storeAs("Lead");
    auto copy = SharedPtr<PresetComponent>::adopt(static_cast<PresetComponent*>(presets->clone()));
    // Counting catches both mistakes a copy can make: 0 means it has no trader, 2 that it has a
    // copied one beside its own.
    int32 traders = 0;
    for (int32 i = 0; i < copy->countChildren(); ++i)
        if (copy->getChild(i)->getName() == String(PresetTrader::kComponentName))
            ++traders;
    EXPECT_EQ(traders, 1);

    // Gives the original a different current preset, so a load that went to the original instead
    // of the copy would change its name back to Lead.
    storeAs("Other");
    QueueHeadlessFileSelection(presetFile("Lead").string().c_str());
    EXPECT_TRUE(run(*copy, "Load Preset File"));
    EXPECT_EQ(copy->getPresetName(), "Lead");
    EXPECT_EQ(presetName(), "Other");
}

} // namespace
