// The rack panels' preset browser: the kind buttons choose the tab, the channel tab follows the
// inspected channel's icon, and an audition keeps the state from before it in a file of the
// browser's own, so two panels auditioning at once each get their own state back; a store
// goes into the focused or the first empty slot of the R32 demo's memory.
#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "Plugins/korviapanel/presets/kvnextbrowsercomponent.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/model/consolocomponent.h"
#include "framework/components/listparam.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
            Url(String::fromUTF8("file://" KORVIAPANEL_THEME_SOURCE "/"), Url::kFolder)));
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
    ASSERT_TRUE(served([&] { return slotFiles().size() == before.size() + 1; }));
    for (const std::string& file : slotFiles())
        if (std::find(before.begin(), before.end(), file) == before.end())
        {
            EXPECT_EQ(file.rfind("07.", 0), 0u) << file;
            EXPECT_NE(file.find("Lead Vox.Vocal.channel"), std::string::npos) << file;
        }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(presets), {}), outside);
}
