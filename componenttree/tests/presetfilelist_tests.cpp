// The preset file list over a folder of preset files: filling, titles, the row menu and the
// delete that runs a file task list.
#include "componenttree/presets/presetfilelist.h"
#include "componenttree/tests/remotefilesupport.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/module/presets/presetfilehandler.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RemoteFileTest;
using namespace Vantorin::QX;
using Zyk::ItemIndex;
using Zyk::SharedPtr;
using Zyk::String;

namespace
{

// A preset kept in a file: its name is the file's first line (none for an empty file).
class FilePreset : public Zyk::Preset
{
public:
    explicit FilePreset(const Zyk::IUrl& file) : file(file)
    {
        String native;
        file.getNativePath(native);
        std::string text = readFile(Zyk::MutableCString(native, Zyk::kEncodingUTF8).str());
        setName(String::fromUTF8(text.substr(0, text.find('\n')).c_str()));
    }
    bool getUrl(Zyk::Url& url) const override
    {
        url.assign(file);
        return !file.isEmpty();
    }

private:
    Zyk::Url file;
};

class FolderHandler : public Zyk::RefCounted<Zyk::IPresetFileHandler>
{
public:
    explicit FolderHandler(const fs::path& folder) : folder(localUrl(folder, Zyk::IUrl::kFolder)) {}

    Zyk::int32 getFlags() override { return kCanImport | kCanExport; }
    bool canHandle(Zyk::IUnknown*) override { return false; }
    bool getWriteLocation(Zyk::Url& url, Zyk::IAttributes*) override
    {
        return getReadLocation(url, nullptr, 0);
    }
    bool getReadLocation(Zyk::Url& url, Zyk::IAttributes*, Zyk::int32 index) override
    {
        if (index != 0)
            return false;
        url.assign(folder);
        return true;
    }
    bool getSubFolder(String&, Zyk::IAttributes*) override { return false; }
    const Zyk::FileType& getFileType() override { return fileType; }
    Zyk::IPreset* openPreset(const Zyk::IUrl& url, Zyk::IUnknown*) override { return new FilePreset(url); }
    Zyk::IPreset* createPreset(const Zyk::IUrl&, Zyk::IAttributes*) override { return nullptr; }

private:
    Zyk::Url folder;
    Zyk::FileType fileType{"Preset", "preset", "application/x-vantorin-preset"};
};

struct MenuEntry
{
    std::string category, name;
    bool operator==(const MenuEntry&) const = default;
};

class MenuRecorder : public Zyk::RefCounted<Zyk::IContextMenu>
{
public:
    std::vector<MenuEntry> entries;
    const char* getContextId() const override { return ""; }
    void setContextId(const char*) override {}
    Zyk::tresult addCommandItem(const Zyk::uchar16*, const char* category, const char* name,
                                Zyk::ICommandHandler*) override
    {
        entries.push_back({category, name});
        return Zyk::kResultOk;
    }
    void addSeparator() override {}
    Zyk::IContextMenu* addSubMenu(const Zyk::uchar16*) override { return nullptr; }
};

class ChangeCounter : public Zyk::RefCounted<Zyk::IObserver>
{
public:
    int changes = 0;
    void notify(Zyk::ISubject*, Zyk::IMessage& message) override
    {
        if (message.getID() == "changed")
            changes++;
    }
};

class PresetFolder : public ::testing::Test
{
protected:
    fs::path folder = testFolder("presets") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SharedPtr<PresetFileList> list = Zyk::makeShared<PresetFileList>();
    SharedPtr<ChangeCounter> counter = Zyk::makeShared<ChangeCounter>();

    void SetUp() override
    {
        fs::remove_all(folder);
        writeFile(folder / "Warm Vocal.preset", "");
        writeFile(folder / "b.preset", "Bright\n");
        writeFile(folder / "c.PRESET", "Crunch");
        writeFile(folder / "notes.txt", "not a preset");
        list->addObserver(counter.get());
    }
    void TearDown() override { list->removeObserver(counter.get()); }
    void useFolder() { list->setFileHandler(Zyk::makeShared<FolderHandler>(folder).get()); }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (Zyk::int32 i = 0; i < list->countItems(); i++)
            result.push_back(Zyk::MutableCString(list->getItemAt(i)->getTitle(), Zyk::kEncodingUTF8).str());
        return result;
    }
};

} // namespace

TEST_F(PresetFolder, FillsFromThePresetFilesOfTheFolderTitledByNameOrFileName)
{
    list->rebuild();
    EXPECT_EQ(list->countItems(), 0) << "no handler, no rows";
    EXPECT_EQ(counter->changes, 1) << "changed all the same";

    useFolder();
    list->rebuild();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Warm Vocal", "Bright", "Crunch"}));
    EXPECT_EQ(counter->changes, 2);
    Zyk::UnknownPtr<Zyk::IPreset> preset(
        SharedPtr<Zyk::IUnknown>::adopt(list->getItemObject(ItemIndex::fromRow(1))).get());
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->getName(), String("Bright"));
}

TEST_F(PresetFolder, DeletingARowDeletesItsFileAndRebuilds)
{
    useFolder();
    list->rebuild();
    EXPECT_TRUE(list->removeItems(ItemIndex::fromRow(1), nullptr));
    EXPECT_FALSE(fs::exists(folder / "b.preset"));
    EXPECT_TRUE(fs::exists(folder / "Warm Vocal.preset"));
    EXPECT_TRUE(fs::exists(folder / "c.PRESET"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Warm Vocal", "Crunch"}));

    // A row whose preset has no file: nothing to delete, the list stays as it is.
    list->addItem(Zyk::makeShared<PresetItem>(Zyk::makeShared<Zyk::Preset>().get()).get());
    int changes = counter->changes;
    EXPECT_TRUE(list->removeItems(ItemIndex::fromRow(2), nullptr));
    EXPECT_EQ(list->countItems(), 3);
    EXPECT_EQ(counter->changes, changes) << "no rebuild";
}

TEST_F(PresetFolder, RenameActsOnTheFileOfTheRowItNames)
{
    useFolder();
    list->rebuild();
    EXPECT_FALSE(list->interpretCommand("Preset", "Rename Preset", false, ItemIndex::fromRow(2)))
        << "the owner renames";
    Zyk::Url url;
    ASSERT_TRUE(list->getPresetAt(ItemIndex::fromRow(2))->getUrl(url));
    EXPECT_EQ(Zyk::GetFileSystem().renameFile(Zyk::NativeUrl(url), "d.preset", 0), Zyk::kResultOk);
    list->rebuild();
    EXPECT_TRUE(fs::exists(folder / "d.preset"));
    EXPECT_TRUE(fs::exists(folder / "b.preset"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Warm Vocal", "Bright", "Crunch"}));
    Zyk::Url renamed;
    ASSERT_TRUE(list->getPresetAt(ItemIndex::fromRow(2))->getUrl(renamed));
    String name;
    renamed.getName(name, true);
    EXPECT_EQ(name, String("d.preset"));
}

TEST_F(PresetFolder, TheRowMenuOffersShowRenameAndDeleteInThisOrder)
{
    useFolder();
    list->rebuild();
    auto presetCommands = Zyk::makeShared<MenuRecorder>();
    EXPECT_TRUE(list->appendPresetCommands(*presetCommands, ItemIndex::fromRow(0)));
    EXPECT_EQ(presetCommands->entries,
              (std::vector<MenuEntry>{{"Preset", "Rename Preset"}, {"Edit", "Delete"}}));

    auto itemMenu = Zyk::makeShared<MenuRecorder>();
    EXPECT_TRUE(list->appendItemMenu(*itemMenu, ItemIndex::fromRow(0)));
    EXPECT_EQ(itemMenu->entries,
              (std::vector<MenuEntry>{
                  {"File", "Show in Explorer/Finder"}, {"Preset", "Rename Preset"}, {"Edit", "Delete"}}));

    auto empty = Zyk::makeShared<MenuRecorder>();
    EXPECT_FALSE(list->appendItemMenu(*empty, ItemIndex::fromRow(7)));
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_TRUE(list->interpretCommand("File", "Show in Explorer/Finder", true, ItemIndex::fromRow(0)));
    EXPECT_FALSE(list->interpretCommand("File", "Show in Explorer/Finder", true, ItemIndex::fromRow(7)));
}
