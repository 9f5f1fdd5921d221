// The channel strips' meters: a mixer's reading becomes the position the strip's level
// parameter holds (per kind and scale), the ballistics let it fall and hold on the main loop's
// clock, the reduction meters rest at "no reduction", and the peak-hold mark follows the
// mixer's "showPeakHold" except on the output buses. Also the value-editing display of a
// dragged fader, which runs on the same clock.
#include "Plugins/korviapanel/channels/kvchannelgroup.h"
#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "componenttree/client/clientroot.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "dspkit/meterdisplaymodel.h"
#include "framework/core/messaging/message.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::Quillon;

namespace
{

// Time stands still unless a test moves it, so the limits of 500, 1000 and 5000 ms can be checked
// from both sides without waiting.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    // Starts well above zero, so a time stamp taken in a test can't be mistaken for a time of 0.
    uint64 now = 100000;
    uint64 getTicks() override { return now; }
};

// A mixer of one strip: mixer, its "global" component with "showPeakHold" (tag 19), a group
// and the channel, with the strip parameters the meters and the editing display use.
template <class Strip>
struct Mixer
{
    SharedPtr<Component> root = makeShared<Component>(String("mixer"));
    Component* global = nullptr;
    Strip* channel = nullptr;
    IParameter* showPeakHold = nullptr;

    Mixer()
    {
        global = new Component(String("global"));
        showPeakHold =
            global->getParams().addInteger(0, 1, "showPeakHold", KVChannelComponent::kGlobalShowPeakHoldTag);
        root->addChild(global);
        auto* group = new KVChannelGroupComponent;
        group->setName(String("line"));
        root->addChild(group);
        channel = new Strip;
        channel->setName(String("ch1"));
        ParamContainer& params = channel->getParams();
        // These parameters are added by hand, with the tags that the strip looks them up by. A
        // test that needs another one, such as the link or select parameter, adds it itself before
        // start().
        params.addFloat(0.0, 1.0, "reduction", KVChannelComponent::kTagReduction);
        params.addFloat(0.0, 1.0, "gatereduction", KVChannelComponent::kTagGateReduction);
        params.addFloat(0.0, 1.0, "compreduction", KVChannelComponent::kTagCompReduction);
        params.addFloat(0.0, 1.0, "limiterreduction", KVChannelComponent::kTagLimiterReduction);
        params.addFloat(0.0, 1.0, "volume", KVChannelComponent::kTagVolume);
        params.addFloat(0.0, 1.0, "pan", KVChannelComponent::kTagPan);
        group->addChild(channel);
    }
    // Terminates the tree while all its components still exist, before the members are released.
    ~Mixer() { root->terminate(); }

    void start(bool peakHold = false)
    {
        // Set before the tree is initialized, so the strip finds the wanted setting when it
        // starts, and no pending change has to be dispatched first.
        showPeakHold->setValue(Variant(int32(peakHold ? 1 : 0)), false);
        root->initialize(nullptr);
    }
    // Runs on every position() call, so the tests rely on createMeterModel keeping a model that
    // already exists. A new model each time would lose the reading just fed. The argument 1 does
    // not limit the sides: a stereo strip's model still has two channels.
    DSPKit::MeterDisplayModel& meters()
    {
        channel->createMeterModel(1);
        return *channel->getMeterModel();
    }
    // Row 0 is the falling level and row 1 the peak hold. Column 0 is the left or only side and
    // column 1 the right. Asking for a position creates the model if there is none yet.
    double position(int32 row, int32 column = 0) { return meters().getPosition(row, column); }
    double value(int32 tag) { return RemoteParamValue(channel->getParameterByTag(tag)).getRemote(); }
};

// Calls check with a started one-strip mixer of the kind named ("input", "return",
// "subgroup", "main").
template <class Check>
void withStrip(const std::string& kind, Check check)
{
    if (kind == "input")
    {
        Mixer<KVMicLineComponent> mixer;
        check(mixer);
    }
    else if (kind == "return")
    {
        Mixer<KVStereoLineComponent> mixer;
        check(mixer);
    }
    else if (kind == "subgroup")
    {
        Mixer<KVSubGroupComponent> mixer;
        check(mixer);
    }
    else if (kind == "main")
    {
        Mixer<KVStereoMainComponent> mixer;
        check(mixer);
    }
    else
        ADD_FAILURE() << "no strip kind " << kind;
}

class ChannelMeterTest : public ::testing::Test
{
protected:
    FakeClock clock;
    // The main loop is shared by the whole test program. TearDown takes the clock out again,
    // because it is a member of the fixture and the loop would otherwise keep a pointer to a
    // destroyed object.
    void SetUp() override { GetMainLoop().setTickSource(&clock); }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
    int64 now() const { return int64(clock.now); }
    // Whether the strip rests after two ticks: the tick passes it by.
    template <class Strip>
    bool rests(Mixer<Strip>& mixer)
    {
        idle(mixer, 20);
        return !mixer.channel->needsIdle();
    }
    // Idle ticks every step milliseconds until milliseconds have passed, given to the strip's
    // group as the panel's tick is: it reaches only the strips that asked for it.
    template <class Strip>
    void idle(Mixer<Strip>& mixer, int64 milliseconds, int64 step = 10)
    {
        auto* group = static_cast<ConsoloComponent*>(mixer.channel->getParent());
        for (int64 t = 0; t < milliseconds; t += step)
        {
            clock.now += uint64(step);
            group->onIdle();
        }
    }
};

} // namespace

TEST_F(ChannelMeterTest, ALevelReadingPlacesTheMeterOnItsKindsScale)
{
    struct Row
    {
        const char* kind;
        float reading;
        double position;
    };
    // The readings are linear amplitudes and the positions follow a decibel scale: 0.25 is about
    // -12 dB and lands near the middle, and 0.001 is -60 dB and still shows at 0.0714. The edges
    // are covered too: 2.0 stops at the top, while 0 and NAN both rest at the bottom.
    const Row rows[] = {
        {"input", 1.0f, 1.0},      {"input", 0.25f, 0.4994},  {"input", 0.0f, 0.0},
        {"input", 2.0f, 1.0},      {"input", 0.001f, 0.0714}, {"input", NAN, 0.0},
        {"subgroup", 0.1f, 0.714}, {"subgroup", 1.0f, 1.0},   {"subgroup", 0.0f, 0.0},
        {"main", 0.1f, 0.714},     {"return", 0.25f, 0.4994}, {"return", 1.0f, 1.0},
    };
    for (const Row& row : rows)
    {
        // No meter position is negative, so a row whose check did not run fails instead of passing
        // on a leftover value.
        double position = -1.0;
        withStrip(row.kind,
                  [&](auto& mixer)
                  {
                      mixer.start();
                      // The model has to exist before the reading is fed, as a reading that comes
                      // earlier is not scaled; the next test holds that rule.
                      mixer.meters();
                      mixer.channel->setMeterValue(now(), row.reading, KVChannelComponent::kMeterLevel);
                      position = mixer.position(0);
                  });
        EXPECT_NEAR(position, row.position, 0.002) << row.kind << " " << row.reading;
    }
}

TEST_F(ChannelMeterTest, AReadingBeforeAnyMeterViewMovesOnlyTheRawValue)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    mixer.channel->setMeterValue(now(), 0.25f, KVChannelComponent::kMeterLevel);
    // The model made afterwards starts from its own parameters; the reading was not scaled.
    EXPECT_NEAR(mixer.position(0), 0.0, 1e-6);
    // The same reading at the same time now counts, so it was the absent model, not the value or
    // the clock, that kept the first one from showing.
    mixer.channel->setMeterValue(now(), 0.25f, KVChannelComponent::kMeterLevel);
    EXPECT_NEAR(mixer.position(0), 0.4994, 0.002);
}

// The fall is a factor and not a fixed step: each 10 ms tick leaves 99 percent of the position.
// After 100 ticks the level is at 0.99 to the power of 100, about 0.366, where a linear fall would
// have reached 0.
TEST_F(ChannelMeterTest, TheLevelFallsOnePercentPerTenMillisecondTickAndTheHoldStaysFiveSeconds)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    mixer.meters();
    mixer.channel->setMeterValue(now(), 1.0f, KVChannelComponent::kMeterLevel);
    idle(mixer, 10);
    EXPECT_NEAR(mixer.position(0), 0.99, 1e-4);
    idle(mixer, 990);
    EXPECT_NEAR(mixer.position(0), std::pow(0.99, 100), 0.005);
    EXPECT_NEAR(mixer.position(1), 1.0, 1e-6);
    // Brings the time since the reading to 10 + 990 + 3990 = 4990 ms, just inside the hold's 5000
    // ms. The next 20 ms pass the limit at 5010 ms.
    idle(mixer, 3990);
    EXPECT_NEAR(mixer.position(1), 1.0, 1e-6);
    idle(mixer, 20);
    // When the hold ends it drops straight to the level instead of falling from 1.0. By then 501
    // ticks have passed and the level is about 0.0065.
    EXPECT_LT(mixer.position(1), 0.01);
    EXPECT_NEAR(mixer.position(1), mixer.position(0), 1e-6);
}

TEST_F(ChannelMeterTest, TheStereoSidesMoveApartAndAReductionUsesTheLeftValue)
{
    Mixer<KVStereoLineComponent> mixer;
    mixer.start();
    mixer.meters();
    EXPECT_EQ(mixer.meters().getChannelCount(), 2);
    mixer.channel->setStereoMeterValue(1.0f, 0.25f, now(), KVChannelComponent::kMeterLevel);
    EXPECT_NEAR(mixer.position(0, 0), 1.0, 1e-4);
    EXPECT_NEAR(mixer.position(0, 1), 0.4994, 0.002);
    // The two sides differ on purpose: 0.3 proves that the left value is used, as the right one,
    // the larger one or a mean would give 0.9 or 0.6.
    mixer.channel->setStereoMeterValue(0.3f, 0.9f, now(), KVChannelComponent::kMeterCompReduction);
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagCompReduction), 0.3, 1e-4);
    idle(mixer, 10);
    // The compressor's reading must not disturb the right level, which has only fallen by its one
    // tick, from 0.4994 to about 0.4944. The tolerance of 0.002 is small enough to tell the two
    // apart.
    EXPECT_NEAR(mixer.position(0, 1), 0.4994 * 0.99, 0.002);
}

TEST_F(ChannelMeterTest, ReductionMetersRestAtNoReductionAndRiseBackOverTime)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    // Checked before any reading is fed: a reduction parameter holds 1 for "no reduction", so a
    // strip that never hears from its mixer must not look fully reduced.
    for (int32 tag : {KVChannelComponent::kTagReduction, KVChannelComponent::kTagGateReduction,
                      KVChannelComponent::kTagCompReduction, KVChannelComponent::kTagLimiterReduction})
        EXPECT_NEAR(mixer.value(tag), 1.0, 1e-6) << tag;
    struct Row
    {
        uint32 kind;
        int32 tag;
    };
    const Row rows[] = {
        {KVChannelComponent::kMeterReduction, KVChannelComponent::kTagReduction},
        {KVChannelComponent::kMeterGateReduction, KVChannelComponent::kTagGateReduction},
        {KVChannelComponent::kMeterCompReduction, KVChannelComponent::kTagCompReduction},
        {KVChannelComponent::kMeterLimiterReduction, KVChannelComponent::kTagLimiterReduction}};
    // Each kind must move its own parameter and no other. No meter model is made here, as the
    // reductions show in the strip's parameters without one.
    for (const Row& row : rows)
        mixer.channel->setMeterValue(now(), 0.2f, row.kind);
    // A console strip's gate reading is fed as it comes, into ballistics that rest at 1.
    for (const Row& row : rows)
        EXPECT_NEAR(mixer.value(row.tag), 0.2, 1e-4) << row.tag;
    // What decays is the distance from the rest value 1: a reading of 0.2 is 0.8 away, one tick
    // leaves 0.8 * 0.99 = 0.792, and the parameter rises to 0.208.
    idle(mixer, 10);
    for (const Row& row : rows)
        EXPECT_NEAR(mixer.value(row.tag), 1.0 - 0.8 * 0.99, 1e-3) << row.tag;
    // A smaller reduction (a larger value) than the meter shows waits for the fall.
    mixer.channel->setMeterValue(now(), 0.9f, KVChannelComponent::kMeterReduction);
    // A reading of 0.9 is only 0.1 away from rest while the meter still shows 0.792, so the
    // parameter stays at 0.208 instead of jumping up.
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagReduction), 1.0 - 0.8 * 0.99, 1e-3);
}

TEST_F(ChannelMeterTest, AnInvertedGateReadingIsFedAsItsComplement)
{
    Mixer<KVMicLineComponent> mixer;
    // Set before start(), so that the inversion is already in force when the parameter gets its
    // rest value, which is 0 here instead of the usual 1.
    mixer.channel->setGateReductionInverted(true);
    mixer.start();
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagGateReduction), 0.0, 1e-6);
    mixer.channel->setMeterValue(now(), 0.2f, KVChannelComponent::kMeterGateReduction);
    // The inverted strip's gate ballistics are still the console's (resting at 1): 0.8 is the
    // smaller reduction and becomes the level as the first reading.
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagGateReduction), 0.8, 1e-4);
}

TEST_F(ChannelMeterTest, UnknownMeterKindsChangeNothing)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    mixer.meters();
    // A code that is none of the strip's meter kinds. Neither the level nor the reduction may take
    // the 0.5 as a default case.
    mixer.channel->setMeterValue(now(), 0.5f, FourCC("fdrs"));
    EXPECT_NEAR(mixer.position(0), 0.0, 1e-6);
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagReduction), 1.0, 1e-6);
}

TEST_F(ChannelMeterTest, PeakHoldFollowsTheMixerExceptOnSubgroups)
{
    const uint32 peak = DSPKit::MeterDisplayModel::kPeakLine;
    {
        Mixer<KVMicLineComponent> input;
        input.start(true);
        EXPECT_NE(input.meters().getFlags() & peak, 0u);
        // The strip hears of this change through a queued signal, so the flag is only checked
        // after dispatchPending has delivered it.
        input.showPeakHold->setValue(Variant(int32(0)), true);
        GetSignalHandler().dispatchPending(GetSystemTicks());
        EXPECT_EQ(input.meters().getFlags() & peak, 0u);
    }
    {
        Mixer<KVStereoMainComponent> main;
        main.start(false);
        EXPECT_EQ(main.meters().getFlags() & peak, 0u);
        EXPECT_FLOAT_EQ(main.meters().getMaxLevel(), 20.0f);
        EXPECT_FLOAT_EQ(main.meters().getMinLevel(), -65.0f);
    }
    {
        Mixer<KVSubGroupComponent> sub;
        sub.start(false);
        // The subgroup has the mark although the mixer's setting is 0, which shows that it does
        // not take the setting at the start either.
        EXPECT_NE(sub.meters().getFlags() & peak, 0u);
        // start(false) left the value at 0, so it is set to 1 first: the following 0 is then a
        // real change, and the one that would clear the mark if the subgroup listened.
        sub.showPeakHold->setValue(Variant(int32(1)), true);
        sub.showPeakHold->setValue(Variant(int32(0)), true);
        GetSignalHandler().dispatchPending(GetSystemTicks());
        EXPECT_NE(sub.meters().getFlags() & peak, 0u);
        EXPECT_EQ(sub.meters().getMaxLevel(), 20.0f);
    }
}

TEST_F(ChannelMeterTest, AFaderDragShowsItsValueUntilHalfASecondAfterRelease)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    IParameter* volume = mixer.channel->getParameterByTag(KVChannelComponent::kTagVolume);
    auto editing = [&]
    {
        Variant value;
        mixer.channel->getProperty(value, "isValueEditing");
        return value.asInt() != 0;
    };
    mixer.channel->paramEdit(volume, true);
    EXPECT_TRUE(editing());
    // A held fader has no time limit: 2000 ms is far beyond both the 500 ms after a release and
    // the 1000 ms after an echo.
    idle(mixer, 2000);
    EXPECT_TRUE(editing());
    mixer.channel->paramEdit(volume, false);
    // 490 ms after the release the value still shows; the next 20 ms reach 510 ms and pass the
    // limit of 500.
    idle(mixer, 490);
    EXPECT_TRUE(editing());
    idle(mixer, 20);
    EXPECT_FALSE(editing());

    // A value that the mixer echoes 300 ms after the release keeps it for 1000 ms after that.
    mixer.channel->paramEdit(volume, true);
    mixer.channel->paramEdit(volume, false);
    idle(mixer, 300);
    // Stands for the mixer's echo. The 990 ms that follow end 1290 ms after the release, long past
    // the first limit of 500, so the display can only still be on because the echo moved its
    // deadline.
    volume->setValue(Variant(0.7), true);
    idle(mixer, 990);
    EXPECT_TRUE(editing());
    idle(mixer, 20);
    EXPECT_FALSE(editing());
}

TEST_F(ChannelMeterTest, DraggingAPanShowsItButAnotherParameterDoesNot)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    Variant value;
    // A reduction is a meter and not a control, so an edit on it must not turn the display on.
    mixer.channel->paramEdit(mixer.channel->getParameterByTag(KVChannelComponent::kTagReduction), true);
    mixer.channel->getProperty(value, "isValueEditing");
    EXPECT_EQ(value.asInt(), 0);
    IParameter* pan = mixer.channel->getParameterByTag(KVChannelComponent::kTagPan);
    mixer.channel->paramEdit(pan, true);
    mixer.channel->getProperty(value, "isValueEditing");
    EXPECT_EQ(value.asInt(), 1);
    IParameter* shown = mixer.channel->findParameter("editValue");
    ASSERT_NE(shown, nullptr);
    // The value changes after the edit began, so "editValue" has to follow the edited parameter
    // and can't be a copy from the moment of the press.
    pan->setValue(Variant(0.25), false);
    Variant seen;
    shown->getValue(seen);
    EXPECT_DOUBLE_EQ(seen.asDouble(), 0.25);
}

TEST_F(ChannelMeterTest, SwitchingMemABLetsTheMixersNextValuesThroughAtOnce)
{
    auto client = makeShared<ClientRootComponent>();
    auto* group = new KVChannelGroupComponent;
    client->addChild(group);
    auto* channel = new KVMicLineComponent;
    IParameter* memAB = channel->getParams().addInteger(0, 1, "memab", KVChannelComponent::kTagMemAB);
    IParameter* volume = channel->getParams().addFloat(0.0, 1.0, "volume", KVChannelComponent::kTagVolume);
    group->addChild(channel);
    // Marks the volume as just edited by the user. While the mark stands, the client holds back
    // the mixer's values for it, and those must get through once the memory is switched.
    client->noteEdited(volume);
    ASSERT_TRUE(client->isRecentlyEdited(volume));
    // A full press and release of an ordinary parameter leaves the mark standing, so the loss of
    // it below is due to memAB alone.
    channel->paramEdit(volume, true);
    channel->paramEdit(volume, false);
    EXPECT_TRUE(client->isRecentlyEdited(volume));
    channel->paramEdit(memAB, true);
    EXPECT_FALSE(client->isRecentlyEdited(volume));
}

TEST_F(ChannelMeterTest, AClonedStripKeepsWorkingAfterItsOriginalIsGone)
{
    SharedPtr<Object> copy;
    {
        Mixer<KVMonoBusComponent> mixer;
        mixer.start();
        mixer.meters();
        // clone() hands over a reference, which adopt takes without adding another. The mixer is
        // terminated and released at the end of this block, and the copy goes on alone, with no
        // parent.
        copy = SharedPtr<Object>::adopt(mixer.channel->clone());
    }
    auto* clone = static_cast<KVMonoBusComponent*>(copy.get());
    EXPECT_EQ(clone->getKindCode(), KVChannelComponent::kMonoBus);
    IParameter* volume = clone->getParameterByTag(KVChannelComponent::kTagVolume);
    ASSERT_NE(volume, nullptr);
    clone->paramEdit(volume, true);
    Variant editing;
    clone->getProperty(editing, "isValueEditing");
    EXPECT_EQ(editing.asInt(), 1);
    // Nothing is compared after these calls. They walk the meters, the tick and the release, and
    // the test is that none of them reaches into the original's parameters, which no longer exist.
    clone->setMeterValue(now(), 0.5f, KVChannelComponent::kMeterLevel);
    clone->setMeterValue(now(), 0.5f, KVChannelComponent::kMeterReduction);
    clone->onIdle();
    clone->paramEdit(volume, false);
}

TEST_F(ChannelMeterTest, ScriptMethodsReachTheirParametersAndTheWorkspacesInfoPages)
{
    Mixer<KVMicLineComponent> mixer;
    // Added before start(), like the parameters in the Mixer's constructor, so the strip finds
    // them when it is initialized.
    IParameter* stereoPan =
        mixer.channel->getParams().addInteger(-1, 1, "stereopan", KVChannelComponent::kTagStereoPan);
    IParameter* select =
        mixer.channel->getParams().addInteger(0, 1, "select", KVChannelComponent::kTagSelect);
    mixer.start();
    auto custom = makeShared<Component>(String("CustomParams"));
    IParameter* infoPanel = custom->getParams().addInteger(0, 1, "PlenchInfoPanel", 1);
    IParameter* sourcePage = custom->getParams().addInteger(0, 1, "ChannelInfoPage", 2);
    // The strip has no pointer to this component. Its info methods find it through the object
    // table under this path, so the path and the parameter names must match what the strip asks
    // for.
    ASSERT_EQ(GetObjectTable().registerObject(static_cast<IComponent*>(custom.get()), UIDBytes{},
                                              "Workspace/KorviaNext/KorviaNext/CustomParams", 0),
              kResultOk);
    IParameter* pan = mixer.channel->getParameterByTag(KVChannelComponent::kTagPan);
    pan->setValue(Variant(0.9), false);
    stereoPan->setValue(Variant(int32(1)), false);
    select->setValue(Variant(int32(0)), false);

    struct Row
    {
        const char* method;
        IParameter* parameter;
        double expected;
    };
    // resetPan stands here twice because one call has to centre both pans, each in its own range:
    // the middle is 0.5 for 0 to 1 and 0 for -1 to 1.
    const Row rows[] = {{"resetPan", pan, 0.5},
                        {"resetPan", stereoPan, 0.0},
                        {"select", select, 1.0},
                        {"openInfoPanel", infoPanel, 1.0},
                        {"openInputSourcePage", sourcePage, 1.0}};
    for (const Row& row : rows)
    {
        Message call(row.method);
        Variant result;
        mixer.channel->invokeMethod(result, call);
        Variant value;
        row.parameter->getValue(value);
        EXPECT_DOUBLE_EQ(value.asDouble(), row.expected) << row.method;
    }
    // The table must let go of the component before custom releases it at the end of the test.
    GetObjectTable().unregisterObject(static_cast<IComponent*>(custom.get()));
}

// What a strip form binds besides the mirrored parameters: the properties as parameters that
// follow them, and one invoker per script method, a button's command parameter that runs the
// method on the channel. None of them travels to the mixer.
TEST_F(ChannelMeterTest, TheFormsBindThePropertiesAndTheScriptMethodsThroughTheChannel)
{
    Mixer<KVMicLineComponent> mixer;
    IParameter* link = mixer.channel->getParams().addInteger(0, 1, "link", KVChannelComponent::kTagLink);
    IParameter* master =
        mixer.channel->getParams().addInteger(0, 1, "linkmaster", KVChannelComponent::kTagLinkMaster);
    mixer.start();
    KVChannelComponent& channel = *mixer.channel;
    auto valueOf = [&](const char* name)
    {
        IParameter* parameter = channel.findParameter(name);
        EXPECT_NE(parameter, nullptr) << name;
        Variant value;
        if (parameter)
            parameter->getValue(value);
        return value.asInt();
    };
    EXPECT_EQ(valueOf("isValueEditing"), 0);
    EXPECT_EQ(valueOf("visible"), 1);
    IParameter* volume = channel.getParameterByTag(KVChannelComponent::kTagVolume);
    channel.paramEdit(volume, true);
    EXPECT_EQ(valueOf("isValueEditing"), 1);
    channel.paramEdit(volume, false);
    idle(mixer, 510);
    EXPECT_EQ(valueOf("isValueEditing"), 0);

    // A slave of a linked pair hides whichever of the two arrives last.
    link->setValue(Variant(int32(1)), true);
    EXPECT_EQ(valueOf("visible"), 0);
    master->setValue(Variant(int32(1)), true);
    EXPECT_EQ(valueOf("visible"), 1);
    master->setValue(Variant(int32(0)), true);
    EXPECT_EQ(valueOf("visible"), 0);
    link->setValue(Variant(int32(0)), true);
    EXPECT_EQ(valueOf("visible"), 1);

    for (const char* method : KVChannelComponent::kInvokedMethods)
    {
        SCOPED_TRACE(method);
        IParameter* invoker = channel.findParameter(method);
        ASSERT_NE(invoker, nullptr);
        EXPECT_EQ(invoker->getType(), IParameter::kCommand);
        // The channel has to be the invoker's controller, as that is how a press of the button
        // comes back to it and runs the method.
        EXPECT_EQ(invoker->getController(), static_cast<IParamObserver*>(&channel));
        EXPECT_FALSE(invoker->getState(ConsoloComponent::kRemote));
        // findParameter knows the invoker but the channel's own container does not, which keeps it
        // apart from the parameters mirrored from the mixer.
        EXPECT_EQ(channel.getParams().lookup(method), nullptr);
        EXPECT_TRUE(invoker->isEnabled());
    }
    for (const char* state : {"isValueEditing", "visible"})
        EXPECT_EQ(channel.getParams().lookup(state), nullptr) << state;
    // A press of the reset button's invoker centres the pan.
    IParameter* pan = channel.getParameterByTag(KVChannelComponent::kTagPan);
    pan->setValue(Variant(0.9), false);
    // The value is set with notification, unlike the pan above it, because the method runs from
    // the change that the controller is told of.
    channel.findParameter("resetPan")->setValue(Variant(int32(1)), true);
    EXPECT_DOUBLE_EQ(RemoteParamValue(pan).getRemote(), 0.5);
}

TEST_F(ChannelMeterTest, TheMeterViewShowsTheStripsModelWithOneChannelPerSide)
{
    struct Row
    {
        const char* kind;
        int32 channels;
        float maxLevel;
    };
    // Sides and scale vary independently: the subgroup is mono like an input but has the 20 dB top
    // of the main output, while the return is stereo with the top at 0.
    const Row rows[] = {{"input", 1, 0.0f}, {"return", 2, 0.0f}, {"subgroup", 1, 20.0f}, {"main", 2, 20.0f}};
    for (const Row& row : rows)
    {
        withStrip(row.kind,
                  [&](auto& mixer)
                  {
                      mixer.start();
                      auto first = SharedPtr<IView>::adopt(
                          mixer.channel->createView("MeterDisplay", Variant(), Rect{0, 0, 12, 200}));
                      ASSERT_TRUE(first) << row.kind;
                      DSPKit::MeterDisplayModel* model = mixer.channel->getMeterModel();
                      ASSERT_NE(model, nullptr);
                      // A second view must share the first one's model, so that both show the same
                      // reading and one reading reaches them both.
                      auto second = SharedPtr<IView>::adopt(
                          mixer.channel->createView("MeterDisplay", Variant(), Rect{0, 0, 12, 200}));
                      EXPECT_EQ(mixer.channel->getMeterModel(), model) << row.kind;
                      EXPECT_EQ(model->getChannelCount(), row.channels) << row.kind;
                      EXPECT_FLOAT_EQ(model->getMaxLevel(), row.maxLevel) << row.kind;
                      EXPECT_FLOAT_EQ(model->getWarnThreshold(), -12.0f) << row.kind;
                      EXPECT_FLOAT_EQ(model->getClipThreshold(), -6.0f) << row.kind;
                  });
    }
}

// A strip's meter model tells its views of a reading on either side, and nothing while the
// meters rest, however long: a silent mixer's strips give their views nothing to draw.
TEST_F(ChannelMeterTest, TheMeterModelTellsItsViewsOfReadingsAndNothingWhileTheMetersRest)
{
    struct Counter final : DSPKit::IMeterListener
    {
        int changes = 0;
        // Counts only the notices with code 0; the comparison adds 1 or 0.
        void meterChanged(int32 code) override { changes += code == 0; }
    };
    for (const char* kind : {"input", "return"})
        withStrip(kind,
                  [&](auto& mixer)
                  {
                      // Decided at compile time, so that only the branch that fits the strip's
                      // class is compiled and a mono strip needs no setStereoMeterValue.
                      constexpr bool stereo =
                          std::is_base_of_v<KVStereoChannelComponent,
                                            std::remove_pointer_t<decltype(mixer.channel)>>;
                      auto feed = [&](float level)
                      {
                          if constexpr (stereo)
                              mixer.channel->setStereoMeterValue(0.0f, level, now(),
                                                                 KVChannelComponent::kMeterLevel);
                          else
                              mixer.channel->setMeterValue(now(), level, KVChannelComponent::kMeterLevel);
                      };
                      mixer.start();
                      Counter counter;
                      mixer.meters().addListener(&counter);
                      feed(0.0f);
                      idle(mixer, 6000); // past the hold: the meters rest
                      // Notices from the first reading and from the end of its hold are allowed,
                      // so the count is taken as a base instead of being expected to be 0.
                      const int resting = counter.changes;
                      idle(mixer, 1000);
                      feed(0.0f);
                      idle(mixer, 1000);
                      EXPECT_EQ(counter.changes, resting) << kind << ": silence changes nothing";
                      feed(0.5f); // the last side only
                      idle(mixer, 10);
                      // Exactly one notice for the reading and the tick after it. On the stereo
                      // strip only the right side moved, so a model that watched just its first
                      // side would fail here.
                      EXPECT_EQ(counter.changes, resting + 1) << kind;
                      EXPECT_GT(mixer.position(0, stereo ? 1 : 0), 0.0) << kind;
                      // The counter is a local that dies before the mixer, so it is taken off the
                      // model first.
                      mixer.meters().removeListener(&counter);
                  });
}

// The tick leaves a strip out once its meters rest and no edited value waits to be hidden (a
// panel's strips rest most of the time), and each thing that moves a meter or shows a value
// brings it back: otherwise a meter froze at a reading, or the value stayed on the strip.
TEST_F(ChannelMeterTest, ARestingStripLeavesTheTickUntilAReadingASettingOrAnEditWakesIt)
{
    Mixer<KVMicLineComponent> mixer;
    mixer.start();
    mixer.meters();
    auto* group = static_cast<ConsoloComponent*>(mixer.channel->getParent());
    ASSERT_TRUE(rests(mixer)) << "a silent strip";
    EXPECT_FALSE(group->needsIdle()) << "nor does its group need the tick";

    // The first reading starts the hold's time; once the hold shows it, silence moves nothing.
    mixer.channel->setMeterValue(now(), 0.0f, KVChannelComponent::kMeterLevel);
    // Together with the 20 ms inside rests() this passes the hold's 5000 ms, after which the strip
    // may leave the tick again.
    idle(mixer, 5000);
    EXPECT_TRUE(rests(mixer));
    mixer.channel->setMeterValue(now(), 0.0f, KVChannelComponent::kMeterLevel);
    EXPECT_FALSE(mixer.channel->needsIdle()) << "silence asks for no tick";
    mixer.channel->setMeterValue(now(), 1.0f, KVChannelComponent::kMeterLevel);
    idle(mixer, 10);
    // The group's tick passes a resting strip by, so the fall to 0.99 also proves that the reading
    // woke it; otherwise it would stand at 1.0.
    EXPECT_NEAR(mixer.position(0), 0.99, 1e-4) << "a level falls from the next tick";

    mixer.channel->setMeterValue(now(), 0.2f, KVChannelComponent::kMeterCompReduction);
    idle(mixer, 10);
    EXPECT_NEAR(mixer.value(KVChannelComponent::kTagCompReduction), 1.0 - 0.8 * 0.99, 1e-3)
        << "a reduction rises back from the next tick";

    // A fresh strip whose meters are at rest, so the release deadline alone has to keep it in the
    // tick.
    Mixer<KVMicLineComponent> edited;
    edited.start();
    ASSERT_TRUE(rests(edited));
    IParameter* volume = edited.channel->getParameterByTag(KVChannelComponent::kTagVolume);
    edited.channel->paramEdit(volume, true);
    edited.channel->paramEdit(volume, false);
    idle(edited, 510);
    Variant shown;
    edited.channel->getProperty(shown, "isValueEditing");
    EXPECT_EQ(shown.asInt(), 0) << "a released fader's value goes at its deadline";
    EXPECT_TRUE(rests(edited));

    // A meter model made for a resting strip's first view writes its hold at the next tick.
    Mixer<KVStereoLineComponent> late;
    late.start();
    ASSERT_TRUE(rests(late));
    late.meters();
    // Nothing has been fed, so it is the making of the model that asks for the tick; after it the
    // strip must go back to rest by itself.
    EXPECT_TRUE(late.channel->needsIdle());
    EXPECT_TRUE(rests(late));
}
