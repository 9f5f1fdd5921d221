// The rack panels' preset browser: the kind buttons choose the tab, the channel tab follows the
// inspected channel's icon, and an audition keeps the state from before it in a file of the
// browser's own, so two panels auditioning at once each get their own state back.
#include "Plugins/korviapanel/presets/kvnextbrowsercomponent.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/model/consolocomponent.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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
