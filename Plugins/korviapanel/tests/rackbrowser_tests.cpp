// The rack panels' preset browser: the kind buttons choose the tab, the channel tab follows the
// inspected channel's icon, and an audition keeps the state from before it in a file of the
// browser's own, so two panels auditioning at once each get their own state back; a store
// goes into the focused or the first empty slot of the R32 demo's memory. The browser's form,
// opened by the editor's PRESETS, auditions the presets the user focuses, and a store the
// demo reports lists anew the browsers that show that kind. The form's picture stays in the
// build folder.
#include "Plugins/korviapanel/browser/kvnextbrowsercomponent.h"
#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/model/consolocomponent.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/components/listparam.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace QX = Vantorin::QX;

namespace
{

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

class RackBrowserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GetMainLoop().setMainThread(); // the parameters then change at once
        ASSERT_TRUE(loadDefinitions());
    }

    SharedPtr<VelkMixerComponent> first = makeShared<VelkMixerComponent>();
    SharedPtr<VelkMixerComponent> second = makeShared<VelkMixerComponent>();

    void SetUp() override
    {
        ASSERT_EQ(first->initialize(nullptr), kResultOk);
        ASSERT_EQ(second->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        first->terminate();
        second->terminate();
    }

    static KVNextBrowserComponent* browserOf(VelkMixerComponent& panel)
    {
        return dynamic_cast<KVNextBrowserComponent*>(panel.getBrowser());
    }
    static void press(KVNextBrowserComponent& browser, const char* name, int32 value)
    {
        IParameter* parameter = browser.findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(Variant(value), true);
    }
    // The EQ gain of the channel the browser's channel presets act on.
    static IParameter* gainOfTarget(KVNextBrowserComponent& browser)
    {
        auto* channel = dynamic_cast<QX::ConsoloComponent*>(browser.getTarget(KVPresetType::kChannel));
        return channel ? channel->findParameterByPath(String("eq/eqgain2")) : nullptr;
    }
    static void setNumber(IParameter& parameter, double value)
    {
        parameter.beginEdit();
        parameter.setValue(Variant(value), true);
        parameter.endEdit();
    }
};

// The rack browser of an R32 panel connected to the R32 demo, on the channel tab with the
// demo's channel slots listed; dialogs come from the panel's theme.
class RackStoreTest : public RackDemoTest
{
protected:
    KVNextBrowserComponent* browser = nullptr;
    SharedPtr<FocusView> remoteView = makeShared<FocusView>();

    void prepare() override
    {
        RuntimeEnvironment::instance().setApplicationId("korviapanelrackstoretest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
    }
    void SetUp() override
    {
        RackDemoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectPanel());
        browser = dynamic_cast<KVNextBrowserComponent*>(panel->getBrowser());
        ASSERT_NE(browser, nullptr);
        browser->getRemotePresetList()->viewAttached(remoteView.get());
        browser->findParameter("presetChannel")->setValue(Variant(int32(1)), true);
        ASSERT_EQ(browser->getRemotePresetList()->getFolder().toUtf8(), "channel");
    }
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
        if (browser)
            browser->getRemotePresetList()->viewAttached(nullptr);
        RackDemoTest::TearDown();
    }

    std::filesystem::path channelSlots() const
    {
        return std::filesystem::path(demo->getPresetStore()->getFolder()) / "presets" / "channel";
    }
    std::vector<std::string> slotFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(channelSlots()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool relisted()
    {
        browser->getRemotePresetList()->reload();
        return served([&] { return !browser->getRemotePresetList()->isLoading(); });
    }
    // The next store dialog is confirmed with the name and the category typed into its form.
    static void answerStoreDialog(const char* name, const char* category)
    {
        GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
        SetHeadlessDialogHook(
            [name = std::string(name), category = std::string(category)](HeadlessWindow&, View& content)
            {
                if (Control* typed =
                        controlBoundTo(content, KVNextBrowserComponent::AddPresetDialog::kNameParam))
                    typed->getParameter()->setValue(Variant(String(name.c_str())), true);
                Control* chosen =
                    controlBoundTo(content, KVNextBrowserComponent::AddPresetDialog::kCategoryParam);
                auto* list =
                    chosen ? dynamic_cast<ListParam*>(UnknownPtr<IListParam>(chosen->getParameter()).get())
                           : nullptr;
                for (int32 i = 0; list && i < list->countEntries(); ++i)
                {
                    String entry;
                    list->toString(entry, Variant(i));
                    if (entry.toUtf8() == category)
                        list->setValue(Variant(i), true);
                }
            });
    }
};

} // namespace

TEST_F(RackBrowserTest, TheKindButtonsChooseTheTabAndTheLocalListShowsTheBackups)
{
    KVNextBrowserComponent* browser = browserOf(*first);
    ASSERT_NE(browser, nullptr);
    struct Case
    {
        const char* button;
        int32 tab;
        const char* folder;
    };
    const Case cases[] = {{"presetChannel", KVBrowserBaseComponent::kChannelTab, "channel"},
                          {"presetScene", KVBrowserBaseComponent::kSceneTab, "scene"},
                          {"presetGEQ", KVBrowserBaseComponent::kGEQTab, "geq"},
                          {"presetFX", KVBrowserBaseComponent::kFXTab, "reverb"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        press(*browser, c.button, 1);
        EXPECT_EQ(browser->getTab(), c.tab);
        EXPECT_EQ(browser->getRemotePresetList()->getFolder().toUtf8(), c.folder);
        EXPECT_EQ(browser->getHandler(browser->getEffectiveType()),
                  browser->getHandler(KVPresetType::kBackup));
    }
    EXPECT_EQ(browser->findParameter("showpanel")->getState(KVNextBrowserComponent::kShowPanelFlags), true);
}

TEST_F(RackBrowserTest, TheChannelTabSelectsTheCategoryTheInspectedChannelsIconNames)
{
    KVNextBrowserComponent* browser = browserOf(*first);
    ASSERT_NE(browser, nullptr);
    press(*browser, "presetChannel", 1);
    auto* channel = browser->getTarget(KVPresetType::kChannel);
    ASSERT_NE(channel, nullptr);
    IParameter* icon = channel->findParameter("iconid");
    IParameter* category = browser->findParameter("presetcategory");
    ASSERT_TRUE(icon && category);
    struct Case
    {
        const char* icon;
        const char* category;
    };
    const Case cases[] = {{"Brass/Trumpet", "Brass"},
                          {"", "All"},
                          {" Vocal Lead / Mic", "Vocal"},
                          {"Drums/Kick", "Drum"},
                          {"Piano", "All"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.icon);
        icon->setValue(Variant(String(c.icon)), true);
        browser->matchCategory();
        String chosen;
        category->getString(chosen);
        EXPECT_EQ(chosen.toUtf8(), c.category);
    }
}

// Focusing an FX bus shows the presets of its effect unit's kind: the rack's first two units
// are reverbs, the last two delays.
TEST_F(RackBrowserTest, AFocusedFxBusChoosesReverbOrDelayByItsEffectUnit)
{
    KVNextBrowserComponent* browser = browserOf(*first);
    ASSERT_NE(browser, nullptr);
    auto* inspector = dynamic_cast<QX::ChannelInspector*>(browser->getInspector(KVPresetType::kFX));
    auto* buses = dynamic_cast<Component*>(first->findChild(String("fxbus")));
    ASSERT_TRUE(inspector && buses);
    press(*browser, "presetFX", 1);
    const int32 expected[] = {0, 0, 1, 1, 0};
    for (int32 bus : {0, 1, 2, 3, 0})
    {
        SCOPED_TRACE(bus);
        auto* channel = dynamic_cast<QX::ChannelComponent*>(buses->getChild(bus));
        ASSERT_NE(channel, nullptr);
        inspector->setFocusChannel(channel);
        EXPECT_EQ(numberOf(*browser->findParameter("fxtype")), expected[bus]);
        EXPECT_EQ(browser->getRemotePresetList()->getFolder().toUtf8(), expected[bus] ? "delay" : "reverb");
    }
}

TEST_F(RackBrowserTest, TwoPanelsAuditioningAtOnceEachRestoreTheirOwnStateAndLeaveNoUndoFile)
{
    KVNextBrowserComponent* a = browserOf(*first);
    KVNextBrowserComponent* b = browserOf(*second);
    ASSERT_TRUE(a && b);
    press(*a, "presetChannel", 1);
    press(*b, "presetChannel", 1);
    IParameter* gainA = gainOfTarget(*a);
    IParameter* gainB = gainOfTarget(*b);
    ASSERT_TRUE(gainA && gainB);
    setNumber(*gainA, 4.5);
    setNumber(*gainB, -6.0);
    const double beforeA = numberOf(*gainA);
    const double beforeB = numberOf(*gainB);
    ASSERT_GT(std::fabs(beforeA - beforeB), 1.0);

    press(*a, "auditionPreset", 1);
    press(*b, "auditionPreset", 1);
    ASSERT_TRUE(a->isAuditioning() && b->isAuditioning());
    EXPECT_FALSE(a->getUndoFile().isEqualUrl(b->getUndoFile(), false));
    // Auditioning goes on; a second start keeps the first undo state.
    setNumber(*gainA, 1.0);
    setNumber(*gainB, 2.0);
    press(*a, "auditionPreset", 1);
    setNumber(*gainA, 0.0);

    String undoA;
    a->getUndoFile().getNativePath(undoA);
    press(*a, "auditionPreset", 0);
    press(*b, "auditionPreset", 0);
    EXPECT_DOUBLE_EQ(numberOf(*gainA), beforeA);
    EXPECT_DOUBLE_EQ(numberOf(*gainB), beforeB);
    EXPECT_FALSE(a->isAuditioning() || b->isAuditioning());
    EXPECT_FALSE(std::filesystem::exists(undoA.toUtf8()));

    // Keeping the auditioned state ends the audition without going back.
    press(*a, "auditionPreset", 1);
    setNumber(*gainA, 3.0);
    press(*a, "loadSelectedPreset", 1);
    EXPECT_FALSE(a->isAuditioning());
    EXPECT_DOUBLE_EQ(numberOf(*gainA), 3.0);
}

// A channel preset goes into the focused empty slot under its name and category, as a file the
// demo receives; without a focused slot into the first empty one; with none, nowhere.
TEST_F(RackStoreTest, AChannelPresetIsStoredIntoTheFocusedOrTheFirstEmptySlot)
{
    struct Case
    {
        const char* title;
        int32 focus;              // -1: no slot focused
        int32 occupied;           // the first slots that hold presets before the store
        const char* expectedFile; // null: nothing new on the demo
    };
    const Case cases[] = {
        {"into the focused empty slot", 4, 0, "05.Lead Vox.Vocal.channel"},
        {"into the first empty slot", -1, 2, "03.Lead Vox.Vocal.channel"},
        {"no empty slot", -1, KVDemoPresetStore::kSlots, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        for (int32 slot = 1; slot <= KVDemoPresetStore::kSlots; ++slot)
        {
            const std::string empty = demo->getPresetStore()->emptySlotFile(slot, "channel");
            const std::string held = empty.substr(0, 3) + "Kick.Drum.channel";
            std::error_code ignored;
            std::filesystem::remove(channelSlots() / held, ignored);
            std::filesystem::remove(channelSlots() / (empty.substr(0, 3) + "Lead Vox.Vocal.channel"),
                                    ignored);
            if (slot <= c.occupied)
                std::filesystem::rename(channelSlots() / empty, channelSlots() / held, ignored);
            else if (!std::filesystem::exists(channelSlots() / empty))
                std::ofstream(channelSlots() / empty) << "{}";
        }
        ASSERT_TRUE(relisted());
        remoteView->focus = c.focus;
        const std::vector<std::string> before = slotFiles();

        answerStoreDialog("Lead Vox", "Vocal");
        browser->addPreset();
        KVNextBrowserComponent::AddPresetDialog* store = browser->getAddPresetDialog();
        ASSERT_NE(store, nullptr);
        if (!c.expectedFile)
        {
            EXPECT_EQ(store->getSlot(), nullptr);
            EXPECT_EQ(store->getUpload(), nullptr);
            settle();
            EXPECT_EQ(slotFiles(), before);
            continue;
        }
        EXPECT_EQ(store->name.toUtf8(), "Lead Vox");
        EXPECT_EQ(store->presetCategory.toUtf8(), "Vocal");
        ASSERT_NE(store->getUpload(), nullptr);
        EXPECT_TRUE(served([&] { return std::filesystem::exists(channelSlots() / c.expectedFile); }));
        EXPECT_TRUE(served([&] { return !store->isRunning(); }));
    }
}

// Overwriting a held slot asks first; confirmed, the slot keeps its category, the name dialog
// offers it, and the new name goes into that slot.
TEST_F(RackStoreTest, OverwritingAHeldSlotAsksAndKeepsItsCategory)
{
    const std::string empty = demo->getPresetStore()->emptySlotFile(3, "channel");
    std::filesystem::rename(channelSlots() / empty, channelSlots() / "03.Kick.Drum.channel");
    ASSERT_TRUE(relisted());
    remoteView->focus = 2;
    TestHelpers::Script alerts(GetAlertService());
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    std::string offered;
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    SetHeadlessDialogHook(
        [&](HeadlessWindow&, View& content)
        {
            if (Control* chosen =
                    controlBoundTo(content, KVNextBrowserComponent::AddPresetDialog::kCategoryParam))
            {
                String text;
                chosen->getParameter()->getString(text);
                offered = text.toUtf8();
            }
            if (Control* typed = controlBoundTo(content, KVNextBrowserComponent::AddPresetDialog::kNameParam))
                typed->getParameter()->setValue(Variant(String("Snare")), true);
        });
    browser->addPreset();
    EXPECT_EQ(alerts.requests(), (std::vector<TestHelpers::Request>{
                                     {IAlertService::kQuestion,
                                      "Do you want to overwrite the selected preset?\n03.Kick.Drum"}}));
    EXPECT_EQ(offered, "Drum");
    KVNextBrowserComponent::AddPresetDialog* store = browser->getAddPresetDialog();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->overwrite);
    EXPECT_TRUE(served([&] { return std::filesystem::exists(channelSlots() / "03.Snare.Drum.channel"); }));
}

// Focusing a stored channel preset on the channel tab fetches it into the preview strip.
TEST_F(RackStoreTest, TheFocusedChannelPresetIsShownInThePreviewStrip)
{
    auto* preview = dynamic_cast<QX::ConsoloComponent*>(browser->getPreviewChannel());
    auto* target = dynamic_cast<QX::ConsoloComponent*>(browser->getTarget(KVPresetType::kChannel));
    ASSERT_TRUE(preview && target);
    IParameter* previewGain = preview->findParameterByPath(String("eq/eqgain2"));
    IParameter* targetGain = target->findParameterByPath(String("eq/eqgain2"));
    ASSERT_TRUE(previewGain && targetGain);
    targetGain->beginEdit();
    targetGain->setValue(Variant(4.5), true);
    targetGain->endEdit();
    ASSERT_TRUE(relisted());
    remoteView->focus = 4;
    answerStoreDialog("Lead Vox", "Vocal");
    browser->addPreset();
    ASSERT_TRUE(
        served([&] { return std::filesystem::exists(channelSlots() / "05.Lead Vox.Vocal.channel"); }));
    ASSERT_TRUE(relisted());
    ASSERT_NE(numberOf(*previewGain), 4.5);

    int32 row = 0;
    while (row < browser->getRemotePresetList()->countItems() &&
           browser->getRemotePresetList()->getItemAt(row)->getTitle().toUtf8() != "05.Lead Vox.Vocal")
        ++row;
    remoteView->focus = row;
    browser->onRemoteFocusChanged();
    ASSERT_NE(browser->getPreviewTransfer(), nullptr);
    EXPECT_TRUE(served([&] { return browser->getPreviewTransfer() == nullptr; }));
    EXPECT_DOUBLE_EQ(numberOf(*previewGain), 4.5);
}

// A typed name that would lead out of the slot's folder names a file of that folder only.
TEST_F(RackStoreTest, ATypedNameWithSeparatorsStaysInTheSlotsFolder)
{
    ASSERT_TRUE(relisted());
    remoteView->focus = 6;
    const std::vector<std::string> before = slotFiles();
    const auto presets = channelSlots().parent_path();
    const auto outside = std::distance(std::filesystem::directory_iterator(presets), {});
    answerStoreDialog("../../scene/Lead Vox", "Vocal");
    browser->addPreset();
    // The stored preset takes the place of the slot's empty file.
    const auto added = [&]
    {
        std::vector<std::string> found;
        for (const std::string& file : slotFiles())
            if (std::find(before.begin(), before.end(), file) == before.end())
                found.push_back(file);
        return found;
    };
    ASSERT_TRUE(served([&] { return added().size() == 1; }));
    EXPECT_EQ(slotFiles().size(), before.size());
    EXPECT_EQ(added().front().rfind("07.", 0), 0u) << added().front();
    EXPECT_NE(added().front().find("Lead Vox.Vocal.channel"), std::string::npos) << added().front();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(presets), {}), outside);
}

namespace
{

// The parameters of a component and its children, by path below it, as text.
std::map<std::string, std::string> tableOf(QX::ConsoloComponent& component)
{
    std::map<std::string, std::string> table;
    forEachParameter(component, [&](const std::string& path, IParameter& parameter)
                     { table[path] = valueText(parameter); });
    return table;
}

// The entries of two tables that differ, "path: before -> after"; numbers as equal within the
// precision of the 32-bit values the mixer exchanges.
std::vector<std::string> differences(const std::map<std::string, std::string>& before,
                                     const std::map<std::string, std::string>& after)
{
    std::vector<std::string> found;
    for (const auto& [path, was] : before)
    {
        auto now = after.find(path);
        const std::string is = now == after.end() ? "(none)" : now->second;
        if (is == was)
            continue;
        char* wasEnd = nullptr;
        char* isEnd = nullptr;
        const double a = std::strtod(was.c_str(), &wasEnd);
        const double b = std::strtod(is.c_str(), &isEnd);
        if (!was.empty() && !is.empty() && *wasEnd == 0 && *isEnd == 0 &&
            std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a)))
            continue;
        found.push_back(path + ": " + was + " -> " + is);
    }
    return found;
}

// Within the precision of the 32-bit values the mixer exchanges.
bool near(double value, double expected)
{
    return std::fabs(value - expected) <= 1e-5 * std::max(1.0, std::fabs(expected));
}

// An R32 panel's editor in a headless window, as the program shows it, and the window that its
// header's PRESETS opens.
struct PanelWindows
{
    HeadlessWindow editorWindow{1024, 800};
    SharedPtr<IView> editor;
    HeadlessWindow* browserWindow = nullptr;

    void close(VelkMixerComponent& panel)
    {
        panel.getWorkspace().close(panel.getBrowserWindowClass());
        editorWindow.setContent(nullptr);
        editor = nullptr;
    }
};

// The R32 demo with a connected R32 panel whose preset browser the user opens from the editor.
class RackBrowserFormTest : public RackDemoTest
{
protected:
    PanelWindows shown;
    KVNextBrowserComponent* browser = nullptr;

    void prepare() override
    {
        RuntimeEnvironment::instance().setApplicationId("korviapanelrackbrowserformtest");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                Url::kFolder)));
    }
    void SetUp() override
    {
        RackDemoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectPanel());
        browser = dynamic_cast<KVNextBrowserComponent*>(panel->getBrowser());
        ASSERT_NE(browser, nullptr);
        // The listing the connection started ends before the user chooses a kind.
        ASSERT_TRUE(listed(*browser));
        ASSERT_NO_FATAL_FAILURE(openBrowser(*panel, shown));
    }
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
        if (panel)
            shown.close(*panel);
        RackDemoTest::TearDown();
    }

    static void click(HeadlessWindow& window, View& view)
    {
        window.click(middleOf(view.getWindowRect()));
        settle();
    }
    // The editor of the panel in its window, and PRESETS clicked in its header.
    static void openBrowser(VelkMixerComponent& owner, PanelWindows& windows)
    {
        windows.editor = SharedPtr<IView>::adopt(owner.createView("Editor", Variant(), Rect()));
        View* editor = View::fromIView(windows.editor.get());
        ASSERT_NE(editor, nullptr);
        windows.editorWindow.setContent(editor);
        Control* presets = controlBoundTo(*editor, "showPresets");
        ASSERT_NE(presets, nullptr);
        click(windows.editorWindow, *presets);
        windows.browserWindow = dynamic_cast<HeadlessWindow*>(owner.getWorkspace().find("BrowserNext"));
        ASSERT_NE(windows.browserWindow, nullptr);
        ASSERT_NE(windows.browserWindow->getContent(), nullptr);
    }
    static Control* control(PanelWindows& windows, const char* name)
    {
        return controlBoundTo(*windows.browserWindow->getContent(), name);
    }
    // Clicks the browser's control bound to the parameter of that name.
    static void press(PanelWindows& windows, const char* name)
    {
        Control* found = control(windows, name);
        ASSERT_NE(found, nullptr) << name;
        click(*windows.browserWindow, *found);
    }
    static bool listed(KVNextBrowserComponent& shownBrowser)
    {
        return served([&] { return !shownBrowser.getRemotePresetList()->isLoading(); });
    }
    static int32 rowTitled(KVNextBrowserComponent& shownBrowser, const char* title)
    {
        RemotePresetList& list = *shownBrowser.getRemotePresetList();
        for (int32 row = 0; row < list.countItems(); ++row)
            if (list.getItemAt(row)->getTitle().toUtf8() == title)
                return row;
        return -1;
    }
    // Clicks the row of the "Device Memory" list titled so.
    static void focusRow(PanelWindows& windows, KVNextBrowserComponent& shownBrowser, const char* title)
    {
        auto* list = dynamic_cast<ListView*>(windows.browserWindow->getContent()->findChild("remoteList"));
        ASSERT_NE(list, nullptr);
        const int32 row = rowTitled(shownBrowser, title);
        ASSERT_GE(row, 0) << title;
        windows.browserWindow->click(middleOfCell(*list, row, 0));
        settle();
    }
    // Stores the channel's state on the demo into the slot (from 1) under the name, as a panel
    // does with "StorePreset".
    void storeOnDemo(QX::ConsoloComponent& channel, int32 slot, const char* fileName)
    {
        KVPreset* empty =
            unknown_cast<KVPreset>(browser->getRemotePresetList()->getPresetAt(ItemIndex::fromRow(slot - 1)));
        ASSERT_NE(empty, nullptr);
        auto preset = makeShared<KVPreset>(
            getPresetType(KVPresetType::kChannel),
            slotFileLocation(empty->getLocation(), demo->getServerId(), String(fileName)));
        ASSERT_TRUE(preset->store(static_cast<IObject*>(&channel)));
        ASSERT_TRUE(
            served([&] { return std::filesystem::exists(presetFolderOnDemo(*demo, "channel") / fileName); }));
    }
};

} // namespace

// PRESETS on a rack panel opens the rack's own browser: Channel lists the demo's channel
// presets; with AUDITION on, the inspected channel takes each preset focused in turn, and
// switching it off brings back every parameter of the channel as it was before the first.
TEST_F(RackBrowserFormTest, AuditioningFocusedChannelPresetsAndSwitchingOffRestoresTheChannel)
{
    for (const char* name : {"presetChannel", "presetScene", "presetGEQ", "presetFX", "auditionPreset",
                             "loadSelectedPreset", "addPreset"})
        EXPECT_NE(control(shown, name), nullptr) << name;
    press(shown, "presetChannel");
    EXPECT_EQ(browser->getTab(), KVBrowserBaseComponent::kChannelTab);
    ASSERT_TRUE(listed(*browser));
    ASSERT_EQ(browser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);

    auto* channel = dynamic_cast<QX::ConsoloComponent*>(browser->getTarget(KVPresetType::kChannel));
    ASSERT_NE(channel, nullptr);
    IParameter* gain = channel->findParameterByPath(String("eq/eqgain2"));
    ASSERT_NE(gain, nullptr);
    const auto setGain = [&](double value)
    {
        gain->beginEdit();
        gain->setValue(Variant(value), true);
        gain->endEdit();
        settle();
    };
    setGain(4.5);
    ASSERT_NO_FATAL_FAILURE(storeOnDemo(*channel, 1, "01.Bright.Vocal.channel"));
    setGain(-6.0);
    ASSERT_NO_FATAL_FAILURE(storeOnDemo(*channel, 2, "02.Dark.Vocal.channel"));
    setGain(1.5);
    // The demo told the panel of each store: the list shows both without being asked.
    ASSERT_TRUE(served([&] { return rowTitled(*browser, "02.Dark.Vocal") >= 0; }));
    const std::map<std::string, std::string> before = tableOf(*channel);

    // Focused, a channel preset shows in the preview strip beside the list.
    ASSERT_NO_FATAL_FAILURE(focusRow(shown, *browser, "01.Bright.Vocal"));
    auto* preview = dynamic_cast<QX::ConsoloComponent*>(browser->getPreviewChannel());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(
        served([&] { return near(numberOf(*preview->findParameterByPath(String("eq/eqgain2"))), 4.5); }));
    EXPECT_EQ(controlBoundTo(*shown.browserWindow->getContent(), "mute")->getParameter(),
              preview->findParameter("mute"));
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        EXPECT_EQ(warning.find("KorviaNext/Browser"), std::string::npos) << warning;
    const std::filesystem::path picture =
        std::filesystem::path(KORVIAPANEL_EDITOR_PNG_DIR) / "r32-browser.png";
    std::filesystem::create_directories(picture.parent_path());
    ASSERT_TRUE(shown.browserWindow->renderToPng(picture.c_str()));

    press(shown, "auditionPreset");
    EXPECT_TRUE(browser->isAuditioning());
    EXPECT_TRUE(served([&] { return near(numberOf(*gain), 4.5); }));
    ASSERT_NO_FATAL_FAILURE(focusRow(shown, *browser, "02.Dark.Vocal"));
    EXPECT_TRUE(served([&] { return near(numberOf(*gain), -6.0); }));

    press(shown, "auditionPreset");
    EXPECT_FALSE(browser->isAuditioning());
    settle();
    EXPECT_EQ(differences(before, tableOf(*channel)), std::vector<std::string>{});
}

// A channel preset the user stores with ADD holds the channel's processing only; auditioning
// it changes the channel's processing and leaves its fader, name and routing as they are, and
// switching AUDITION off brings back every parameter as it was.
TEST_F(RackBrowserFormTest, AuditioningAChannelPresetStoredWithAddLeavesTheChannelsFaderAndName)
{
    press(shown, "presetChannel");
    ASSERT_TRUE(listed(*browser));
    auto* channel = dynamic_cast<QX::ConsoloComponent*>(browser->getTarget(KVPresetType::kChannel));
    ASSERT_NE(channel, nullptr);
    IParameter* gain = channel->findParameterByPath(String("eq/eqgain2"));
    IParameter* volume = channel->findParameter("volume");
    IParameter* name = channel->findParameter("username");
    ASSERT_TRUE(gain && volume && name);
    const auto set = [](IParameter& parameter, const Variant& value)
    {
        parameter.beginEdit();
        parameter.setValue(value, true);
        parameter.endEdit();
        settle();
    };
    set(*gain, Variant(4.5));
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    SetHeadlessDialogHook(
        [](HeadlessWindow&, View& content)
        {
            if (Control* typed = controlBoundTo(content, KVNextBrowserComponent::AddPresetDialog::kNameParam))
                typed->getParameter()->setValue(Variant(String("Bright")), true);
        });
    press(shown, "addPreset");
    const std::filesystem::path folder = presetFolderOnDemo(*demo, "channel");
    ASSERT_TRUE(served(
        [&]
        {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename().string().rfind("01.Bright.", 0) == 0)
                    return true;
            return false;
        }));
    browser->getRemotePresetList()->reload();
    ASSERT_TRUE(listed(*browser));

    set(*gain, Variant(-6.0));
    set(*volume, Variant(-20.0));
    set(*name, Variant(String("Snare")));
    const std::map<std::string, std::string> before = tableOf(*channel);
    int32 row = -1;
    for (int32 i = 0; i < browser->getRemotePresetList()->countItems(); ++i)
        if (browser->getRemotePresetList()->getItemAt(i)->getTitle().toUtf8().rfind("01.Bright.", 0) == 0)
            row = i;
    ASSERT_GE(row, 0);
    auto* list = dynamic_cast<ListView*>(shown.browserWindow->getContent()->findChild("remoteList"));
    ASSERT_NE(list, nullptr);
    shown.browserWindow->click(middleOfCell(*list, row, 0));
    settle();

    press(shown, "auditionPreset");
    ASSERT_TRUE(browser->isAuditioning());
    EXPECT_TRUE(served([&] { return near(numberOf(*gain), 4.5); }));
    EXPECT_TRUE(near(numberOf(*volume), -20.0));
    EXPECT_EQ(valueText(*name), "Snare");

    press(shown, "auditionPreset");
    EXPECT_FALSE(browser->isAuditioning());
    EXPECT_TRUE(served([&] { return near(numberOf(*gain), -6.0); }));
    EXPECT_EQ(differences(before, tableOf(*channel)), std::vector<std::string>{});
}

// Two panels on one demo: a scene stored from the first panel's browser (Scene, ADD, a name)
// lists anew the scenes the second panel's browser shows, as the demo reports the store; a
// report that names the kind "Scene" is not one of a scene browser's.
TEST_F(RackBrowserFormTest, AStoredSceneRefreshesAnotherPanelsSceneBrowserOnlyForItsExactKind)
{
    press(shown, "presetScene");
    ASSERT_TRUE(listed(*browser));
    ASSERT_EQ(browser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);
    auto second = makeShared<TracedR32Panel>();
    ASSERT_EQ(second->initialize(nullptr), kResultOk);
    auto device = makeShared<QX::ServerDescription>();
    device->setServerId(discovered.find(demoTitle())->id);
    ASSERT_EQ(second->connect(device.get()), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return second->getSyncState() == QX::IControlPanel::kSyncCompleted; }));
    PanelWindows secondShown;
    ASSERT_NO_FATAL_FAILURE(openBrowser(*second, secondShown));
    auto* secondBrowser = dynamic_cast<KVNextBrowserComponent*>(second->getBrowser());
    ASSERT_NE(secondBrowser, nullptr);
    press(secondShown, "presetScene");
    ASSERT_TRUE(listed(*secondBrowser));
    ASSERT_EQ(secondBrowser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);
    ASSERT_EQ(rowTitled(*secondBrowser, "01.Show"), -1);

    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    SetHeadlessDialogHook(
        [](HeadlessWindow&, View& content)
        {
            if (Control* typed = controlBoundTo(content, "Name"))
                typed->getParameter()->setValue(Variant(String("Show")), true);
        });
    press(shown, "addPreset");
    EXPECT_TRUE(served(
        [&] { return std::filesystem::exists(presetFolderOnDemo(*demo, "scene") / "01.Show.scene"); }));
    EXPECT_TRUE(served([&] { return rowTitled(*secondBrowser, "01.Show") >= 0; }));

    // A scene the mixer holds now, reported under two spellings of its kind.
    const std::filesystem::path folder = presetFolderOnDemo(*demo, "scene");
    std::filesystem::rename(folder / demo->getPresetStore()->emptySlotFile(2, "scene"),
                            folder / "02.Other.scene");
    const auto report = [&](const char* type)
    {
        for (int32 i = 0; i < demo->countClients(); ++i)
        {
            QX::MessageAttributes stored("StoredPreset");
            stored.setAttribute(CString("presetFile"), Variant::held(String("presets/scene/02.Other.scene")),
                                0);
            stored.setAttribute(CString("presetName"), Variant::held(String("Other")), 0);
            stored.setAttribute(CString("presetType"), Variant::held(String(type)), 0);
            demo->sendMessageTo(stored, demo->getClientAt(i)->clientId);
        }
    };
    const auto reports = [&]
    {
        return std::count_if(second->trace.lines.begin(), second->trace.lines.end(),
                             [](const std::string& line) {
                                 return line.size() > 13 &&
                                        line.compare(line.size() - 13, 13, " StoredPreset") == 0;
                             });
    };
    const auto heard = reports();
    report("Scene");
    // Once the second panel has the report, its list neither loads nor shows the new scene.
    ASSERT_TRUE(pumpUntil([&] { return reports() > heard; }));
    settle();
    EXPECT_FALSE(secondBrowser->getRemotePresetList()->isLoading());
    EXPECT_EQ(rowTitled(*secondBrowser, "02.Other"), -1);
    report("scene");
    EXPECT_TRUE(served([&] { return rowTitled(*secondBrowser, "02.Other") >= 0; }));

    secondShown.close(*second);
    switchOff(second.get(), nullptr);
}

namespace
{

// The R32 demo switched on and a panel not yet connected to it.
class RackListingTest : public RackDemoTest
{
protected:
    void connectOnly()
    {
        startDemo();
        auto device = makeShared<QX::ServerDescription>();
        device->setServerId(discovered.find(demoTitle())->id);
        ASSERT_EQ(panel->connect(device.get()), kResultOk);
    }
};

} // namespace

// A kind chosen right after connecting, while the listing the connection started still runs:
// the new listing replaces it and the list ends with the chosen kind's slots, never empty,
// however the two meet.
TEST_F(RackListingTest, AKindChosenWhileTheConnectionsListingRunsEndsWithItsSlots)
{
    ASSERT_NO_FATAL_FAILURE(connectOnly());
    auto* browser = dynamic_cast<KVNextBrowserComponent*>(panel->getBrowser());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->getRemotePresetList()->isLoading());
    browser->findParameter("presetChannel")->setValue(Variant(int32(1)), true);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == QX::IControlPanel::kSyncCompleted; }));
    ASSERT_TRUE(served([&] { return !browser->getRemotePresetList()->isLoading(); }));
    EXPECT_EQ(browser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);
    // Chosen again and again while each listing runs: the last one's slots.
    for (const char* kind : {"presetScene", "presetGEQ", "presetChannel"})
        browser->findParameter(kind)->setValue(Variant(int32(1)), true);
    ASSERT_TRUE(served([&] { return !browser->getRemotePresetList()->isLoading(); }));
    EXPECT_EQ(browser->getRemotePresetList()->getFolder().toUtf8(), "channel");
    EXPECT_EQ(browser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);
    // A list left empty (as by a listing that failed) lists anew when its kind is chosen again.
    browser->getRemotePresetList()->removeAll();
    browser->findParameter("presetChannel")->setValue(Variant(int32(0)), true);
    ASSERT_TRUE(served([&] { return !browser->getRemotePresetList()->isLoading(); }));
    EXPECT_EQ(browser->getRemotePresetList()->countItems(), KVDemoPresetStore::kSlots);
}

// A list the connection's listing left empty (refused, as one that reaches the mixer before the
// subscription is) lists anew once the panel is synchronised.
TEST_F(RackListingTest, AListLeftEmptyByTheConnectionListsAnewOnceSynchronised)
{
    ASSERT_NO_FATAL_FAILURE(connectOnly());
    auto* browser = dynamic_cast<KVNextBrowserComponent*>(panel->getBrowser());
    ASSERT_NE(browser, nullptr);
    RemotePresetList& list = *browser->getRemotePresetList();
    ASSERT_EQ(panel->getSyncState() == QX::IControlPanel::kSyncCompleted, false);
    const String folder = list.getFolder();
    // The connection's listing gone and nothing listed.
    list.setFolder(String());
    list.reload();
    list.setFolder(folder);
    ASSERT_FALSE(list.isLoading());
    ASSERT_EQ(list.countItems(), 0);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == QX::IControlPanel::kSyncCompleted; }));
    ASSERT_TRUE(served([&] { return !list.isLoading() && list.countItems() > 0; }));
    EXPECT_EQ(list.countItems(), KVDemoPresetStore::kSlots);
}
