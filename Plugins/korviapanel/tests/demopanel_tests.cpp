// The C32 demo mixer and a C32 console panel in one process, as the host puts them together:
// the demo is switched on, a network listener learns of it through the network library, the
// panel connects to what it learnt and mirrors the demo; then edits travel both ways.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "componenttree/client/networklistener.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/objects/uid.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::ConsoloComponent;
using Vantorin::QX::IControlPanel;
using Vantorin::QX::ServerDescription;

namespace
{

constexpr const char* kDemoTitle = "Korvia C32NX Demo";
constexpr int32 kInputs = 32;

// What the host's network presentation learns: every server the library announces, as the
// description a panel connects to.
class Discovery : public Vantorin::QX::NetworkListener
{
public:
    std::vector<SharedPtr<ServerDescription>> servers;

    ServerDescription* find(const char* title) const
    {
        for (const SharedPtr<ServerDescription>& server : servers)
            if (server->getTitle().toUtf8() == title)
                return server.get();
        return nullptr;
    }

protected:
    void onServerAvailable(ServerDescription* description) override
    {
        if (description)
            servers.emplace_back(description);
    }
    void onServerUnavailable(int32) override {}
    void onErrorReported(int32, const String&, uint16) override {}
};

// The C32 panel, keeping a line for every packet the demo sends it.
class TracedPanel : public ZarnMixerComponent
{
public:
    PacketTrace trace;

    Vantorin::QX::tresult handleEvent(void* context, const Vantorin::QX::Packet* packet) override
    {
        trace.record(*packet);
        return ZarnMixerComponent::handleEvent(context, packet);
    }
};

std::string textOf(IParameter& parameter)
{
    String text;
    parameter.getString(text);
    return text.toUtf8();
}

double numberOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// The same value on both sides: the same text for a string, the same number to a float's
// precision for any other.
bool sameValue(IParameter& demo, IParameter& panel)
{
    if (demo.getType() == IParameter::kString)
        return textOf(demo) == textOf(panel);
    const double tolerance = 1e-5 * std::max(1.0, std::fabs(numberOf(demo)));
    return std::fabs(numberOf(demo) - numberOf(panel)) <= tolerance;
}

class DemoPanelTest : public DemoTest
{
protected:
    SharedPtr<Discovery> discovery;
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<TracedPanel> panel;

    void SetUp() override
    {
        DemoTest::SetUp();
        discovery = makeShared<Discovery>();
        QXGetNetworkManager()->addListener(discovery.get());
        demo = makeShared<ZarnDemoServerComponent>();
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        panel = makeShared<TracedPanel>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        switchOff(panel.get(), demo.get());
        if (discovery)
            QXGetNetworkManager()->removeListener(discovery.get());
        panel.reset();
        demo.reset();
        discovery.reset();
        DemoTest::TearDown();
    }

    // The demo as the host finds it, and the panel connected to it and synchronised.
    void connectPanel()
    {
        ASSERT_TRUE(pumpUntil([&] { return discovery->find(kDemoTitle) != nullptr; }));
        ASSERT_EQ(panel->connect(discovery->find(kDemoTitle)), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
        settle();
    }

    IParameter& onDemo(const std::string& path)
    {
        IParameter* parameter = parameterAt(*demo, path.c_str());
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? *parameter : *parameterAt(*demo, "line/ch1/name");
    }
    IParameter& onPanel(const std::string& path)
    {
        IParameter* parameter = parameterAt(*panel, path.c_str());
        EXPECT_NE(parameter, nullptr) << path;
        return parameter ? *parameter : *parameterAt(*panel, "line/ch1/name");
    }
    static bool isOn(IParameter& parameter) { return numberOf(parameter) != 0; }
};

} // namespace

TEST_F(DemoPanelTest, DiscoveredDemoTellsThePanelItsPermissionsThenSynchronisesIt)
{
    ASSERT_TRUE(pumpUntil([&] { return discovery->find(kDemoTitle) != nullptr; }));
    ServerDescription& found = *discovery->find(kDemoTitle);
    EXPECT_EQ(found.getVersion().toUtf8(), "1");
    EXPECT_EQ(found.getType().toUtf8(), "AUD");
    char modelClass[UID::kTextSize];
    found.getModelClassId().print(modelClass);
    EXPECT_STREQ(modelClass, "{BB9778E4-DF19-53E6-BCF3-8030F2435095}");
    EXPECT_EQ(found.getServerId(), demo->getServerId());

    connectPanel();
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncCompleted);
    const std::vector<std::string> handshake{"BO perm 01 01 00 00 00 00 00", "ZM Synchronize",
                                             "JM SubscriptionReply"};
    ASSERT_GE(panel->trace.lines.size(), handshake.size());
    EXPECT_EQ(std::vector<std::string>(panel->trace.lines.begin(), panel->trace.lines.begin() + 3),
              handshake);
    Variant deviceType;
    ASSERT_TRUE(panel->getProperty(deviceType, "deviceType"));
    EXPECT_EQ(deviceType.asString().toUtf8(), "demo");

    // All mixes allowed: the permissions page is open and every aux mix may be changed.
    KVPermisssionsComponent* permissions = panel->getPermissions();
    ASSERT_NE(permissions, nullptr);
    EXPECT_TRUE(isOn(*permissions->findParameter("permissionsAccess")));
    for (int32 n = 1; n <= 32; ++n)
    {
        Variant allowed;
        ASSERT_TRUE(permissions->getProperty(allowed, CString(("aux" + std::to_string(n)).c_str()))) << n;
        EXPECT_EQ(allowed.asInt(), 1) << n;
    }
}

TEST_F(DemoPanelTest, PanelMirrorsTheTemplatesChannelsWithEveryValueOfTheDemo)
{
    connectPanel();
    // The panel's own channel groups, the template's channels in each and no channel past them.
    for (const GroupSize& size : kZarnGroups)
    {
        ObjectNode* group = panel->findChild(String(size.group));
        ASSERT_NE(group, nullptr) << size.group;
        EXPECT_TRUE(group->isKindOf(Vantorin::QX::ChannelGroupComponent::kClass)) << size.group;
        EXPECT_EQ(group->countChildren(), size.channels) << size.group;
        EXPECT_EQ(group->findChild(String("ch").appendIntValue(size.channels + 1)), nullptr) << size.group;
    }
    ObjectNode* inputs = panel->findChild(String("line"));
    for (int32 i = 0; i < inputs->countChildren(); ++i)
        EXPECT_TRUE(inputs->getChild(i)->isKindOf(Vantorin::QX::ChannelComponent::kClass)) << i;
    struct Named
    {
        const char* channel;
        const char* name;
    };
    const Named names[] = {{"line/ch1", "Ch. 1"},      {"fxbus/ch2", "FX B"},
                           {"return/ch2", "Return B"}, {"return/ch3", "Tape In"},
                           {"return/ch4", "Dig Ret"},  {"talkback/ch1", "Talkback"}};
    for (const Named& named : names)
    {
        EXPECT_EQ(textOf(onPanel(std::string(named.channel) + "/name")), named.name) << named.channel;
        EXPECT_EQ(textOf(onPanel(std::string(named.channel) + "/username")), named.name) << named.channel;
    }
    EXPECT_EQ(textOf(onPanel("line/ch7/chnum")), "07");

    // Every parameter the demo publishes has its mirror on the panel, with the demo's value.
    int32 published = 0;
    forEachParameter(*demo,
                     [&](const std::string& path, IParameter& parameter)
                     {
                         if (!parameter.getState(ConsoloComponent::kRemote))
                             return;
                         ++published;
                         IParameter* mirror = parameterAt(*panel, path.c_str());
                         ASSERT_NE(mirror, nullptr) << path;
                         EXPECT_TRUE(sameValue(parameter, *mirror))
                             << path << ": demo " << textOf(parameter) << ", panel " << textOf(*mirror);
                     });
    EXPECT_GT(published, 5000);
}

TEST_F(DemoPanelTest, FaderMovedOnThePanelReachesTheDemo)
{
    connectPanel();
    IParameter& fader = onPanel("line/ch1/volume");
    fader.beginEdit();
    fader.setNormalized(0.75f, true);
    fader.endEdit();
    IParameter& mixer = onDemo("line/ch1/volume");
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(mixer.getNormalized() - 0.75f) < 1e-4f; }));
    EXPECT_TRUE(sameValue(mixer, fader));
    EXPECT_FALSE(mixer.getState(ConsoloComponent::kEditing));
    // Only the fader moved.
    EXPECT_TRUE(sameValue(onDemo("line/ch2/volume"), onPanel("line/ch2/volume")));
    EXPECT_NE(numberOf(onDemo("line/ch1/volume")), numberOf(onDemo("line/ch2/volume")));
}

TEST_F(DemoPanelTest, MuteChangedOnTheDemoReachesThePanel)
{
    connectPanel();
    IParameter& mute = onPanel("line/ch3/mute");
    ASSERT_FALSE(isOn(mute));
    onDemo("line/ch3/mute").setValue(Variant(int32(1)), true);
    ASSERT_TRUE(pumpUntil([&] { return isOn(mute); }));
    EXPECT_FALSE(isOn(onPanel("line/ch4/mute")));
}

TEST_F(DemoPanelTest, SelectingInput5DeselectsEveryOtherInputOnDemoAndPanelAndLeavesTheBuses)
{
    connectPanel();
    // An input and a bus were selected before; the user selects a strip as its view does.
    const auto strip = [&](const char* path)
    { return static_cast<Vantorin::QX::ChannelComponent*>(panel->lookupChild(String(path))); };
    for (const char* channel : {"line/ch1", "aux/ch2"})
    {
        strip(channel)->select();
        ASSERT_TRUE(pumpUntil([&] { return isOn(onDemo(std::string(channel) + "/select")); })) << channel;
    }
    settle();

    strip("line/ch5")->select();
    ASSERT_TRUE(pumpUntil([&] { return !isOn(onPanel("line/ch1/select")); }));
    settle();
    for (int32 j = 1; j <= kInputs; ++j)
    {
        const std::string select = "line/ch" + std::to_string(j) + "/select";
        EXPECT_EQ(isOn(onDemo(select)), j == 5) << select;
        EXPECT_EQ(isOn(onPanel(select)), j == 5) << select;
    }
    EXPECT_TRUE(isOn(onDemo("aux/ch2/select")));
    EXPECT_TRUE(strip("aux/ch2")->isSelected());
    EXPECT_TRUE(strip("line/ch5")->isSelected());
}
