// The preset list parameter: its entries are the manager's presets in name order after
// "No Preset", its menu nests sub-folders level by level, and it selects by relative path.
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/memorypreset.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "framework/module/presets/presetparam.h"
#include "framework/module/tests/fakepresetmanager.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Zyk;
using namespace PresetTest;

namespace
{

// A menu that writes down what it was given, one line per item, sub-menus indented; it keeps
// the items' handler and names so that a test can run one.
class RecordingMenu final : public RefCounted<IContextMenu>
{
public:
    // The recorder keeps a reference to the caller's vector, so that vector must outlive it and
    // its sub-menus. They all append to the same vector, which therefore holds the whole tree in
    // the order in which the items were added.
    explicit RecordingMenu(std::vector<std::string>& lines, std::string indent = std::string())
        : lines(lines), indent(std::move(indent))
    {
    }

    // Each item added replaces this, so it ends as the handler of the last item added directly to
    // this menu. Items of a sub-menu set the handler of that sub-menu's own recorder instead.
    SharedPtr<ICommandHandler> handler;
    std::vector<std::string> names;

    const char* getContextId() const override { return ""; }
    void setContextId(const char*) override {}
    // The category is checked here, for each item as it arrives, so building any menu through the
    // recorder also checks that its items carry the category the handler expects.
    tresult addCommandItem(const uchar16* title, const char* category, const char*,
                           ICommandHandler* itemHandler) override
    {
        lines.push_back(indent + String(title).toUtf8());
        EXPECT_STREQ(category, PresetParam::kMenuCategory);
        handler = SharedPtr<ICommandHandler>(itemHandler);
        return kResultOk;
    }
    void addSeparator() override { lines.push_back(indent + "-"); }
    // The caller gets a plain pointer and the recorder keeps ownership, so a sub-menu lives as
    // long as its parent. Each level adds two spaces: an item two folders deep is written with an
    // indent of four.
    IContextMenu* addSubMenu(const uchar16* title) override
    {
        lines.push_back(indent + String(title).toUtf8() + " >");
        subMenus.push_back(makeShared<RecordingMenu>(lines, indent + "  "));
        return subMenus.back().get();
    }

private:
    std::vector<std::string>& lines;
    std::string indent;
    std::vector<SharedPtr<RecordingMenu>> subMenus;
};

class PresetParamTest : public ::testing::Test
{
protected:
    // Declared before the parameter and so released after it, since members are destroyed in
    // reverse order; SetUp hands the parameter a plain pointer to this manager.
    SharedPtr<FakePresetManager> manager = makeShared<FakePresetManager>();
    SharedPtr<PresetParam> param = makeShared<PresetParam>(CString("preset"));
    // No attribute is ever put into this list. Passing it at all is what makes a query, in
    // contrast to the null pointer that takes the query away.
    SharedPtr<Attributes> query = makeShared<Attributes>();

    void SetUp() override { param->setPresetManager(manager.get()); }

    // Has the parameter format each index as if it were its value, which gives the texts in list
    // order without selecting anything through a setter.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> texts;
        for (int32 index = 0; index < param->countEntries(); ++index)
        {
            String text;
            param->toString(text, Variant(int64(index)));
            texts.push_back(text.toUtf8());
        }
        return texts;
    }

    // Builds the menu again on each call, so that two calls around a change of the folder setting
    // can be compared.
    std::vector<std::string> menu()
    {
        std::vector<std::string> lines;
        auto recording = makeShared<RecordingMenu>(lines);
        param->buildMenu(*recording);
        return lines;
    }

    // Goes through the message interface instead of a C++ method, and fails the test if the
    // parameter does not accept the method. The method's result is dropped.
    void call(const char* method, const Variant& argument)
    {
        Message message(method, argument);
        Variant result;
        EXPECT_TRUE(param->invokeMethod(result, message));
    }

    // Tests call this after adding their presets, so that the list is filled from what the manager
    // holds at that point.
    void setQuery()
    {
        Variant argument;
        argument.setObject(static_cast<IAttributes*>(query.get()));
        call("setMetaInfo", argument);
    }

    // The selected value is an object and has to be a PresetReference to have a path. For anything
    // else the path stays unset, so the caller's comparison fails instead of a null pointer being
    // used.
    String selectedPath() const
    {
        Variant selected;
        param->getSelectedValue(selected);
        auto* reference = dynamic_cast<PresetReference*>(unknown_cast<Object>(selected.getObject()));
        Variant path;
        if (reference)
            reference->getProperty(path, CString("relativePath"));
        String text;
        path.toString(text);
        return text;
    }
};

} // namespace

TEST_F(PresetParamTest, ListsPresetsByNameAfterNoPresetAndOnlyNoPresetWithoutMatches)
{
    EXPECT_EQ(param->getMenuKind(), std::string("TreeMenu"));
    setQuery();
    EXPECT_EQ(entries(), (std::vector<std::string>{"No Preset"}));
    EXPECT_EQ(menu(), (std::vector<std::string>{"No Preset"}));

    // Added in the opposite order to the one expected, so the entries can come out right only by
    // being sorted.
    manager->add("beta");
    manager->add("Alpha");
    setQuery();
    EXPECT_EQ(entries(), (std::vector<std::string>{"No Preset", "Alpha", "beta"}));

    // Without a query the list holds nothing but "No Preset", and without that flag nothing.
    param->setMetaInfo(nullptr);
    EXPECT_EQ(entries(), (std::vector<std::string>{"No Preset"}));
    // Clearing the flags removes kNoPresetEntry as well; the explicit rebuild then applies the new
    // flags to the list.
    param->setFlags(0);
    param->rebuild();
    EXPECT_TRUE(entries().empty());
}

namespace
{

class FakeClock final : public Uncounted<ITickSource>
{
public:
    // Time stands still until a test moves this value, so timers become due exactly when the test
    // wants them to.
    uint64 now = 100000;
    uint64 getTicks() override { return now; }
};

} // namespace

TEST_F(PresetParamTest, ADeferredRebuildWaitsForTheNextTickAndRunsOnceForEveryChangeBeforeIt)
{
    FakeClock clock;
    // The main loop is shared by the whole program and now points at a local object, so the tick
    // source must be reset before this test returns.
    GetMainLoop().setTickSource(&clock);
    // setFlags replaces the whole set, so kNoPresetEntry has to be named again next to the
    // deferral flag.
    param->setFlags(PresetParam::kNoPresetEntry | PresetParam::kDeferredRebuild);
    manager->add("beta", "Vocals");
    setQuery();
    call("shouldShowFolders", Variant(int32(1)));
    // Even "No Preset" is absent here, because the list gets its entries from the rebuild that is
    // still pending.
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(param->isRebuildPending());

    // One timer period makes the rebuild due without real waiting, and a single pump then shows
    // both earlier changes: the query in the entries and the folders in the menu.
    clock.now += uint64(GetGUI().getTimerPeriod());
    GetMainLoop().pump(0);
    EXPECT_FALSE(param->isRebuildPending());
    EXPECT_EQ(entries(), (std::vector<std::string>{"No Preset", "beta"}));
    EXPECT_EQ(menu(), (std::vector<std::string>{"No Preset", "Vocals >", "  beta"}));
    GetMainLoop().setTickSource(nullptr);
}

TEST_F(PresetParamTest, MenuNestsEverySubFolderLevelBeforeThePresetsOfThatLevel)
{
    manager->add("Zed");
    // "a/b", "A/c", "/a" and "a/b/x" all meet in one top folder: folder names match without regard
    // to case, and a leading slash does not count.
    manager->add("Soft", "a/b");
    manager->add("Hard", "A/c");
    manager->add("Mid", "/a");
    manager->add("Deep", "a/b/x");
    setQuery();

    // Without folders, one flat item per entry.
    EXPECT_EQ(menu(), (std::vector<std::string>{"No Preset", "Deep", "Hard", "Mid", "Soft", "Zed"}));

    call("shouldShowFolders", Variant(int64(1)));
    // Within "a" the sub-folders "b" and "c" come before its own preset "Mid", and within "b" the
    // folder "x" comes before "Soft". "Zed" has no folder and follows the whole tree, while "No
    // Preset" stays ahead of it.
    EXPECT_EQ(menu(), (std::vector<std::string>{"No Preset", "a >", "  b >", "    x >", "      Deep",
                                                "    Soft", "  c >", "    Hard", "  Mid", "Zed"}));

    // A floating-point argument counts by its integer part: 0.5 switches the folders off.
    call("shouldShowFolders", Variant(0.5));
    // Six flat items are "No Preset" and the five presets; with folders on, the same presets gave
    // ten lines.
    EXPECT_EQ(menu().size(), 6u);
}

TEST_F(PresetParamTest, MenuItemsAndRelativePathsSelectTheirPreset)
{
    // Two presets share the name "Soft", so the name alone cannot tell them apart. The leading
    // slash is missing from the path read back, "Vocals/Female/Soft".
    manager->add("Soft", "/Vocals/Female");
    manager->add("Soft", "Vocals");
    manager->add("Loud");
    setQuery();
    call("shouldShowFolders", Variant(int64(1)));

    // Each relative path, typed in any case, selects its own preset; a path that names none
    // leaves the selection as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"vocals/female/SOFT", "Vocals/Female/Soft"},
        {"Vocals/Soft", "Vocals/Soft"},
        {"Loud", "Loud"},
        {"Female/Soft", "Loud"},
        {"Vocals/Loud", "Loud"},
    };
    // The rows depend on their order, since they all work on the same parameter: the last two
    // expect "Loud" because the third row selected it. "Female/Soft" fails because a path has to
    // start at the top folder.
    for (const auto& [path, expected] : cases)
    {
        call("selectRelativePath", Variant::held(String::fromUTF8(path)));
        EXPECT_EQ(selectedPath().toUtf8(), expected) << path;
    }

    // Running the menu's item of an entry selects that entry.
    std::vector<std::string> lines;
    // Built by hand and not through menu(), which throws its recorder away and with it the handler
    // needed below.
    auto recording = makeShared<RecordingMenu>(lines);
    param->buildMenu(*recording);
    ASSERT_TRUE(recording->handler);
    CommandMsg select;
    select.category = CString(PresetParam::kMenuCategory);
    // An item's command name is the index of its entry in decimal. "Loud" is still selected at
    // this point, at index 1, so reading 0 afterwards proves that the command changed the
    // selection.
    select.name = CString("0");
    EXPECT_TRUE(recording->handler->interpretCommand(select));
    Variant selected;
    param->getValue(selected);
    EXPECT_EQ(selected.asInt(), 0);
    // The list has four entries, "No Preset" and three presets, so 99 lies outside it and the
    // handler must refuse the command.
    select.name = CString("99");
    EXPECT_FALSE(recording->handler->interpretCommand(select));
}

TEST(PresetReferenceTest, RelativePathIsFolderAndNameAndReferencesCompareWithoutCase)
{
    Attributes meta;
    PresetMetaAttributes(meta).setTitle(String("Soft"));
    auto plain = makeShared<MemoryPreset>(static_cast<IAttributes*>(&meta));
    // The same list is changed after the first preset was made from it. That preset's path is
    // still expected to be plain "Soft", so a later change to the list must not reach it.
    PresetMetaAttributes(meta).setSubFolder(String("Vocals"));
    auto inFolder = makeShared<MemoryPreset>(static_cast<IAttributes*>(&meta));

    auto plainReference = makeShared<PresetReference>(plain.get());
    auto folderReference = makeShared<PresetReference>(inFolder.get());
    Variant path;
    ASSERT_TRUE(plainReference->getProperty(path, CString("relativePath")));
    EXPECT_EQ(path.asString().toUtf8(), "Soft");
    ASSERT_TRUE(folderReference->getProperty(path, CString("relativePath")));
    EXPECT_EQ(path.asString().toUtf8(), "Vocals/Soft");
    // The preset's own properties pass through.
    ASSERT_TRUE(folderReference->getProperty(path, CString("presetName")));
    EXPECT_EQ(path.asString().toUtf8(), "Soft");

    // Asking the reference for IPreset leads to the very preset it wraps, so code that knows only
    // presets can be given a reference.
    UnknownPtr<IPreset> asPreset{static_cast<IObject*>(folderReference.get())};
    EXPECT_EQ(asPreset.get(), static_cast<IPreset*>(inFolder.get()));
    Attributes lower;
    PresetMetaAttributes(lower).setTitle(String("SOFT"));
    auto upper = makeShared<MemoryPreset>(static_cast<IAttributes*>(&lower));
    // Two separate preset objects lie behind these references, so equality cannot rest on the
    // object's address; "Soft" and "SOFT" count as the same.
    EXPECT_TRUE(plainReference->equals(*makeShared<PresetReference>(upper.get())));
}
