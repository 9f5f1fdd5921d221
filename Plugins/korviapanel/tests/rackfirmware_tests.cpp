// The rack mixers' firmware update as the panel drives it: its states follow a fixed table of
// transitions, the update starts only after the confirmation, a resynchronised "do_upgrade" of
// 0 finishes nothing but an update in progress, and the mixer's own texts stay as it sent them.
#include "Plugins/korviapanel/rack/kvnextfirmwareupdatecomponent.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Update = KVNextFirmwareUpdateComponent;

namespace
{

// The component with the mixer's "FirmwareUpgrade" list as the tree builder gives it.
SharedPtr<Update> makeUpdate()
{
    auto update = makeShared<Update>();
    ParamList& params = update->getParams();
    params.addParam("do_upgrade", Update::kDoUpgradeTag);
    params.addString("title", Update::kTitleTag);
    params.addString("msg1", Update::kMsg1Tag);
    params.addString("msg2", Update::kMsg2Tag);
    params.addFloat(0, 1, "progress", Update::kProgressTag);
    EXPECT_EQ(update->initialize(nullptr), kResultOk);
    return update;
}

// The user presses the panel's momentary button and lets it go.
void press(Update& update, int32 tag)
{
    update.getParameterByTag(tag)->setValue(Variant(int32(1)), true);
    update.getParameterByTag(tag)->setValue(Variant(int32(0)), true);
}

// The mixer (or a resynchronisation) changes a mirrored value.
void fromMixer(Update& update, int32 tag, const Variant& value)
{
    update.getParameterByTag(tag)->setValue(value, false);
}

// Every control of the view that shows the text, bound or titled.
void collectShowing(View& view, const std::string& text, std::vector<Control*>& found)
{
    if (auto* control = dynamic_cast<Control*>(&view); control && control->displayText() == text)
        found.push_back(control);
    for (int32 i = 0; i < view.countChildren(); i++)
        collectShowing(*view.getChild(i), text, found);
}

int32 doUpgrade(Update& update)
{
    Variant value;
    update.getParameterByTag(Update::kDoUpgradeTag)->getValue(value);
    return value.asInt();
}

} // namespace

TEST(RackFirmwareUpdate, EveryEventInEveryStateFollowsTheTable)
{
    enum Action
    {
        check,
        reset,
        execute,
        upgradeDone
    };
    // Each state reached the way the user reaches it.
    const auto reach = [](Update& update, int32 state)
    {
        if (state >= Update::kConfirm)
            press(update, Update::kCheckUpdateTag);
        if (state >= Update::kInProgress)
            press(update, Update::kExecuteTag);
        if (state >= Update::kFinished)
            fromMixer(update, Update::kDoUpgradeTag, Variant(int32(0)));
        ASSERT_EQ(update.getState(), state);
    };
    struct Case
    {
        int32 from;
        Action action;
        int32 to;
        int32 doUpgrade; // after the action
    };
    const Case cases[] = {
        {0, check, 1, 0}, {0, reset, 0, 0}, {0, execute, 0, 0}, {0, upgradeDone, 0, 0},
        {1, check, 1, 0}, {1, reset, 0, 0}, {1, execute, 2, 1}, {1, upgradeDone, 1, 0},
        {2, check, 1, 1}, {2, reset, 0, 1}, {2, execute, 2, 1}, {2, upgradeDone, 3, 0},
        {3, check, 1, 0}, {3, reset, 0, 0}, {3, execute, 3, 0}, {3, upgradeDone, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " action " << c.action);
        SharedPtr<Update> update = makeUpdate();
        reach(*update, c.from);
        switch (c.action)
        {
        case check:
            press(*update, Update::kCheckUpdateTag);
            break;
        case reset:
            press(*update, Update::kResetTag);
            break;
        case execute:
            press(*update, Update::kExecuteTag);
            break;
        case upgradeDone:
            fromMixer(*update, Update::kDoUpgradeTag, Variant(int32(0)));
            break;
        }
        EXPECT_EQ(update->getState(), c.to);
        EXPECT_EQ(doUpgrade(*update), c.doUpgrade);
        update->terminate();
    }
}

TEST(RackFirmwareUpdate, APowerCycleTextKeepsTheUpdateInProgressUntilReset)
{
    struct Case
    {
        int32 tag;
        const char* text;
        int32 stateAfterDone;
    };
    const Case cases[] = {{Update::kMsg2Tag, "Please POWER CYCLE the mixer", Update::kInProgress},
                          {Update::kMsg1Tag, "power cycle now", Update::kInProgress},
                          {Update::kMsg1Tag, "Writing flash", Update::kFinished}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SharedPtr<Update> update = makeUpdate();
        press(*update, Update::kCheckUpdateTag);
        press(*update, Update::kExecuteTag);
        fromMixer(*update, c.tag, Variant(String::fromUTF8(c.text)));
        fromMixer(*update, Update::kDoUpgradeTag, Variant(int32(0)));
        EXPECT_EQ(update->getState(), c.stateAfterDone);
        press(*update, Update::kResetTag);
        EXPECT_EQ(update->getState(), Update::kNone);
        EXPECT_EQ(textOf(update->getParameterByTag(c.tag)), "");
        update->terminate();
    }
}

TEST(RackFirmwareUpdate, TheRackTemplatesBuildItAsFirmwareupdate)
{
    GetMainLoop().setMainThread();
    ASSERT_TRUE(loadDefinitions());
    auto r32 = makeShared<VelkMixerComponent>();
    ASSERT_EQ(r32->initialize(nullptr), kResultOk);
    auto* update =
        unknown_cast<Update>(static_cast<IObjectNode*>(r32->lookupChild(String("firmwareupdate"))));
    ASSERT_NE(update, nullptr);
    for (const char* name : {"do_upgrade", "title", "msg1", "msg2", "progress", "checkUpdate", "reset",
                             "execute", "upgradeState"})
        EXPECT_NE(update->findParameter(name), nullptr) << name;
    r32->terminate();
}

// The R32 demo performs the update a panel starts and ends it with its own texts: the panel
// shows the failure title as the mixer sent it.
TEST_F(RackDemoTest, TheDemoUpdateEndsFinishedOrWithItsFailureTitle)
{
    connectPanel();
    auto* update =
        unknown_cast<Update>(static_cast<IObjectNode*>(panel->lookupChild(String("firmwareupdate"))));
    ASSERT_NE(update, nullptr);
    struct Case
    {
        bool fails;
        const char* title;
        const char* msg1;
    };
    const Case cases[] = {{false, VelkDemoServerComponent::kUpdateTitle, "Firmware is up to date"},
                          {true, VelkDemoServerComponent::kUpdateFailedTitle, "No firmware image found"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        demo->setFirmwareUpdateFails(c.fails);
        press(*update, Update::kCheckUpdateTag);
        press(*update, Update::kExecuteTag);
        EXPECT_EQ(update->getState(), Update::kInProgress);
        ASSERT_TRUE(pumpUntil([&] { return demo->isUpdating(); }));
        for (int32 step = 0; step < VelkDemoServerComponent::kUpdateSteps && demo->isUpdating(); ++step)
        {
            advance(VelkDemoServerComponent::kUpdateStepMs);
            settle();
        }
        ASSERT_TRUE(pumpUntil([&] { return update->getState() == Update::kFinished; }));
        EXPECT_EQ(textOf(update->getParameterByTag(Update::kTitleTag)), c.title);
        EXPECT_EQ(textOf(update->getParameterByTag(Update::kMsg1Tag)), c.msg1);
        EXPECT_EQ(doUpgrade(*update), 0);
        press(*update, Update::kResetTag);
        EXPECT_EQ(update->getState(), Update::kNone);
    }
}

class FirmwarePageTest : public RackPageTest
{
protected:
    Update* update = nullptr;

    void openUpdatePage()
    {
        update =
            unknown_cast<Update>(static_cast<IObjectNode*>(panel->lookupChild(String("firmwareupdate"))));
        ASSERT_NE(update, nullptr);
        openPage("KorviaNext/SettingsNextFirmwareUpgrade", *update);
    }
    // Whether the page shows the text where the user can see it.
    bool shows(const std::string& text)
    {
        settle();
        std::vector<Control*> found;
        collectShowing(*View::fromIView(page.get()), text, found);
        for (Control* control : found)
            if (isShown(*control))
                return true;
        return false;
    }
    void click(int32 tag)
    {
        Control* button = nullptr;
        // The button of the state shown: the first visible one bound to the parameter.
        std::vector<View*> pending{View::fromIView(page.get())};
        while (!pending.empty() && !button)
        {
            View* view = pending.back();
            pending.pop_back();
            if (auto* control = dynamic_cast<Control*>(view);
                control && control->getParameter() == update->getParameterByTag(tag) && isShown(*control))
                button = control;
            for (int32 i = 0; i < view->countChildren(); i++)
                pending.push_back(view->getChild(i));
        }
        ASSERT_NE(button, nullptr) << tag;
        window.click(middleOf(button->getWindowRect()));
        settle();
    }
};

// The update page on the R32 demo as a user goes through it: the mixer's firmware version and
// the check, the confirmation, the mixer's progress, and at the end the failure title as the
// mixer sent it under the neutral heading "Update finished". Each look's picture stays in the
// build folder.
TEST_F(FirmwarePageTest, EachStateShowsItsLookAndAFailedUpdateItsOwnTitleUnderTheNeutralHeading)
{
    connectPanel();
    panel->findParameterByPath(String("global/dspversion"))->fromString(String("2.4.1"), false);
    openUpdatePage();
    expectNoThemeWarnings();
    EXPECT_TRUE(shows("Firmware Version:"));
    EXPECT_TRUE(shows("2.4.1"));
    EXPECT_FALSE(shows("Proceed?"));
    writePng("r32-firmware-none.png");

    click(Update::kCheckUpdateTag);
    EXPECT_EQ(update->getState(), Update::kConfirm);
    EXPECT_TRUE(shows("Proceed?"));
    EXPECT_FALSE(shows("Firmware Version:"));
    writePng("r32-firmware-confirm.png");

    demo->setFirmwareUpdateFails(true);
    click(Update::kExecuteTag);
    EXPECT_EQ(update->getState(), Update::kInProgress);
    ASSERT_TRUE(pumpUntil([&] { return demo->isUpdating(); }));
    advance(VelkDemoServerComponent::kUpdateStepMs);
    ASSERT_TRUE(pumpUntil([&] { return shows("Installing firmware"); }));
    EXPECT_TRUE(shows(VelkDemoServerComponent::kUpdateTitle));
    EXPECT_FALSE(shows("Update finished"));
    writePng("r32-firmware-progress.png");

    for (int32 step = 0; step < VelkDemoServerComponent::kUpdateSteps && demo->isUpdating(); ++step)
    {
        advance(VelkDemoServerComponent::kUpdateStepMs);
        settle();
    }
    ASSERT_TRUE(pumpUntil([&] { return update->getState() == Update::kFinished; }));
    EXPECT_TRUE(shows("Update finished"));
    EXPECT_TRUE(shows(VelkDemoServerComponent::kUpdateFailedTitle));
    EXPECT_TRUE(shows("No firmware image found"));
    EXPECT_TRUE(shows("The mixer keeps its firmware"));
    writePng("r32-firmware-finished.png");

    click(Update::kResetTag);
    EXPECT_EQ(update->getState(), Update::kNone);
    EXPECT_TRUE(shows("Firmware Version:"));
    EXPECT_FALSE(shows("Update finished"));
}
