// The global component's remote key-listen: focusing another channel switches it off (and the
// mixer hears of it), and switching it on opens the focused channel's gate key-listen.
#include "Plugins/korviapanel/mixer/kvglobalcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/channelinspector.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::QX::ChannelComponent;
using Vantorin::QX::ChannelGroupComponent;
using Vantorin::QX::ChannelInspector;

namespace
{

// Reads the value through a Variant and converts it to an integer, so the switches compare with
// plain 0 and 1.
int32 valueOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

// The panel owns what adopt hands it.
template <class T>
T* adopt(Component& parent, SharedPtr<T> child)
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // after a failure the test runs on.
    EXPECT_TRUE(parent.addChild(child.get()));
    // detach gives up the reference without releasing it, so the caller gets a plain pointer it
    // must not release.
    return child.detach();
}

// Builds a small tree afresh for each test: a "line" group of three channels, each with a gate,
// beside the global component. The raw pointers are borrowed from the tree under panel.
class GlobalComponentTest : public ::testing::Test
{
protected:
    SharedPtr<KVMixerComponent> panel = makeShared<KVMixerComponent>();
    KVGlobalComponent* global = nullptr;
    IParameter* remoteKeyListen = nullptr;
    IParameter* gateKeyListen[3] = {};

    void SetUp() override
    {
        auto* line = adopt(*panel, makeShared<ChannelGroupComponent>(String("line")));
        for (int i = 0; i < 3; i++)
        {
            // Names count from 1, indexes from 0: gateKeyListen[1] belongs to "ch2".
            auto* channel = adopt(*line, makeShared<ChannelComponent>(String("ch").appendIntValue(i + 1)));
            auto* gate = adopt(*channel, makeShared<Vantorin::QX::RemoteComponent>(String("gate")));
            gateKeyListen[i] = gate->getParams().addParam("keylisten", KVGlobalComponent::kGateKeyListenTag);
        }
        global = adopt(*panel, makeShared<KVGlobalComponent>(String("global")));
        remoteKeyListen =
            global->getParams().addParam("remote_keylisten", KVGlobalComponent::kRemoteKeyListenTag);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override { panel->terminate(); }

    ChannelInspector& inspector() { return *panel->findChannelInspector(String("ChannelInspector")); }
};

} // namespace

TEST_F(GlobalComponentTest, FocusingAChannelSwitchesKeyListenOffAndAimsItAtThatChannelsGate)
{
    // Starts from 1, so the 0 expected after the focus change proves a switch-off.
    remoteKeyListen->setValue(Variant(int32(1)), false);
    inspector().setFocusChannel(inspector().getChannelAt(1));
    EXPECT_EQ(valueOf(remoteKeyListen), 0);
    EXPECT_EQ(global->getKeyListenTarget(), gateKeyListen[1]);

    // Only the focused channel's gate may follow: gate 1 goes to 1 and back to 0, gate 0 stays at
    // 0.
    remoteKeyListen->setValue(Variant(int32(1)), true);
    EXPECT_EQ(valueOf(gateKeyListen[1]), 1);
    EXPECT_EQ(valueOf(gateKeyListen[0]), 0);
    remoteKeyListen->setValue(Variant(int32(0)), true);
    EXPECT_EQ(valueOf(gateKeyListen[1]), 0);
}

TEST_F(GlobalComponentTest, WithoutAFocusedGateKeyListenStaysTheMixersAlone)
{
    inspector().setFocusChannel(nullptr);
    EXPECT_EQ(global->getKeyListenTarget(), nullptr);
    remoteKeyListen->setValue(Variant(int32(1)), true);
    // Checks all three gates, since a target left over from an earlier focus would show as a 1.
    for (IParameter* gate : gateKeyListen)
        EXPECT_EQ(valueOf(gate), 0);
}
