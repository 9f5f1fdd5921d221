// The panel's preset lists: the slot names a preset gets on the mixer, the delete icon's clicks,
// and the on-mixer list against the C32 demo with a C32 panel connected to it: listing,
// storing and loading a scene, uploading, reordering and deleting slot files.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/icondeletehandler.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresetrenamer.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/asyncoperation.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace QX = Vantorin::QX;
namespace fs = std::filesystem;

namespace
{

// Turns the framework's string into one that the test macros can compare and print.
std::string text(const String& value)
{
    return value.toUtf8();
}

// The slot number is what stands before the first dot of the old file. For "05._ Empty Location
// _", "Lead Vox", "Vocal" and "channel", the "05" is kept, the rest of the old name goes, and the
// parts are joined with dots to "05.Lead Vox.Vocal.channel".
TEST(PresetSlotNames, APresetTakesTheSlotOfTheFileItReplacesAndKeepsItsNameAndExtension)
{
    struct Case
    {
        const char* slotFile; // without extension
        const char* name;
        // An empty category adds neither a part nor a second dot: "12.Hall.geq".
        const char* category;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        // A local scene dropped onto an on-mixer slot.
        {"07.Old", "My Mix", "", "scene", "07.My Mix.scene"},
        // A rack's channel preset stored with its category.
        {"05._ Empty Location _", "Lead Vox", "Vocal", "channel", "05.Lead Vox.Vocal.channel"},
        {"12.* Empty Location *", "Hall", "", "geq", "12.Hall.geq"},
        {"03", "Plain", "", "fx", "03.Plain.fx"},
    };
    for (const Case& c : cases)
    {
        // Names the case in the failure message, since all cases share one assertion.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(
            text(slotFileName(String(c.slotFile), String(c.name), String(c.category), String(c.extension))),
            c.expected);
    }
    Url slot;
    // In such an address the host is the mixer's id and the path is the preset folder with the
    // slot file.
    slot.setUrl(String("qxnet://9/presets/scene/07.Old.scene"), IUrl::kFile);
    // Only the last part of the path is exchanged: the folder comes from the old slot, the host
    // from the id 9, and the file name is the new one.
    const Url destination = slotFileLocation(slot, 9, String("07.My Mix.scene"));
    EXPECT_EQ(text(destination.getProtocol()), "qxnet");
    EXPECT_EQ(text(destination.getHostName()), "9");
    EXPECT_EQ(text(destination.getPath()), "presets/scene/07.My Mix.scene");
}

// A list whose delete only counts.
class CountingList : public ListViewModel
{
public:
    int32 deletes = 0;
    // Reports success but leaves the rows in place, so "Outro" is still there for the second
    // handler and the counter shows how often a delete got through.
    bool removeItems(const ItemIndex&, IItemView*) override
    {
        ++deletes;
        return true;
    }
};

// The handler is driven directly, without a view: it is told where the cells and the icon are,
// then gets clicks as row and point. It counts clicks on the icon of one row and deletes through
// the list's removeItems.
TEST(IconDeleteHandler, OnlyTheThirdClickOnTheIconOfOneRowDeletesAndOnlyWhenConfirmed)
{
    auto list = makeShared<CountingList>();
    list->addItem(makeShared<ListViewItem>(String("Intro")).get());
    list->addItem(makeShared<ListViewItem>(String("Outro")).get());
    const Rect cell0{0, 0, 200, 20};
    const Rect cell1{0, 20, 200, 40};
    // The icon's rectangle is relative to the cell. Point (185, 30) in the second cell, whose top
    // is 20, is (185, 10) inside it, within 180 to 195 and 5 to 15.
    const Point icon0{185, 10};
    const Point icon1{185, 30};

    IconDeleteHandler local(*list, false);
    // The clicks come in the coordinates of these cells, so the handler needs each cell's place to
    // find the icon in it.
    local.noteCell(0, cell0);
    local.noteCell(1, cell1);
    // Without an icon nothing is ever deleted.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(local.onClick(0, icon0));
    local.setIconRect(Rect{180, 5, 195, 15});
    EXPECT_FALSE(local.onClick(1, icon1)); // focuses the row
    EXPECT_FALSE(local.onClick(1, icon1));
    // Row 1 has had two clicks when the focus moves. The count does not carry over: the next two
    // clicks on row 0 delete nothing.
    local.focusChanged(0);
    EXPECT_FALSE(local.onClick(0, icon0));
    EXPECT_FALSE(local.onClick(0, icon0));
    // A click beside the icon deletes nothing and does not break the run: two icon clicks came
    // before it, and the next one on the icon deletes.
    EXPECT_FALSE(local.onClick(0, Point{50, 10})) << "beside the icon";
    EXPECT_EQ(list->deletes, 0);
    EXPECT_TRUE(local.onClick(0, icon0));
    EXPECT_EQ(list->deletes, 1);

    // The on-mixer list asks first; only a yes deletes.
    TestHelpers::Script script(GetAlertService());
    IconDeleteHandler remote(*list, true);
    remote.setIconRect(Rect{180, 5, 195, 15});
    remote.noteCell(1, cell1);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(remote.onClick(1, icon1));
    EXPECT_FALSE(remote.onClick(1, icon1)) << "declined";
    script->queueAnswer(IAlertService::kAnswerConfirm);
    // After a no, a single further click asks again; the three clicks need not be repeated. The
    // counter goes from 1 to 2.
    EXPECT_TRUE(remote.onClick(1, icon1));
    EXPECT_EQ(list->deletes, 2);
    // The declined question is recorded as well as the confirmed one, both with the title of row
    // 1.
    EXPECT_EQ(script.requests(),
              (std::vector<TestHelpers::Request>{{IAlertService::kQuestion, "Delete \"Outro\"?"},
                                                 {IAlertService::kQuestion, "Delete \"Outro\"?"}}));
}

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// Reads in binary so that the bytes are compared as stored. A file that cannot be opened gives an
// empty string, and the comparison then fails with a readable message.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The list sends its requests through the panel's connection and the demo answers from real
// folders on disk. Nothing is answered until served runs, so each test starts an action, waits
// with served for its effect, and then looks at the rows or the files.
class RemotePresetListTest : public DemoTest
{
protected:
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;
    SharedPtr<RemotePresetList> list;
    // The process id keeps test processes running side by side out of each other's folder.
    fs::path local = fs::temp_directory_path() / ("kvpanel-lists-" + std::to_string(::getpid()));

    void SetUp() override
    {
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_NO_FATAL_FAILURE(switchOn(*panel, *demo));
        settle();
        list = makeShared<RemotePresetList>();
        list->setMixer(panel.get());
        fs::create_directories(local);
    }
    void TearDown() override
    {
        // The list has been given the panel as its mixer, so it goes before the connection and the
        // panel do.
        list.reset();
        switchOff(panel.get(), demo.get());
        panel.reset();
        demo.reset();
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not stop the base class's teardown.
        std::error_code ignored;
        fs::remove_all(local, ignored);
        DemoTest::TearDown();
    }

    // reload only starts the request; the rows are complete once isLoading turns false. The result
    // is false when that does not happen in time.
    bool reloaded()
    {
        list->reload();
        return served([&] { return !list->isLoading(); });
    }
    // Null when the row holds no preset of this class. The helpers and tests dereference it, so
    // they ask only for rows they know to be filled.
    KVPreset* presetAt(int32 row)
    {
        return unknown_cast<KVPreset>(list->getPresetAt(ItemIndex::fromRow(row)));
    }
    // The text shown before the title, such as "S01 ", kept as an attribute of the row and not as
    // part of its title.
    std::string prefaceAt(int32 row)
    {
        return text(
            list->getItemAt(row)->getDetails().getString(CString(RemotePresetList::kPrefaceAttribute)));
    }
    // The name with its extension, as the file is called on the mixer: "01.* Empty Location
    // *.scene".
    std::string fileAt(int32 row)
    {
        String name;
        presetAt(row)->getLocation().getName(name, true);
        return text(name);
    }
};

} // namespace

// The reply is written by hand and given straight to showListing, so the parsing is tested without
// any traffic. The folder "Live" comes first but gets neither a row nor a number: the two files
// are rows 0 and 1 with S01 and S02.
TEST_F(RemotePresetListTest, AReplyOfAFolderAndTwoFilesGivesTwoSlotsNumberedWithoutTheFolder)
{
    // The folder has to be set first, as it becomes part of each preset's path,
    // "presets/scene/...".
    list->setFolder(String("scene"));
    const std::string json = R"({"files":[{"name":"Live","title":"Live","size":0,"dir":1},)"
                             R"({"name":"01.Intro.scene","title":"Intro","size":12,"dir":0},)"
                             R"({"name":"02.Outro.scene","title":"Outro","size":12,"dir":0}]})";
    auto reply = makeShared<MemoryStream>();
    reply->write(json.data(), int32(json.size()));
    // Writing has left the position at the end; without going back the list would find nothing to
    // read.
    reply->seek(0, IStream::kSeekSet);
    list->showListing(*reply);
    ASSERT_EQ(list->countItems(), 2);
    EXPECT_EQ(prefaceAt(0), "S01 ");
    EXPECT_EQ(prefaceAt(1), "S02 ");
    EXPECT_EQ(text(list->getItemAt(0)->getTitle()), "Intro");
    EXPECT_EQ(text(list->getItemAt(1)->getTitle()), "Outro");
    EXPECT_EQ(text(presetAt(1)->getPreface()), "S02 ");
    EXPECT_EQ(text(presetAt(1)->getLocation().getPath()), "presets/scene/02.Outro.scene");

    // The category follows the slot; the scene last loaded is active.
    list->setCategory(String("Vocal"));
    // The active name is folder and file together. The same reply is then rewound and shown again,
    // so the rows are built with the category and the active name in place.
    list->setActiveName(String("scene/02.Outro.scene"));
    reply->seek(0, IStream::kSeekSet);
    list->showListing(*reply);
    ASSERT_EQ(list->countItems(), 2);
    EXPECT_EQ(prefaceAt(0), "S01 Vocal");
    EXPECT_FALSE(LocalPresetList::isActive(*list->getItemAt(0)));
    EXPECT_TRUE(LocalPresetList::isActive(*list->getItemAt(1)));

    // Without a connected mixer a reload only empties the list.
    auto unconnected = makeShared<RemotePresetList>();
    unconnected->setFolder(String("scene"));
    unconnected->reload();
    EXPECT_FALSE(unconnected->isLoading());
    EXPECT_EQ(unconnected->countItems(), 0);
}

// The scene is stored while the fader is at its first position, the fader is moved, and the scene
// is loaded again. Each step waits for the demo before the next one starts.
TEST_F(RemotePresetListTest, ASceneStoredInSlot1BringsTheFaderBackWhenLoadedAndShowsInTheList)
{
    list->setFolder(String("scene"));
    list->reload();
    // Checked before anything is served: while the reply is outstanding, one row stands in for the
    // listing.
    ASSERT_EQ(list->countItems(), 1) << "the placeholder";
    EXPECT_EQ(text(list->getItemAt(0)->getTitle()), "Loading presets...");
    ASSERT_TRUE(served([&] { return !list->isLoading(); }));
    // Empty slots are files too, so the whole row of slots is listed and not just the used ones.
    ASSERT_EQ(list->countItems(), 16);
    EXPECT_EQ(prefaceAt(0), "S01 ");
    EXPECT_EQ(fileAt(0), "01.* Empty Location *.scene");

    IParameter* fader = parameterAt(*panel, "line/ch1/volume");
    IParameter* faderOnDemo = parameterAt(*demo, "line/ch1/volume");
    ASSERT_TRUE(fader && faderOnDemo);
    const double stored = numberOf(*fader);

    String slot;
    // Without the extension this is "01.* Empty Location *", from which slotFileName keeps "01"
    // and makes "01.Show.scene".
    presetAt(0)->getLocation().getName(slot, false);
    auto scene =
        makeShared<KVPreset>(getPresetType(KVPresetType::kScene),
                             slotFileLocation(presetAt(0)->getLocation(), demo->getServerId(),
                                              slotFileName(slot, String("Show"), String(), String("scene"))));
    ASSERT_TRUE(scene->store(static_cast<IObject*>(panel.get())));
    // store returns before the file exists. The fader must not move until it does, or the scene
    // could hold the moved position.
    ASSERT_TRUE(served([&] { return fs::exists(presetFolderOnDemo(*demo, "scene") / "01.Show.scene"); }));

    fader->beginEdit();
    fader->setValue(Variant(stored + 0.3), true);
    fader->endEdit();
    // Compares the demo with what the panel's fader really took, which need not be exactly the
    // value asked for.
    ASSERT_TRUE(served([&] { return std::fabs(numberOf(*faderOnDemo) - numberOf(*fader)) < 1e-6; }));
    // If the fader had stopped at the end of its range the move could be tiny, and the position
    // coming back would then prove nothing.
    ASSERT_GT(std::fabs(numberOf(*fader) - stored), 0.1);

    ASSERT_TRUE(scene->restore(static_cast<IObject*>(panel.get())));
    EXPECT_TRUE(served([&] { return std::fabs(numberOf(*fader) - stored) < 1e-6; }));

    // The row focused before a reload is focused again after it.
    auto view = makeShared<FocusView>();
    list->viewAttached(view.get());
    // The list remembers the focused row when the reload starts. Setting the focus to -1
    // afterwards plays a view that lost it, so a 5 at the end can come only from the list.
    view->focus = 5;
    list->reload();
    view->focus = -1;
    ASSERT_TRUE(served([&] { return !list->isLoading(); }));
    ASSERT_EQ(list->countItems(), 16);
    EXPECT_EQ(fileAt(0), "01.Show.scene");
    EXPECT_EQ(prefaceAt(0), "S01 ");
    EXPECT_EQ(view->focus, 5);
    EXPECT_EQ(view->selections, 1);
    // Another folder has other rows, so the selection is cleared instead of being carried over.
    list->setFolder(String("geq"));
    EXPECT_EQ(view->clearedSelections, 1);
    // The list outlives this local view, so it has to be detached before the view goes.
    list->viewDetached(view.get());
}

// Row 6 is slot 7 and row 0 is slot 1. One list goes through an upload, a move and a delete in
// turn, and each step depends on the folder the one before it left behind.
TEST_F(RemotePresetListTest, ALocalSceneDroppedOnSlot7IsUploadedThereAndSlotsMoveAndGoOnTheMixer)
{
    list->setFolder(String("scene"));
    ASSERT_TRUE(reloaded());
    ASSERT_EQ(list->countItems(), 16);

    // An on-mixer preset dropped onto itself does nothing.
    EXPECT_FALSE(list->dropPreset(*presetAt(6), ItemIndex::fromRow(6)));

    // The local name has no slot number; "07" comes from the row it is dropped on.
    const fs::path file = local / "My Mix.scene";
    std::ofstream(file) << R"({"preset_name":"My Mix"})";
    Url location;
    location.setNativePath(String::fromUTF8(file.c_str()), IUrl::kFile);
    auto mix = makeShared<KVPreset>(getPresetType(KVPresetType::kScene), location);
    // Returns as soon as the upload has started; its progress is read from getUpload.
    ASSERT_TRUE(list->dropPreset(*mix, ItemIndex::fromRow(6)));
    ASSERT_NE(list->getUpload(), nullptr);
    // Waits for any state from kCompleted upwards, so an upload that ends in another final state
    // is reported by the next check at once and not as a timeout.
    ASSERT_TRUE(served([&] { return list->getUpload()->getState() >= IAsyncInfo::kCompleted; }));
    EXPECT_EQ(list->getUpload()->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(readFile(presetFolderOnDemo(*demo, "scene") / "07.My Mix.scene"),
              R"({"preset_name":"My Mix"})");
    // The upload ended whole: the list shows the slot anew, its empty file gone on the mixer.
    ASSERT_TRUE(served([&] { return !list->isLoading(); }));
    // Still 16: the uploaded file took the place of the slot's empty file and did not become a
    // seventeenth row.
    ASSERT_EQ(list->countItems(), 16);
    EXPECT_EQ(list->getItemAt(6)->getTitle().toUtf8(), "07.My Mix");
    EXPECT_FALSE(fs::exists(presetFolderOnDemo(*demo, "scene") / "07.* Empty Location *.scene"));

    // Slot 1 moved onto slot 3: the mixer swaps them.
    ASSERT_TRUE(list->dropPreset(*presetAt(0), ItemIndex::fromRow(2)));
    ASSERT_TRUE(served(
        [&]
        {
            return fs::exists(presetFolderOnDemo(*demo, "scene") / "03.* Empty Location *.scene") &&
                   fs::exists(presetFolderOnDemo(*demo, "scene") / "01.* Empty Location *.scene");
        }));

    // A deleted row goes on the mixer; the list shows it with the next reload.
    ASSERT_TRUE(reloaded());
    // The row is looked up by file name after the reload; -1 stays if the file is not listed, and
    // the assertion below stops the test then.
    int32 uploaded = -1;
    for (int32 row = 0; row < list->countItems(); ++row)
        if (fileAt(row) == "07.My Mix.scene")
            uploaded = row;
    ASSERT_GE(uploaded, 0);
    const int32 before = list->countItems();
    // Called directly, without the delete icon, so no question is asked. It returns before the
    // file is gone on the mixer.
    EXPECT_TRUE(list->removeItems(ItemIndex::fromRow(uploaded), nullptr));
    ASSERT_TRUE(served([&] { return !fs::exists(presetFolderOnDemo(*demo, "scene") / "07.My Mix.scene"); }));
    EXPECT_EQ(list->countItems(), before);
    ASSERT_TRUE(reloaded());
    // The deleted file leaves no empty slot behind, so the list is one row shorter.
    EXPECT_EQ(list->countItems(), before - 1);
}

// The renamer works on the preset of row 1, slot 2, and checks names against the list it is given,
// so the list must have been loaded first.
TEST_F(RemotePresetListTest, ARenameOnTheMixerRefusesTakenNamesAndNamesThatLeaveTheFolder)
{
    list->setFolder(String("scene"));
    ASSERT_TRUE(reloaded());
    ASSERT_EQ(list->countItems(), 16);
    RemotePresetRenamer renamer(*presetAt(1), *list, panel->getClientId());
    // The name of slot 3 is given without its extension and still counts as taken.
    EXPECT_TRUE(renamer.nameExists(String("03.* Empty Location *")));
    EXPECT_FALSE(renamer.nameExists(String("02.Verse.scene")));
    // A name with a path in it is refused on the spot, with no request to wait for.
    EXPECT_FALSE(renamer.doRename(String("../x")));
    ASSERT_TRUE(renamer.doRename(String("02.Verse.scene")));
    ASSERT_TRUE(served([&] { return fs::exists(presetFolderOnDemo(*demo, "scene") / "02.Verse.scene"); }));
    // The old file is gone too, so it was renamed and not copied.
    EXPECT_FALSE(fs::exists(presetFolderOnDemo(*demo, "scene") / "02.* Empty Location *.scene"));
}

// The list in a list view of a headless window, as the browser shows it: three clicks on the
// delete icon of a row (the first focuses it) ask, and a yes deletes its file on the mixer.
TEST_F(RemotePresetListTest, ThreeClicksOnTheDeleteIconOfAShownRowAskAndDeleteItsFileOnTheMixer)
{
    list->setFolder(String("scene"));
    ASSERT_TRUE(reloaded());
    ASSERT_EQ(list->countItems(), 16);
    auto window = makeShared<HeadlessWindow>(300, 360);
    auto view = makeShared<ListView>();
    // The view fills the window from its corner, so cell rectangles can be used as window
    // coordinates for the clicks.
    view->setRect({0, 0, 300, 360});
    window->setContent(view.get());
    view->setModel(list.get());
    window->render();
    EXPECT_TRUE(window->renderToPng((std::string(KORVIAPANEL_PRESETS_PNG_DIR) + "/scene-slots.png").c_str()));

    constexpr int32 kTitleColumn = 2;
    // Row 3 is slot 4, whose empty file the question names.
    const Rect cell = view->getCellRect(3, kTitleColumn);
    // The icon's rectangle is relative to the cell: it covers the strip from 18 to 2 pixels before
    // the right edge, so the point 10 pixels before that edge is its middle.
    list->getDeleteIcon().setIconRect(
        Rect{cell.getWidth() - 18, 2, cell.getWidth() - 2, cell.getHeight() - 2});
    const Point icon{cell.right - 10, (cell.top + cell.bottom) / 2};
    TestHelpers::Script script(GetAlertService());
    // The answer is queued before the clicks because the question is asked and answered inside the
    // third one.
    script->queueAnswer(IAlertService::kAnswerConfirm);
    window->click(icon);
    window->click(icon);
    EXPECT_EQ(script.requests().size(), 0u);
    window->click(icon);
    EXPECT_EQ(script.requests(), (std::vector<TestHelpers::Request>{
                                     {IAlertService::kQuestion, "Delete \"04.* Empty Location *\"?"}}));
    EXPECT_TRUE(served(
        [&] { return !fs::exists(presetFolderOnDemo(*demo, "scene") / "04.* Empty Location *.scene"); }));
    // The view gives up the list before either of them is destroyed.
    view->setModel(nullptr);
}
