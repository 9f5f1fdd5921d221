// Meter packets applied to a C32 panel: levels to the strips' meters (the inputs from the block
// that "metermode" picks, stereo strips in pairs), fader positions to the faders except one the
// user holds or has just let go of, and packets that do not decode leave everything as it was.
#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "dspkit/meterdisplaymodel.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::RemoteParamValue;

namespace
{

class MeterDispatchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(loadDefinitions());
        panel = new ZarnMixerComponent;
    }
    static void TearDownTestSuite()
    {
        if (panel)
            panel->release();
        panel = nullptr;
    }
    void SetUp() override
    {
        GetMainLoop().setTickSource(&clock);
        setMeterMode(0);
    }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }

    static ZarnMixerComponent* panel;
    FakeClock clock{2000000};

    static KVChannelComponent* strip(int32 group, int32 index)
    {
        Vantorin::QX::ChannelGroupComponent* found = panel->getChannelGroup(group);
        return found ? unknown_cast<KVChannelComponent>(static_cast<IObjectNode*>(found->getChild(index)))
                     : nullptr;
    }
    // The strip's meter as its views show it (the model is made on first use).
    static double meter(int32 group, int32 index, int32 side = 0)
    {
        KVChannelComponent* channel = strip(group, index);
        channel->createMeterModel(1);
        return channel->getMeterModel()->getPosition(0, side);
    }
    static double fader(int32 group, int32 index, int32 tag)
    {
        return RemoteParamValue(strip(group, index)->getParameterByTag(tag)).getRemote();
    }
    static void setMeterMode(int32 mode)
    {
        panel->getParameterByTag(KVMixerComponent::kMeterModeTag)->setValue(Variant(mode), false);
    }
    static void send(const MeterRecord& record)
    {
        panel->dispatchMeters(record.bytes.data(), record.bytes.size());
    }
};

ZarnMixerComponent* MeterDispatchTest::panel = nullptr;

constexpr int32 kLine = KVMixerComponent::kLine;
constexpr int32 kReturn = KVMixerComponent::kReturn;
constexpr int32 kMain = KVMixerComponent::kMain;

} // namespace

TEST_F(MeterDispatchTest, ALevelReadingPlacesTheInputsMeter)
{
    struct Case
    {
        const char* name;
        bool sixteenBit;
        uint16_t raw;
        double position;
    };
    // Rising, so that the meter's fall between readings plays no part.
    const Case cases[] = {
        {"'MB' 0", false, 0, 0.0},
        {"'MS' a quarter", true, 16384, 0.4994},
        {"'MB' 255", false, 255, 1.0},
        {"'MS' 65535", true, 65535, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        meter(kLine, 4);
        send(MeterRecord(c.sixteenBit, "levl", {{0, 0, 5}}, {0, 0, 0, 0, c.raw}));
        EXPECT_NEAR(meter(kLine, 4), c.position, 0.002);
    }
}

TEST_F(MeterDispatchTest, MeterModeTwoShowsTheInputsSecondBlockAndOnlyThat)
{
    const MeterRecord both(false, "levl", {{0, 0, 1}, {9, 1, 1}}, {255, 0});
    meter(kLine, 0);
    setMeterMode(2);
    send(both);
    EXPECT_NEAR(meter(kLine, 0), 0.0, 1e-6);
    setMeterMode(0);
    send(both);
    EXPECT_NEAR(meter(kLine, 0), 1.0, 1e-6);
}

TEST_F(MeterDispatchTest, AReductionForTheSecondBlockFindsNoGroup)
{
    IParameter* reduction = strip(kLine, 0)->getParameterByTag(KVChannelComponent::kTagReduction);
    const double before = RemoteParamValue(reduction).getRemote();
    send(MeterRecord(false, "redu", {{9, 0, 1}}, {128}));
    EXPECT_DOUBLE_EQ(RemoteParamValue(reduction).getRemote(), before);
}

TEST_F(MeterDispatchTest, StereoReturnsTakeTheirReadingsInPairs)
{
    meter(kReturn, 0);
    meter(kReturn, 1);
    meter(kReturn, 2);
    send(MeterRecord(false, "levl", {{1, 0, 2}}, {255, 0, 0, 255}));
    EXPECT_NEAR(meter(kReturn, 0, 0), 1.0, 1e-6);
    EXPECT_NEAR(meter(kReturn, 0, 1), 0.0, 1e-6);
    EXPECT_NEAR(meter(kReturn, 1, 0), 0.0, 1e-6);
    EXPECT_NEAR(meter(kReturn, 1, 1), 1.0, 1e-6);
    EXPECT_NEAR(meter(kReturn, 2, 0), 0.0, 1e-6);
    // The first return reads from the entry's first value on; a pair that would run past the
    // values is left out.
    send(MeterRecord(false, "levl", {{1, 3, 2}}, {0, 0, 0, 0, 255}));
    EXPECT_NEAR(meter(kReturn, 0, 1), 1.0, 1e-6);
    EXPECT_NEAR(meter(kReturn, 1, 0), 0.0, 1e-6);
}

TEST_F(MeterDispatchTest, FaderPositionsSetTheVolumeOrThePhysicalFader)
{
    send(MeterRecord(true, "fdrs", {{7, 0, 1}, {107, 1, 1}, {0, 2, 2}}, {16384, 49152, 65535, 0}));
    EXPECT_NEAR(fader(kMain, 0, KVChannelComponent::kTagVolume), 0.25, 1e-4);
    EXPECT_NEAR(fader(kMain, 0, KVChannelComponent::kTagFaderPos), 0.75, 1e-4);
    EXPECT_NEAR(fader(kLine, 0, KVChannelComponent::kTagVolume), 1.0, 1e-4);
    EXPECT_NEAR(fader(kLine, 1, KVChannelComponent::kTagVolume), 0.0, 1e-4);
}

TEST_F(MeterDispatchTest, AFaderTheUserHoldsKeepsItsPlaceUntilASecondAfterTheDrag)
{
    IParameter* volume = strip(kLine, 7)->getParameterByTag(KVChannelComponent::kTagVolume);
    auto position = [&](uint16_t raw)
    {
        // Strips from the first of the group take the values from the entry's first on.
        send(MeterRecord(true, "fdrs", {{0, 0, 8}}, {0, 0, 0, 0, 0, 0, 0, raw}));
        return RemoteParamValue(volume).getRemote();
    };
    EXPECT_NEAR(position(0), 0.0, 1e-4);
    volume->beginEdit();
    EXPECT_NEAR(position(65535), 0.0, 1e-4);
    volume->endEdit();
    clock.now += 999;
    EXPECT_NEAR(position(65535), 0.0, 1e-4);
    clock.now += 1;
    EXPECT_NEAR(position(65535), 1.0, 1e-4);
}

TEST_F(MeterDispatchTest, APacketThatDoesNotDecodeChangesNothing)
{
    ASSERT_NEAR(meter(kLine, 2), 0.0, 1e-6);
    const double volume = fader(kLine, 3, KVChannelComponent::kTagVolume);
    // Each would raise the third input's meter or the fourth input's fader if it were applied.
    MeterRecord pastTheCount(false, "levl", {{0, 0, 3}, {0, 0, 9}}, {0, 0, 255});
    MeterRecord hugeCount(true, "fdrs", {{0, 0, 4}}, {0, 0, 0, 65535});
    hugeCount.setCount(60000);
    MeterRecord tooManyEntries(false, "levl", {{0, 0, 3}}, {0, 0, 255});
    tooManyEntries.setMapCount(200);
    for (const MeterRecord* record : {&pastTheCount, &hugeCount, &tooManyEntries})
        send(*record);
    EXPECT_NEAR(meter(kLine, 2), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(fader(kLine, 3, KVChannelComponent::kTagVolume), volume);
    // The same packets made sound are applied.
    send(MeterRecord(false, "levl", {{0, 0, 3}}, {0, 0, 255}));
    EXPECT_NEAR(meter(kLine, 2), 1.0, 1e-6);
}

// What a strip's meters show after one packet, as the idle ticks advance them on the main
// loop's clock: the level falls, its peak-hold mark stays five seconds and then drops to the
// level; each of the four reduction kinds reaches its own meter (the gate's unchanged on a
// console, whose gate meter rests at 1 like the others).
TEST_F(MeterDispatchTest, APacketsPeakHoldsFiveSecondsAndEachReductionKindReachesItsMeter)
{
    KVChannelComponent* channel = strip(kLine, 10);
    // As the panel's initialisation does for each strip (this suite's panel is never
    // initialised): the reduction meters find their parameters and rest.
    ASSERT_EQ(channel->initialize(nullptr), kResultOk);
    ASSERT_EQ(strip(kLine, 11)->initialize(nullptr), kResultOk);
    meter(kLine, 10);
    DSPKit::MeterDisplayModel& model = *channel->getMeterModel();
    // Strips from the group's first take the entry's values in order: the eleventh input the
    // eleventh value.
    auto only = [](uint16_t raw)
    {
        std::vector<uint16_t> values(11, 0);
        values.back() = raw;
        return values;
    };
    send(MeterRecord(false, "levl", {{0, 0, 11}}, only(255)));
    EXPECT_NEAR(model.getPosition(0, 0), 1.0, 1e-6);
    EXPECT_NEAR(model.getPosition(1, 0), 1.0, 1e-6);
    auto idle = [&](int64 milliseconds)
    {
        for (int64 t = 0; t < milliseconds; t += 10)
        {
            clock.now += 10;
            channel->onIdle();
        }
    };
    idle(4990);
    EXPECT_LT(model.getPosition(0, 0), 0.01);
    EXPECT_NEAR(model.getPosition(1, 0), 1.0, 1e-6);
    idle(20);
    EXPECT_NEAR(model.getPosition(1, 0), model.getPosition(0, 0), 1e-6);

    struct Kind
    {
        const char type[5];
        int32 tag;
        uint16_t raw;
    };
    const Kind kinds[] = {{"redu", KVChannelComponent::kTagReduction, 128},
                          {"gred", KVChannelComponent::kTagGateReduction, 64},
                          {"cred", KVChannelComponent::kTagCompReduction, 192},
                          {"lred", KVChannelComponent::kTagLimiterReduction, 32}};
    for (const Kind& kind : kinds)
        send(MeterRecord(false, kind.type, {{0, 0, 11}}, only(kind.raw)));
    for (const Kind& kind : kinds)
        EXPECT_NEAR(channel->getParameterByTag(kind.tag)->getNormalized(), kind.raw / 255.0, 1e-4)
            << kind.type;
    // The neighbours' meters rest at "no reduction".
    EXPECT_NEAR(strip(kLine, 11)->getParameterByTag(KVChannelComponent::kTagGateReduction)->getNormalized(),
                1.0, 1e-6);
}
