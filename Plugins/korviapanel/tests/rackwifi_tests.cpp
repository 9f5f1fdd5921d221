// The rack panel's Wi-Fi setup against the R32 demo: the networks the demo lists, sorted by name,
// and a join that takes the password to the demo alone, shows the join message for 10 s of the
// fake clock and leaves no password behind on the panel; the Wi-Fi page from the module's theme
// rendered headless with the demo's networks.
#include "Plugins/korviapanel/setup/networksetupmanager.h"
#include "Plugins/korviapanel/tests/keytestsupport.h"
#include "Plugins/korviapanel/tests/racktestsupport.h"
#include "framework/components/application/commanddefinitionlist.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyksystem/zyksystem.h"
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

// The Wi-Fi page bound to the panel's manager.
class WifiPageTest : public RackPageTest
{
protected:
    // The R32 demo's networks listed on the panel, as they are 10 s after the demo's scan result.
    NetworkSetupManager* listDemoNetworks()
    {
        NetworkSetupManager* manager = panel->getNetworkSetup();
        if (!manager || !pumpUntil([&] { return propertyText(*panel, "anyWifiVisible") == "1"; }))
            return nullptr;
        manager->refresh();
        return manager->countNetworks() == 4 ? manager : nullptr;
    }
    // Whether a pixel of the cell, as rendered, matches.
    template <class Match>
    bool cellHas(ListView& list, int32 row, int32 column, Match&& match)
    {
        window.render();
        const Rect place = list.getWindowRect();
        const Rect cell = list.getCellRect(row, column);
        for (int32 y = place.top + cell.top; y < place.top + cell.bottom; ++y)
            for (int32 x = place.left + cell.left; x < place.left + cell.right; ++x)
                if (match(window.getBitmap().getPixel(x, y)))
                    return true;
        return false;
    }
};

// The pictures' own colours: the lock's light grey, the usable mark's green.
bool isLockPixel(uint32 argb)
{
    return (argb >> 24) > 0xC0 && ((argb >> 16) & 0xFF) > 0xD0 && ((argb >> 8) & 0xFF) > 0xD0 &&
           (argb & 0xFF) > 0xD0;
}
bool isArrowPixel(uint32 argb)
{
    const uint32 red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    return green > 0x90 && green > red + 0x30 && green > blue + 0x30;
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
    // A second mixer serves beside the panel's: the request is not for it.
    auto bystander = makeShared<VelkDemoServerComponent>();
    ASSERT_EQ(bystander->initialize(nullptr), kResultOk);
    ASSERT_TRUE(bystander->isServing());
    ASSERT_NE(bystander->getServerId(), demo->getServerId());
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
    settle();
    EXPECT_EQ(textOf(parameterAt(*bystander, "network/password")), "");
    EXPECT_NE(textOf(parameterAt(*bystander, "network/activenetwork")), "FOH Office");
    switchOff(nullptr, bystander.get());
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

// The mixer went away just before the join: the request could not go out, so the debug output
// names it, with the password masked, and the page shows no join message and keeps no password.
TEST_F(RackDemoTest, AJoinThatCannotGoOutIsLoggedWithThePasswordMaskedAndShowsNoJoinMessage)
{
    connectPanel();
    NetworkSetupManager* manager = panel->getNetworkSetup();
    ASSERT_NE(manager, nullptr);
    const int32 server = panel->getServerId();
    demo->terminate();
    ASSERT_EQ(panel->getServerId(), server);
    DebugClearWarnings();
    manager->getParameterByTag(NetworkSetupManager::kSsidTag)->setValue(Variant(String("FOH Office")), true);
    manager->getParameterByTag(NetworkSetupManager::kPasswordTag)->setValue(Variant(String("hunter2")), true);
    manager->join();

    std::vector<std::string> told;
    for (int32 i = 0; i < DebugCountWarnings(); ++i)
    {
        char text[1024] = {};
        ASSERT_EQ(DebugGetWarning(i, text, sizeof(text), nullptr), kResultOk);
        told.emplace_back(text);
    }
    EXPECT_EQ(told, std::vector<std::string>{"Message to server " + std::to_string(server) +
                                             " not sent: requestNetworkChange network {requestNetworkSSID: "
                                             "\"FOH Office\", requestNetworkPw: \"****\"}"});
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "0");
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kJoinNetworkMessageTag)), "");
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kPasswordTag)), "");
}

TEST(NetworkSetupCommands, JoinAndCancelAreDefinedByTheModule)
{
    std::vector<std::string> defined;
    for (const CommandDefinitionList::Entry* entry = CommandDefinitionList::instance().getFirst(); entry;
         entry = entry->next)
        if (std::string(entry->category) == NetworkSetupManager::kCommandCategory)
            defined.push_back(entry->name);
    EXPECT_EQ(defined, (std::vector<std::string>{"Join", "Cancel"}));
}

TEST(NetworkSetupList, TheStrengthPictureShowsTheFrameOfItsShareOfTheFrames)
{
    struct Case
    {
        float strength;
        int32 frames;
        int32 frame;
    };
    const Case cases[] = {{100, 4, 3}, {49, 4, 1}, {50, 4, 2},  {24.9f, 4, 0}, {0, 4, 0},  {-5, 4, 0},
                          {250, 4, 3}, {99, 4, 3}, {100, 1, 0}, {60, 0, 0},    {75, 10, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(NetworkSetupManager::ListModel::strengthFrame(c.strength, c.frames), c.frame)
            << c.strength << " of " << c.frames;
}

// The Wi-Fi page as a user meets it on the R32 demo: the demo's networks by name, a lock on the
// secured ones and the usable mark on each; picking a secured one opens the pop-up, whose
// password box shows dots; the join message shows while the mixer changes networks. The
// pictures stay in the build folder.
TEST_F(WifiPageTest, ThePageListsTheDemosNetworksAndItsPopupHidesThePasswordAndRendersToPng)
{
    connectPanel();
    advance(KVDemoServerComponent::kIdlePeriodMs);
    NetworkSetupManager* manager = listDemoNetworks();
    ASSERT_NE(manager, nullptr);
    openPage("KorviaNext/WifiSetup", *manager);
    auto* list = dynamic_cast<ListView*>(find("wifiList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->countRows(), 4);
    const bool secured[] = {false, false, true, true}; // Backline Guest, Catering, FOH Office, Stage Left
    for (int32 row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellHas(*list, row, NetworkSetupManager::kLockColumn, isLockPixel), secured[row]);
        EXPECT_TRUE(cellHas(*list, row, NetworkSetupManager::kCommonColumn, isArrowPixel));
        EXPECT_FALSE(cellHas(*list, row, NetworkSetupManager::kMarginColumn, isArrowPixel));
    }
    IParameter* password = manager->getParameterByTag(NetworkSetupManager::kPasswordTag);
    Control* passwordBox = controlFor(password);
    ASSERT_NE(passwordBox, nullptr);
    EXPECT_FALSE(isShown(*passwordBox));
    expectNoThemeWarnings();
    writePng("r32-wifi.png");

    // A click on "FOH Office" opens the pop-up with the password box.
    window.click(middleOfCell(*list, 2, NetworkSetupManager::kNameColumn));
    settle();
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kSsidTag)), "FOH Office");
    EXPECT_EQ(valueOf(manager->getParameterByTag(NetworkSetupManager::kShowPasswordTag)), 1);
    password->setValue(Variant(String("hunter2")), true);
    settle();
    EXPECT_TRUE(isShown(*passwordBox));
    writePng("r32-wifi-password.png");

    // Join: the message shows until the first tick after 10 s, and no password stays behind.
    Control* join = controlFor(manager->findParameter("passwordJoin"));
    ASSERT_NE(join, nullptr);
    window.click(middleOf(join->getWindowRect()));
    settle();
    EXPECT_EQ(textOf(password), "");
    Control* message = controlFor(manager->getParameterByTag(NetworkSetupManager::kJoinNetworkMessageTag));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(isShown(*message));
    writePng("r32-wifi-joining.png");
    advance(NetworkSetupManager::kJoinShownMs + NetworkSetupManager::kTimerPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return !isShown(*message); }));
}

// The password typed into the pop-up's box and Return join the network picked; Return in the
// empty box joins nothing.
TEST_F(WifiPageTest, ReturnInThePasswordBoxJoinsWithThePasswordTyped)
{
    connectPanel();
    advance(KVDemoServerComponent::kIdlePeriodMs);
    NetworkSetupManager* manager = listDemoNetworks();
    ASSERT_NE(manager, nullptr);
    openPage("KorviaNext/WifiSetup", *manager);
    auto* list = dynamic_cast<ListView*>(find("wifiList"));
    ASSERT_NE(list, nullptr);
    window.click(middleOfCell(*list, 2, NetworkSetupManager::kNameColumn)); // "FOH Office", secured
    settle();
    Control* passwordBox = controlFor(manager->getParameterByTag(NetworkSetupManager::kPasswordTag));
    ASSERT_NE(passwordBox, nullptr);
    ASSERT_EQ(window.getFocusView(), passwordBox);

    pressKey(window, KeyEvent::kKeyReturn);
    settle();
    EXPECT_EQ(valueOf(manager->getParameterByTag(NetworkSetupManager::kShowPasswordTag)), 1);
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "0");

    typeText(window, "hunter2");
    pressKey(window, KeyEvent::kKeyReturn);
    settle();
    EXPECT_EQ(valueOfProperty(*manager, "networkChanging"), "1");
    EXPECT_EQ(textOf(manager->getParameterByTag(NetworkSetupManager::kJoinNetworkMessageTag)),
              "Joining network: FOH Office ...");
    EXPECT_TRUE(pumpUntil([&] { return textOf(parameterAt(*demo, "network/password")) == "hunter2"; }));
    EXPECT_FALSE(isShown(*passwordBox));
}
