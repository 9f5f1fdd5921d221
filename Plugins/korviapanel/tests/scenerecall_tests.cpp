// A scene kept and brought back through the console panel's preset browser, as a user does it in
// the window PRESETS opens, against the C32 demo: a scene added "On The Disk" and dragged onto a
// slot of the "Device Memory" goes into that slot, and LOAD brings every changed parameter back;
// STORE TO SLOT has the mixer keep its current scene in the first empty slot; a backup either
// writes a file or says why not, and RESTORE brings the slots of a cleared memory back.
#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/presets/transferoperation.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/environmenttestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/presetfilehandler.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;
using Requests = std::vector<TestHelpers::Request>;

namespace
{

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

Point middleOf(const Rect& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Twenty parameters a user changes between storing a scene and loading it: faders, mutes, EQ
// gains and aux sends of several inputs, each with the value it is changed to.
struct Change
{
    const char* path;
    double value;
};
const Change kTwentyChanges[] = {
    {"line/ch1/volume", 0.2},    {"line/ch2/volume", 0.9},      {"line/ch3/volume", 0.45},
    {"line/ch8/volume", 0.7},    {"line/ch16/volume", 0.1},     {"line/ch1/mute", 1},
    {"line/ch4/mute", 1},        {"line/ch9/mute", 1},          {"line/ch20/mute", 1},
    {"line/ch1/eq/eqgain2", 6},  {"line/ch2/eq/eqgain1", -4.5}, {"line/ch5/eq/eqgain3", 3},
    {"line/ch7/eq/eqgain2", -9}, {"line/ch12/eq/eqgain4", 2.5}, {"line/ch1/aux1", 1.5},
    {"line/ch2/aux3", 0.8},      {"line/ch6/aux2", 2.0},        {"line/ch10/aux4", 0.3},
    {"line/ch14/aux1", 1.1},     {"line/ch30/aux8", 0.6},
};

class SceneRecallTest : public DemoTest
{
protected:
    TemporaryDocuments documents{"kvpanel-scenerecall"};
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<ZarnMixerComponent> panel;
    KVBrowserComponent* browser = nullptr;
    HeadlessWindow editorWindow{1280, 800};
    SharedPtr<IView> editor;
    HeadlessWindow* shown = nullptr; // the browser's window

    void SetUp() override
    {
        RuntimeEnvironment::instance().setApplicationId("korviapanelscenerecalltest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_NO_FATAL_FAILURE(switchOn(*panel, *demo));
        settle();
        browser = dynamic_cast<KVBrowserComponent*>(panel->getBrowser());
        ASSERT_NE(browser, nullptr);
        // PRESETS in the editor's header opens the browser.
        editor = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        ASSERT_NE(View::fromIView(editor.get()), nullptr);
        editorWindow.setContent(View::fromIView(editor.get()));
        Control* presets = controlBoundTo(*View::fromIView(editor.get()), "showPresets");
        ASSERT_NE(presets, nullptr);
        editorWindow.click(middleOf(presets->getWindowRect()));
        settle();
        shown = dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find("Browser"));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->getContent(), nullptr);
        // The list may start its listing a turn after the window shows: it is listed once it
        // holds the slots.
        ASSERT_TRUE(served(
            [&] { return !remote().isLoading() && remote().countItems() == KVDemoPresetStore::kSlots; }));
    }
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
        if (panel)
            panel->getWorkspace().close("Browser");
        editorWindow.setContent(nullptr);
        editor = nullptr;
        switchOff(panel.get(), demo.get());
        panel.reset();
        demo.reset();
        DemoTest::TearDown();
    }

    RemotePresetList& remote() { return *browser->getRemotePresetList(); }
    bool listed()
    {
        return served([&] { return !remote().isLoading(); });
    }
    ListView& listView(const char* name)
    {
        auto* list = dynamic_cast<ListView*>(shown->getContent()->findChild(name));
        EXPECT_NE(list, nullptr) << name;
        return *list;
    }
    Point middleOfRow(const char* listName, int32 row)
    {
        ListView& list = listView(listName);
        const Rect place = list.getWindowRect();
        const Rect cell = list.getCellRect(row, list.getModel() == &remote() ? 2 : 0);
        return middleOf(
            {place.left + cell.left, place.top + cell.top, place.left + cell.right, place.top + cell.bottom});
    }
    static int32 rowTitled(ListViewModel& list, const std::string& title)
    {
        for (int32 row = 0; row < list.countItems(); ++row)
            if (list.getItemAt(row)->getTitle().toUtf8() == title)
                return row;
        return -1;
    }
    // Clicks the tab button of the browser's form.
    void chooseTab(int32 tab)
    {
        std::vector<Control*> tabs;
        collectTabs(*shown->getContent(), tabs);
        ASSERT_EQ(tabs.size(), std::size_t(KVBrowserBaseComponent::kTabCount));
        shown->click(middleOf(tabs[std::size_t(tab)]->getWindowRect()));
        settle();
        ASSERT_EQ(browser->getTab(), tab);
    }
    static void collectTabs(View& view, std::vector<Control*>& tabs)
    {
        if (auto* control = dynamic_cast<Control*>(&view);
            control && control->getParameter() && control->getParameter()->getName() == "browserTab")
            tabs.push_back(control);
        for (int32 i = 0; i < view.countChildren(); i++)
            collectTabs(*view.getChild(i), tabs);
    }
    void press(const char* name)
    {
        Control* control = controlBoundTo(*shown->getContent(), name);
        ASSERT_NE(control, nullptr) << name;
        shown->click(middleOf(control->getWindowRect()));
        settle();
    }
    void clickRow(const char* listName, int32 row)
    {
        shown->click(middleOfRow(listName, row));
        settle();
    }
    // The next name dialog is confirmed with that name typed into it.
    static void answerName(const char* name)
    {
        GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
        SetHeadlessDialogHook(
            [typed = std::string(name)](HeadlessWindow&, View& content)
            {
                if (Control* field = controlBoundTo(content, "Name"))
                    field->getParameter()->fromString(String(typed.c_str()), true);
            });
    }
    IParameter& onPanel(const char* path)
    {
        IParameter* parameter = parameterAt(*panel, path);
        EXPECT_NE(parameter, nullptr) << path;
        return *parameter;
    }
    IParameter& onDemo(const char* path)
    {
        IParameter* parameter = parameterAt(*demo, path);
        EXPECT_NE(parameter, nullptr) << path;
        return *parameter;
    }
    void setOnPanel(const char* path, double value)
    {
        IParameter& parameter = onPanel(path);
        parameter.beginEdit();
        parameter.setValue(Variant(value), true);
        parameter.endEdit();
    }
    std::map<std::string, double> valuesOfChanges()
    {
        std::map<std::string, double> values;
        for (const Change& change : kTwentyChanges)
            values[change.path] = numberOf(onPanel(change.path));
        return values;
    }
    void changeAll()
    {
        for (const Change& change : kTwentyChanges)
            setOnPanel(change.path, change.value);
        ASSERT_TRUE(served(
            [&]
            {
                for (const Change& change : kTwentyChanges)
                    if (std::fabs(numberOf(onDemo(change.path)) - change.value) > 1e-3)
                        return false;
                return true;
            }));
        for (const Change& change : kTwentyChanges)
            ASSERT_NEAR(numberOf(onPanel(change.path)), change.value, 1e-3) << change.path;
    }
    // Every changed parameter holds its value from before on the panel and on the demo.
    bool backTo(const std::map<std::string, double>& before)
    {
        return served(
            [&]
            {
                for (const auto& [path, value] : before)
                    if (std::fabs(numberOf(onPanel(path.c_str())) - value) > 1e-3 ||
                        std::fabs(numberOf(onDemo(path.c_str())) - value) > 1e-3)
                        return false;
                return true;
            });
    }
    std::vector<std::string> sceneSlotsOnDemo() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(presetFolderOnDemo(*demo, "scene")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

// ADD keeps the scene "On The Disk" under the typed name; dragged onto S01 it goes into that slot
// as "01.Show A" (the slot's empty file gone), and LOAD on the slot brings back all twenty
// parameters changed meanwhile.
TEST_F(SceneRecallTest, ASceneAddedOnDiskAndDroppedOnSlot1IsRecalledByLoad)
{
    for (const Change& change : kTwentyChanges)
        setOnPanel(change.path, change.value * 0.5);
    settle();
    const std::map<std::string, double> stored = valuesOfChanges();

    answerName("Show A");
    press("addPreset");
    SetHeadlessDialogHook(nullptr);
    LocalPresetList& local = *browser->getLocalList();
    const int32 showA = rowTitled(local, "Show A");
    ASSERT_GE(showA, 0);
    ASSERT_NO_FATAL_FAILURE(changeAll());

    shown->drag(middleOfRow("localList", showA), middleOfRow("remoteList", 0));
    ASSERT_TRUE(served([&] { return !remote().isLoading() && rowTitled(remote(), "01.Show A") == 0; }));
    EXPECT_EQ(remote().countItems(), KVDemoPresetStore::kSlots);
    const std::vector<std::string> slots = sceneSlotsOnDemo();
    EXPECT_EQ(slots.front(), "01.Show A.scene");
    EXPECT_EQ(slots.size(), std::size_t(KVDemoPresetStore::kSlots)) << "the slot holds one scene";

    clickRow("remoteList", 0);
    press("loadPreset");
    EXPECT_TRUE(backTo(stored));
}

// STORE TO SLOT without a focused slot: the mixer keeps its current scene in the first empty
// slot, then in the next; LOAD on the first brings its parameters back.
TEST_F(SceneRecallTest, StoreToSlotKeepsTheSceneInTheFirstEmptySlotAndLoadRecallsIt)
{
    const std::map<std::string, double> first = valuesOfChanges();
    answerName("Opening");
    press("storeToSlot");
    ASSERT_TRUE(served([&] { return rowTitled(remote(), "01.Opening") == 0; }));
    ASSERT_NO_FATAL_FAILURE(changeAll());
    answerName("Encore");
    press("storeToSlot");
    ASSERT_TRUE(served([&] { return rowTitled(remote(), "02.Encore") == 1; }));
    EXPECT_EQ(remote().countItems(), KVDemoPresetStore::kSlots);

    clickRow("remoteList", 0);
    press("loadPreset");
    EXPECT_TRUE(backTo(first));
    clickRow("remoteList", 1);
    press("loadPreset");
    std::map<std::string, double> second;
    for (const Change& change : kTwentyChanges)
        second[change.path] = change.value;
    EXPECT_TRUE(backTo(second));

    // Focused on a kept scene it asks first; no stores into the first empty slot instead.
    TestHelpers::Script alerts(GetAlertService());
    alerts->queueAnswer(IAlertService::kAnswerDecline);
    answerName("Spare");
    press("storeToSlot");
    EXPECT_TRUE(served([&] { return rowTitled(remote(), "03.Spare") == 2; }));
    EXPECT_EQ(rowTitled(remote(), "02.Encore"), 1);
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests().front().first, IAlertService::kQuestion);
}

// CREATE BACKUP of an empty memory says so and writes nothing; of a filled one it writes the
// file; with the memory cleared, RESTORE of that file brings the slots back.
TEST_F(SceneRecallTest, ABackupEndsInAFileOrAMessageAndRestoreBringsTheSlotsBack)
{
    Url backupFolder;
    ASSERT_TRUE(browser->getHandler(KVPresetType::kBackup)->getWriteLocation(backupFolder, nullptr));
    String native;
    backupFolder.getNativePath(native);
    const fs::path backups(native.toUtf8());
    const auto backupFiles = [&]
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(backups))
            files.push_back(entry.path());
        return files;
    };
    ASSERT_TRUE(backupFiles().empty());

    ASSERT_NO_FATAL_FAILURE(chooseTab(KVBrowserBaseComponent::kBackupTab));
    {
        TestHelpers::Script alerts(GetAlertService());
        press("createBackup");
        ASSERT_TRUE(served([&] { return !browser->getBusy().isBusy(); }));
        EXPECT_EQ(alerts.requests(), (Requests{{IAlertService::kWarning, BackupOperation::kEmptyMemory}}));
    }
    EXPECT_TRUE(backupFiles().empty());

    ASSERT_NO_FATAL_FAILURE(chooseTab(KVBrowserBaseComponent::kSceneTab));
    ASSERT_TRUE(listed());
    for (const std::string name : {"01.Intro", "02.Verse"})
    {
        answerName(name.substr(3).c_str());
        press("storeToSlot");
        ASSERT_TRUE(served([&] { return rowTitled(remote(), name) >= 0; })) << name;
    }
    const std::vector<std::string> kept = sceneSlotsOnDemo();

    ASSERT_NO_FATAL_FAILURE(chooseTab(KVBrowserBaseComponent::kBackupTab));
    {
        TestHelpers::Script alerts(GetAlertService());
        press("createBackup");
        ASSERT_TRUE(served([&] { return !browser->getBusy().isBusy(); }));
        EXPECT_EQ(alerts.requests(), Requests{});
    }
    ASSERT_EQ(backupFiles().size(), 1u);
    EXPECT_EQ(backupFiles().front().extension(), ".bak");

    // The mixer's memory cleared: every slot empty again.
    const fs::path scenes = presetFolderOnDemo(*demo, "scene");
    for (const std::string& name : kept)
        fs::remove(scenes / name);
    for (int32 slot = 1; slot <= KVDemoPresetStore::kSlots; ++slot)
        std::ofstream(scenes / demo->getPresetStore()->emptySlotFile(slot, "scene"));

    LocalPresetList& local = *browser->getLocalList();
    ASSERT_EQ(local.countItems(), 1);
    clickRow("localList", 0);
    press("restoreBackup");
    ASSERT_TRUE(served([&] { return !browser->getBusy().isBusy(); }));
    EXPECT_EQ(sceneSlotsOnDemo(), kept);
    ASSERT_NO_FATAL_FAILURE(chooseTab(KVBrowserBaseComponent::kSceneTab));
    ASSERT_TRUE(listed());
    EXPECT_EQ(rowTitled(remote(), "01.Intro"), 0);
    EXPECT_EQ(rowTitled(remote(), "02.Verse"), 1);
}
