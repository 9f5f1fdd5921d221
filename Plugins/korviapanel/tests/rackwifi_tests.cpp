// The rack panel's Wi-Fi setup against the R32 demo: the networks the demo lists, sorted by name,
// and a join that takes the password to the demo alone, shows the join message for 10 s of the
// fake clock and leaves no password behind on the panel.
#include "Plugins/korviapanel/setup/networksetupmanager.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::NetworkSetupManager;

namespace
{

std::string valueOfProperty(NetworkSetupManager& manager, const char* name)
{
    Variant value;
    manager.getProperty(value, CString(name));
    return std::to_string(value.asInt());
}

} // namespace

TEST_F(RackDemoTest, TheWifiListShowsTheDemosNetworksSortedByNameTenSecondsAfterTheyChanged)
{
    connectPanel();
    NetworkSetupManager* manager = panel->getNetworkSetup();
    ASSERT_NE(manager, nullptr);
    // The demo's scan result follows the subscription at its next tick.
    advance(KVDemoServerComponent::kIdlePeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return propertyText(*panel, "anyWifiVisible") == "1"; }));
    EXPECT_NE(manager->getRefreshDue(), 0);
    EXPECT_EQ(manager->countNetworks(), 0);
    advance(KVNextMixerComponent::kWifiRefreshDelayMs + NetworkSetupManager::kTimerPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return manager->countNetworks() == 4; }));
    struct Row
    {
        const char* name;
        bool secured;
        float strength;
    };
    const Row rows[] = {{"Backline Guest", false, 23},
                        {"Catering", false, 64},
                        {"FOH Office", true, 47},
                        {"Stage Left", true, 82}};
    for (int32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        NetworkSetupManager::Wifi* wifi = manager->getNetworkAt(i);
        EXPECT_EQ(wifi->name.toUtf8(), rows[i].name);
        EXPECT_EQ(wifi->secured, rows[i].secured);
        EXPECT_EQ(wifi->strength, rows[i].strength);
        EXPECT_TRUE(wifi->common);
        EXPECT_EQ(manager->getList().getItemAt(i)->getTitle().toUtf8(), rows[i].name);
    }
    EXPECT_EQ(valueOfProperty(*manager, "hasWifi"), "1");
    EXPECT_EQ(valueOfProperty(*manager, "anyCommonWifi"), "1");
    EXPECT_EQ(propertyText(*panel, "anyWifiVisible"), "1");
}

TEST_F(RackDemoTest, AJoinTakesThePasswordToTheDemoAloneAndLeavesNoneOnThePanel)
{
    connectPanel();
    NetworkSetupManager* manager = panel->getNetworkSetup();
    ASSERT_NE(manager, nullptr);
    advance(KVDemoServerComponent::kIdlePeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return propertyText(*panel, "anyWifiVisible") == "1"; }));
    manager->refresh();
    ASSERT_EQ(manager->countNetworks(), 4);
    IParameter* password = manager->getParameterByTag(NetworkSetupManager::kPasswordTag);

    // A secured network asks for the password; Return in an empty box does nothing.
    manager->selectNetwork(*manager->getNetworkAt(2));
    EXPECT_EQ(valueOf(manager->getParameterByTag(NetworkSetupManager::kShowPasswordTag)), 1);
    EXPECT_EQ(valueOf(manager->getParameterByTag(NetworkSetupManager::kNeedsPasswordTag)), 1);
    const EditControlEvent returnKey;
    EXPECT_FALSE(manager->onEditControlEvent(returnKey, CString("password")));
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "0");

    password->setValue(Variant(String("hunter2")), true);
    EXPECT_TRUE(manager->onEditControlEvent(returnKey, CString("password")));
    ASSERT_TRUE(
        pumpUntil([&] { return textOf(parameterAt(*demo, "network/activenetwork")) == "FOH Office"; }));
    EXPECT_EQ(textOf(parameterAt(*demo, "network/password")), "hunter2");
    // The mixer keeps the password to itself; the panel holds none once the pop-up closed.
    ASSERT_TRUE(
        pumpUntil([&] { return textOf(parameterAt(*panel, "network/activenetwork")) == "FOH Office"; }));
    EXPECT_EQ(textOf(parameterAt(*panel, "network/password")), "");
    EXPECT_EQ(textOf(password), "");
    EXPECT_EQ(valueOf(manager->getParameterByTag(NetworkSetupManager::kShowPasswordTag)), 0);
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kJoinNetworkMessageTag)),
              "Joining network: FOH Office ...");

    // The message stays until the first tick after 10 s.
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "1");
    advance(NetworkSetupManager::kJoinShownMs);
    settle();
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "1");
    advance(NetworkSetupManager::kTimerPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return valueOfProperty(*manager, "networkChanging") == "0"; }));
}

TEST_F(RackDemoTest, AJoinWithoutAMixerSendsNothingAndOnlyClosesThePopup)
{
    auto offline = makeShared<VelkMixerComponent>();
    ASSERT_EQ(offline->initialize(nullptr), kResultOk);
    NetworkSetupManager* manager = offline->getNetworkSetup();
    ASSERT_NE(manager, nullptr);
    manager->getParameterByTag(NetworkSetupManager::kSsidTag)->setValue(Variant(String("FOH Office")), true);
    manager->getParameterByTag(NetworkSetupManager::kPasswordTag)->setValue(Variant(String("hunter2")), true);
    manager->join();
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "0");
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kPasswordTag)), "");
    offline->terminate();
}
