// The channel EQ with its spectrum and the high-pass filter, as the panel builds them from the
// mixers' templates: the measured port, the spectrum overlay's modes and level range, the curve
// views attached to it, and the filter's "on" against "hpf".
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/processing/filtercomponent.h"
#include "Plugins/korviapanel/processing/fxcomponent.h"
#include "Plugins/korviapanel/processing/geqcomponent.h"
#include "Plugins/korviapanel/processing/geqcontainer.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/model/storagefilter.h"
#include "dspkit/spectrumcomponent.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::Quillon::Test::loadDefinitions;
using Vantorin::Quillon::Test::tellSonalyxClient;
using Vantorin::Quillon::Test::textOf;
using Vantorin::Quillon::Test::valueOf;

namespace
{

// The value comes back through a Variant filled in by getValue(). This reads fractional parameters
// such as decibels, hertz and delay times, while valueOf() serves the checks on whole numbers.
float floatOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asFloat();
}

// The true makes this count as a change by the user, so the rules of the owning component run.
// Tests that only place a starting value call setValue() with false instead. Whole numbers travel
// as doubles here as well.
void set(IParameter* parameter, double value)
{
    parameter->setValue(Variant(value), true);
}

// The deferred signals delivered.
void settle()
{
    // Several rounds rather than one, so that a signal deferred while another is being handled
    // gets its turn too.
    for (int i = 0; i < 4; ++i)
        GetMainLoop().pump(0);
}

// Each test gets a new panel whose EQ has not yet been told of a client, because the behaviour
// without one is tested as well. Tests that need measurements call tellSonalyxClient() first.
class ProcessingTest : public ::testing::Test
{
protected:
    SharedPtr<ZarnMixerComponent> panel;
    SharedPtr<SonalyxClientComponent> client;
    // This pointer and the three after it point into the panel's tree and own nothing, so they
    // must not be used once the panel is terminated.
    EQSpectrumComponent* eq = nullptr;
    FilterComponent* filter = nullptr;
    IParameter* mode = nullptr;
    IParameter* active = nullptr;

    void SetUp() override
    {
        // The definitions come first because the panel is built from the templates they hold.
        ASSERT_TRUE(loadDefinitions());
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        // The cast yields null both when the path leads nowhere and when the node is of another
        // class, so the check below catches either.
        eq = unknown_cast<EQSpectrumComponent>(
            static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1/eq"))));
        filter = unknown_cast<FilterComponent>(
            static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1/filter"))));
        ASSERT_NE(eq, nullptr);
        ASSERT_NE(filter, nullptr);
        mode = eq->findParameter("psspectrumdisplaymode");
        ASSERT_NE(mode, nullptr);
        // The EQ hands out the mixer's own mode parameter, not one of its own, so a change made
        // through either is the same change.
        ASSERT_EQ(mode, panel->findParameter("psspectrumdisplaymode"));
        auto* global = unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String("global"))));
        ASSERT_NE(global, nullptr);
        // The mixer-wide flag that says whether the analyser runs. It is tied to the mode in both
        // directions, which the mode test checks.
        active = global->findParameter("spectrum_plen_active");
        ASSERT_NE(active, nullptr);
        client = makeShared<SonalyxClientComponent>(panel.get());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() even after a fatal failure in SetUp(), so eq and panel may
        // still be null here.
        if (eq)
            tellSonalyxClient(*eq, nullptr);
        if (panel)
            panel->terminate();
        // The main loop outlives the fixture. What the teardown has deferred is delivered now so
        // that it doesn't reach the next test.
        settle();
    }
    DSPKit::SpectrumComponent& analysis() { return *eq->getSonalyxSpectrum()->getSpectrum(); }
};

} // namespace

// A console with 32 lines gives 32 + 12 = 44, one with 16 gives 16 + 12 = 28. The port depends on
// the console alone: line, aux and main EQs of one panel share the same number.
TEST(EqSpectrumPortTest, EveryEqOfAConsoleMeasuresItsLineCountPlusTwelve)
{
    ASSERT_TRUE(loadDefinitions());
    struct Case
    {
        SharedPtr<KVMixerComponent> panel;
        int32 port;
    };
    const Case cases[] = {{makeShared<ZarnMixerComponent>(), 44}, {makeShared<TuvoMixerComponent>(), 28}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.panel->initialize(nullptr), kResultOk);
        for (const char* path : {"line/ch1/eq", "line/ch16/eq", "aux/ch1/eq", "main/ch1/eq"})
        {
            auto* eq = unknown_cast<EQSpectrumComponent>(
                static_cast<IObjectNode*>(c.panel->lookupChild(String(path))));
            ASSERT_NE(eq, nullptr) << c.port << " " << path;
            // This is the port the EQ would measure. The spectrum component's own port, checked
            // below, stays at -1 until a client serves and a mode is chosen.
            EXPECT_EQ(eq->getPortIndex(), c.port) << path;
            // Without a measurement client the mode cannot be chosen and nothing is measured.
            EXPECT_FALSE(eq->findParameter("psspectrumdisplaymode")->isEnabled() &&
                         valueOf(eq->findParameter("psspectrumdisplaymode")) > 0);
            EXPECT_EQ(eq->getSonalyxSpectrum()->getPortIndex(), -1) << path;
        }
        EXPECT_NE(unknown_cast<FilterComponent>(
                      static_cast<IObjectNode*>(c.panel->lookupChild(String("line/ch1/filter")))),
                  nullptr);
        // The panel is ended inside the loop, but the array keeps the object alive until the test
        // returns, after the signals have been settled.
        c.panel->terminate();
    }
    settle();
}

// "on" is derived from "hpf": above the minimum of 24 it reads 1, at the minimum 0. In the other
// direction only switching off has an effect, because 24 is the value that means off.
TEST_F(ProcessingTest, FilterOnFollowsHpfAtItsMinimumAndSwitchingItOffMovesHpfThere)
{
    IParameter* hpf = filter->findParameter("hpf");
    IParameter* on = filter->findParameter("on");
    ASSERT_NE(hpf, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->getTag(), FilterComponent::kTagOn);
    EXPECT_EQ(hpf->getTag(), FilterComponent::kTagFrequency);
    // The template's default sits at the minimum: the filter is off.
    EXPECT_FLOAT_EQ(floatOf(hpf), 24.f);
    EXPECT_EQ(valueOf(on), 0);
    // The filter offers the curve view a single band of interest, index 0, whose active state and
    // frequency mirror "on" and "hpf".
    EXPECT_FALSE(filter->isBandActive(0));

    set(hpf, 200);
    settle();
    EXPECT_EQ(valueOf(on), 1);
    EXPECT_TRUE(filter->isBandActive(0));
    EXPECT_FLOAT_EQ(filter->getBandFreq(0), 200.f);

    set(on, 0);
    settle();
    // The 200 set before is not remembered: switching off overwrites it with the minimum.
    EXPECT_FLOAT_EQ(floatOf(hpf), 24.f);
    EXPECT_EQ(valueOf(on), 0);

    // On again: "hpf" stays where it is, "on" too, until "hpf" next changes.
    set(on, 1);
    settle();
    EXPECT_FLOAT_EQ(floatOf(hpf), 24.f);
    EXPECT_EQ(valueOf(on), 1);
    set(hpf, 80);
    set(hpf, 24);
    // Going through 80 makes this a real change of "hpf", since it already stood at 24. It ends at
    // the minimum, so "on" is worked out again as 0.
    settle();
    EXPECT_EQ(valueOf(on), 0);
}

// The bound being moved keeps the value it was given, and the other one gives way only when the
// gap would fall below 3 dB.
TEST_F(ProcessingTest, TheRangeBoundsKeepThreeDecibelsApart)
{
    IParameter* lo = eq->findParameter("spectrumRangeLo");
    IParameter* hi = eq->findParameter("spectrumRangeHi");
    ASSERT_NE(lo, nullptr);
    ASSERT_NE(hi, nullptr);
    // The range is saved with the EQ's state, whereas "reset" is a command and has no state worth
    // keeping.
    EXPECT_TRUE(lo->getState(IParameter::kStorable));
    EXPECT_FALSE(eq->findParameter("reset")->getState(IParameter::kStorable));
    struct Case
    {
        float lo, hi;  // before
        bool movesLo;  // the bound the user moves
        float to;      // where
        float otherIs; // where the other bound ends
    };
    // Row one moves the lower bound to -20, above the upper one at -22, so the upper goes to -20 +
    // 3 = -17. Row two moves the upper to -60 and pushes the lower to -63. In row three the gap is
    // exactly 3 and nothing else moves; in row four it is 5.
    const Case cases[] = {{-30.f, -22.f, true, -20.f, -17.f},
                          {-58.f, -40.f, false, -60.f, -63.f},
                          {-50.f, -40.f, true, -43.f, -40.f},
                          {-70.f, -40.f, true, -45.f, -40.f}};
    for (const Case& c : cases)
    {
        // Placed with false so that the gap rule doesn't act on the starting values and disturb
        // the row.
        lo->setValue(Variant(c.lo), false);
        hi->setValue(Variant(c.hi), false);
        set(c.movesLo ? lo : hi, c.to);
        EXPECT_FLOAT_EQ(floatOf(c.movesLo ? hi : lo), c.otherIs) << c.to;
        EXPECT_FLOAT_EQ(floatOf(c.movesLo ? lo : hi), c.to) << c.to;
    }
    // A band's gain shares tag 2 with the upper bound in the model's list: it leaves the range be.
    lo->setValue(Variant(-40.f), false);
    // The gap is deliberately 1 dB, which the rule would not allow. If the gain's change were
    // mistaken for a move of the upper bound, the lower one would jump to -42 and the checks below
    // would show it.
    hi->setValue(Variant(-39.f), false);
    set(eq->findParameter("eqgain1"), 6);
    EXPECT_FLOAT_EQ(floatOf(lo), -40.f);
    EXPECT_FLOAT_EQ(floatOf(hi), -39.f);
}

// The mode drives four things together: the kind of analysis, the level range, the measured port
// and the global flag. The client has to be told first, since the mode is disabled without one.
TEST_F(ProcessingTest, TheModeChoosesTheAnalysisAndTheLevelRangeWhileAClientServes)
{
    EXPECT_FALSE(mode->isEnabled());
    tellSonalyxClient(*eq, client.get());
    EXPECT_EQ(eq->getSonalyxClient(), client.get());
    EXPECT_EQ(eq->getSonalyxSpectrum()->getClient(), client.get());
    EXPECT_TRUE(mode->isEnabled());
    set(eq->findParameter("spectrumRangeLo"), -70);
    set(eq->findParameter("spectrumRangeHi"), -20);

    struct Case
    {
        int32 mode;
        int32 analysis;
        float minLevel, maxLevel;
        int32 port;
        int32 active;
    };
    // Mode 2 uses the fixed range from -96 to 0 and ignores the bounds set above. Mode 1 takes
    // those bounds, -70 and -20. Mode 0 returns to the fixed range, gives the port up (-1) and
    // lowers the flag.
    const Case cases[] = {{2, DSPKit::SpectrumConfig::kModeThirdOctave, -96.f, 0.f, 44, 1},
                          {1, DSPKit::SpectrumConfig::kModeTiltedWaterfall, -70.f, -20.f, 44, 1},
                          {0, DSPKit::SpectrumConfig::kModeTiltedWaterfall, -96.f, 0.f, -1, 0}};
    for (const Case& c : cases)
    {
        set(mode, c.mode);
        // The port and the flag are read only after the deferred signals of the mode change have
        // been delivered.
        settle();
        EXPECT_EQ(eq->getSpectrumMode(), c.analysis) << c.mode;
        DSPKit::SpectrumConfig config;
        ASSERT_TRUE(eq->getSpectrumConfig(config));
        EXPECT_EQ(config.minLevel, c.minLevel) << c.mode;
        EXPECT_EQ(config.maxLevel, c.maxLevel) << c.mode;
        EXPECT_EQ(eq->getSonalyxSpectrum()->getPortIndex(), c.port) << c.mode;
        EXPECT_EQ(valueOf(active), c.active) << c.mode;
    }

    // Switched off elsewhere through the global flag: the mode follows.
    set(mode, 2);
    // Delivered before the flag is touched, so that the flag has risen to 1 and clearing it is a
    // real change.
    settle();
    set(active, 0);
    settle();
    EXPECT_EQ(valueOf(mode), 0);

    // The client goes while the analyser runs: the mode goes to 0 and cannot be chosen.
    set(mode, 2);
    settle();
    tellSonalyxClient(*eq, nullptr);
    // Read without settling: losing the client resets the mode at once, not through a deferred
    // signal.
    EXPECT_EQ(valueOf(mode), 0);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(eq->getSonalyxSpectrum()->getClient(), nullptr);
    // The client must also have dropped its entry for the EQ's spectrum, or it would keep a
    // pointer to a component that no longer uses it.
    EXPECT_TRUE(client->getSpectrumComponents().empty());
}

// Attaches are counted. The first view adds the analysis output and the last one removes it, so a
// view closing doesn't stop the display in another that is still open.
TEST_F(ProcessingTest, TwoViewsAddTheOutputOnceAndTheLastToGoRemovesIt)
{
    // Without a client a view's attach is ignored.
    eq->activateSpectrum(true);
    // An attach that is ignored isn't counted either, so it is not made up for when a client
    // arrives later.
    EXPECT_EQ(eq->getAttachCount(), 0);
    EXPECT_EQ(analysis().countOutputs(), 0);

    tellSonalyxClient(*eq, client.get());
    set(mode, 2);
    settle();
    eq->activateSpectrum(true);
    eq->activateSpectrum(true);
    settle();
    EXPECT_EQ(eq->getAttachCount(), 2);
    EXPECT_EQ(analysis().countOutputs(), 1);
    // Port 44 is subscribed once however many views are attached, in step with the single output.
    EXPECT_EQ(client->countSubscriptions(44), 1);
    eq->activateSpectrum(false);
    settle();
    EXPECT_EQ(analysis().countOutputs(), 1);
    EXPECT_EQ(client->countSubscriptions(44), 1);
    eq->activateSpectrum(false);
    settle();
    EXPECT_EQ(analysis().countOutputs(), 0);
    // The mode is still 2 here. Choosing a mode is not enough to keep a subscription; a view has
    // to be attached as well.
    EXPECT_EQ(client->countSubscriptions(44), 0);
    // A detach too many changes nothing.
    eq->activateSpectrum(false);
    // The count stops at 0. If it went to -1, the next attach would only bring it back to 0 and
    // the EQ would seem to have no view.
    EXPECT_EQ(eq->getAttachCount(), 0);
}

// Two answers have to be kept apart: the return value says whether there is a spectrum at all, and
// changed says whether its frame has arrived since the last read.
TEST_F(ProcessingTest, AFrameIsNewOnceAndNoPortGivesNoSpectrum)
{
    tellSonalyxClient(*eq, client.get());
    DSPKit::SpectrumData data;
    bool changed = false;
    EXPECT_FALSE(eq->getSpectrum(data, changed, false)); // mode 0: no port
    set(mode, 2);
    settle();
    eq->activateSpectrum(true);
    // A transform of 1024 points yields 1024 / 2 + 1 = 513 bins. Each holds a power of 1e-6, which
    // is -60 dB.
    std::vector<float> power(513, 1e-6f);
    analysis().receiveSpectrum(power.data(), int32(power.size()));
    ASSERT_TRUE(eq->getSpectrum(data, changed, false));
    EXPECT_TRUE(changed);
    // Mode 2 analyses in third octaves, so the reader gets the bands and not the 513 bins.
    EXPECT_EQ(data.count, DSPKit::kThirdOctaveBandCount);
    ASSERT_TRUE(eq->getSpectrum(data, changed, false));
    // Reading again still succeeds and delivers the data; only the flag tells the view that it
    // needn't redraw.
    EXPECT_FALSE(changed);
    // The values are the same as before, yet the frame counts as new: arrival decides, not a
    // comparison of the contents.
    analysis().receiveSpectrum(power.data(), int32(power.size()));
    ASSERT_TRUE(eq->getSpectrum(data, changed, false));
    EXPECT_TRUE(changed);
    eq->activateSpectrum(false);
}

TEST_F(ProcessingTest, HopMultipleIsAQuarterTransformOverTheHopRoundedUp)
{
    // 1024-point transforms, a hop of 2048/44100 s at 44.1 kHz: 2048 samples, one step.
    EXPECT_EQ(eq->getHopMultiple(), 1);
    // The configuration is copied, changed in one field and set back whole, so the other settings,
    // including the hop, stay as they were.
    DSPKit::SpectrumConfig config = analysis().getConfig();
    config.fftSize = 16384;
    analysis().setConfig(config);
    // 16384 / 4 = 4096 samples, which is two hops of 2048.
    EXPECT_EQ(eq->getHopMultiple(), 2);
    config.fftSize = 65536;
    analysis().setConfig(config);
    // 65536 / 4 = 16384 samples, which is eight hops.
    EXPECT_EQ(eq->getHopMultiple(), 8);
}

TEST_F(ProcessingTest, ACopyHasItsOwnSpectrumAndRangeAndLeavesTheMixersModeToItsInitialisation)
{
    set(eq->findParameter("spectrumRangeLo"), -50);
    auto copy = SharedPtr<EQSpectrumComponent>::adopt(static_cast<EQSpectrumComponent*>(eq->clone()));
    int32 spectra = 0;
    // Counted because there are two ways to get a spectrum child, by construction and by copying
    // the children. Having both would leave the copy with two.
    for (int32 i = 0; i < copy->countChildren(); ++i)
        spectra += copy->getChild(i)->isKindOf(SonalyxSpectrumComponent::kClass) ? 1 : 0;
    EXPECT_EQ(spectra, 1);
    ASSERT_NE(copy->getSonalyxSpectrum(), nullptr);
    EXPECT_NE(copy->getSonalyxSpectrum(), eq->getSonalyxSpectrum());
    EXPECT_NE(copy->getOutput(), eq->getOutput());
    // The copy hasn't been initialised, so it has no mode parameter to choose an analysis by and
    // its spectrum is still in the plain FFT mode.
    EXPECT_EQ(copy->getSpectrumMode(), DSPKit::SpectrumConfig::kModeFFT);
    EXPECT_EQ(copy->findParameter("psspectrumdisplaymode"), nullptr);
    // The copy's bounds are its own: moving one keeps the gap on the copy only.
    IParameter* lo = copy->findParameter("spectrumRangeLo");
    ASSERT_NE(lo, nullptr);
    EXPECT_NE(lo, eq->findParameter("spectrumRangeLo"));
    // The value -50 set on the original before cloning came along, although the parameter itself
    // is a separate object.
    EXPECT_FLOAT_EQ(floatOf(lo), -50.f);
    set(lo, -31);
    // Moving the lower bound to -31 needs an upper one of at least -28. The original's upper bound
    // stays at -30, so the rule acted on the copy's parameters alone.
    EXPECT_FLOAT_EQ(floatOf(copy->findParameter("spectrumRangeHi")), -28.f);
    EXPECT_FLOAT_EQ(floatOf(eq->findParameter("spectrumRangeHi")), -30.f);
}

namespace
{

// The C32's graphic EQs ("geq", sixteen) as the panel builds them, with the mixer's route 7
// source list as long as the mixer makes it.
class GraphicEqTest : public ::testing::Test
{
protected:
    SharedPtr<ZarnMixerComponent> panel;
    SharedPtr<SonalyxClientComponent> client;
    GEQContainer* geq = nullptr;
    IParameter* route7 = nullptr;
    IParameter* active = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(loadDefinitions());
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
        geq = unknown_cast<GEQContainer>(static_cast<IObjectNode*>(panel->findChild(String("geq"))));
        ASSERT_NE(geq, nullptr);
        route7 = panel->findParameterByPath(String("mastersection/digroute7source"));
        ASSERT_NE(route7, nullptr);
        // The tests route sources up to 9, and the parameter's range has to admit them.
        route7->setMax(Variant(int32(20)));
        active = panel->findParameterByPath(String("global/spectrum_geq_active"));
        ASSERT_NE(active, nullptr);
        client = makeShared<SonalyxClientComponent>(panel.get());
    }
    void TearDown() override
    {
        // The client is withdrawn while the container still exists, so that neither keeps a
        // pointer to the other when the panel goes.
        if (geq)
            tell(nullptr);
        if (panel)
            panel->terminate();
        settle();
    }
    void tell(SonalyxClientComponent* newClient)
    {
        // The message only borrows the client, so the fixture has to keep it alive until an empty
        // Variant, meaning no client, has been sent.
        Message message("SetSonalyxClient",
                        newClient ? Variant::borrowedObject(static_cast<IObjectNode*>(newClient))
                                  : Variant());
        geq->notify(nullptr, message);
    }
    IParameter* own(const char* name) { return geq->findParameter(name); }
    // Finds one EQ by its child name, "ch1" to "ch16". The result is null when there is no such
    // child.
    GEQComponent* eq(const char* name)
    {
        return unknown_cast<GEQComponent>(static_cast<IObjectNode*>(geq->findChild(String(name))));
    }
};

} // namespace

// Numbers count from 1. The first two EQs belong to the main pair and the rest to the aux outputs,
// so number n from 3 on is named "Aux" n - 2: 16 gives "Aux 14".
TEST_F(GraphicEqTest, SixteenEqsAreSelectedByNumberAndNamedAsTheirOutputs)
{
    EXPECT_EQ(geq->countChildren(), 16);
    IParameter* selected = own("selected");
    ASSERT_NE(selected, nullptr);
    Variant maximum;
    selected->getMax(maximum);
    EXPECT_EQ(maximum.asInt(), 16);
    own("selectedMini")->getMax(maximum);
    EXPECT_EQ(maximum.asInt(), 16);
    const std::pair<int32, const char*> names[] = {
        {1, "Main L"}, {2, "Main R"}, {3, "Aux 1"}, {16, "Aux 14"}};
    for (const auto& [number, name] : names)
    {
        set(selected, number);
        EXPECT_EQ(textOf(selected), name) << number;
        // The selected EQ is right at once, without settling, and number n is the child "ch"
        // followed by n.
        EXPECT_EQ(geq->getSelectedGeq(), eq(("ch" + std::to_string(number)).c_str())) << number;
    }
    // The skins reach the spectrum by name though it is not a child; the client only with one.
    EXPECT_EQ(geq->findChild(String("SonalyxSpectrum")), geq->getSonalyxSpectrum());
    EXPECT_EQ(geq->findChild(String("sonalyxClient")), nullptr);
    Variant available;
    // The property is answered even without a client; its value is 0 then, rather than the call
    // failing.
    ASSERT_TRUE(geq->getProperty(available, "isSonalyxAvailable"));
    EXPECT_EQ(available.asInt(), 0);
}

TEST_F(GraphicEqTest, ResetFlattensEveryBandAndAPresetRestoresOnlyTheGainsAndOn)
{
    GEQComponent* ch2 = eq("ch2");
    ASSERT_NE(ch2, nullptr);
    for (int32 band = 1; band <= GEQComponent::kBandCount; ++band)
        set(ch2->findParameter(("gain" + std::to_string(band)).c_str()), band % 2 ? 6 : -6);
    set(ch2->findParameter("reset"), 1);
    // The gains alternated between 6 and -6, so both boosts and cuts have to come back to exactly
    // 0.
    for (int32 band = 1; band <= GEQComponent::kBandCount; ++band)
        EXPECT_EQ(floatOf(ch2->findParameter(("gain" + std::to_string(band)).c_str())), 0.f) << band;
    EXPECT_FALSE(ch2->findParameter("reset")->getState(IParameter::kStorable));

    // A preset whose data also hold the stereo link and the name; gain2 is missing.
    set(ch2->findParameter("gain2"), 4);
    ch2->findParameter("name")->fromString(String("Wedge"), true);
    auto data = makeShared<Attributes>();
    data->setAttribute("gain1", Variant(5.0), 0);
    data->setAttribute("on", Variant(int32(1)), 0);
    data->setAttribute("ston", Variant(int32(0)), 0);
    data->setAttribute("name", Variant::held(String("Preset")), 0);
    ASSERT_TRUE(ch2->load(Storage(*data)));
    EXPECT_FLOAT_EQ(floatOf(ch2->findParameter("gain1")), 5.f);
    // A gain that is missing from the preset is set flat. The 4 given above doesn't survive, so a
    // preset gives the same curve whatever was set before.
    EXPECT_FLOAT_EQ(floatOf(ch2->findParameter("gain2")), 0.f);
    EXPECT_EQ(valueOf(ch2->findParameter("on")), 1);
    // The 0 in the data was left aside, as was the name: these belong to the output and not to the
    // curve.
    EXPECT_EQ(valueOf(ch2->findParameter("ston")), 1);
    EXPECT_EQ(textOf(ch2->findParameter("name")), "Wedge");
}

TEST_F(GraphicEqTest, ASceneArchiveKeepsItsOwnFilterForTheNodesAfterAnEq)
{
    // The scene's loads after the EQ must not run under the EQ's filter.
    auto context = makeShared<Attributes>();
    // The archive shares this context with whatever is loaded next. It starts empty, so after the
    // EQ's load there must be no filter in it again.
    auto stream = makeShared<MemoryStream>();
    JsonArchive archive(*stream, context.get(), CString());
    auto data = makeShared<Attributes>();
    ASSERT_TRUE(eq("ch1")->load(Storage(*data, &archive)));
    EXPECT_EQ(context->getObject(Vantorin::QX::StorageFilter::kContextKey), nullptr);
}

// While a client serves, selecting an EQ also sends its output to the mixer's route 7 and picks
// the port to measure. Both follow at once, without settling.
TEST_F(GraphicEqTest, TheSelectedOutputIsRoutedToRoute7AndItsPortMeasured)
{
    IParameter* mode = own("sonalyxDisplayMode");
    EXPECT_FALSE(mode->isEnabled());
    // Without a client the selection moves nothing.
    set(own("selected"), 4);
    EXPECT_EQ(valueOf(route7), 0);
    EXPECT_EQ(geq->getSonalyxSpectrum()->getPortIndex(), -1);

    tell(client.get());
    EXPECT_TRUE(mode->isEnabled());
    Variant available;
    geq->getProperty(available, "isSonalyxAvailable");
    EXPECT_EQ(available.asInt(), 1);
    EXPECT_EQ(geq->findChild(String("sonalyxClient")), client.get());
    set(mode, 2);
    struct Case
    {
        int32 selected;
        int32 source;
        int32 port; // 32 line channels: + 12 for odd EQs, + 13 for even ones
    };
    // EQs share a source in pairs: 1 and 2 give 0, 3 and 4 give 3, 5 and 6 give 4, up to 16 with
    // 9. Within a pair the port tells the two sides apart, 32 + 12 = 44 for odd and 32 + 13 = 45
    // for even numbers.
    const Case cases[] = {{4, 3, 45}, {1, 0, 44}, {2, 0, 45}, {3, 3, 44},
                          {5, 4, 44}, {6, 4, 45}, {16, 9, 45}};
    for (const Case& c : cases)
    {
        set(own("selected"), c.selected);
        EXPECT_EQ(valueOf(route7), c.source) << c.selected;
        EXPECT_EQ(geq->getSonalyxSpectrum()->getPortIndex(), c.port) << c.selected;
        EXPECT_EQ(valueOf(active), 1);
    }
    EXPECT_EQ(geq->getSonalyxSpectrum()->getSpectrum()->getConfig().mode,
              DSPKit::SpectrumConfig::kModeThirdOctave);
    set(mode, 1);
    EXPECT_EQ(geq->getSonalyxSpectrum()->getSpectrum()->getConfig().mode,
              DSPKit::SpectrumConfig::kModeTiltedWaterfall);
    set(mode, 0);
    EXPECT_EQ(geq->getSonalyxSpectrum()->getPortIndex(), -1);
    EXPECT_EQ(valueOf(active), 0);

    // Switched off elsewhere: the mode follows; the client goes: the mode cannot be chosen.
    set(mode, 2);
    set(active, 0);
    // The flag belongs to the mixer, so its change is delivered before the mode is read.
    settle();
    EXPECT_EQ(valueOf(mode), 0);
    set(mode, 1);
    tell(nullptr);
    EXPECT_EQ(valueOf(mode), 0);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(client->getSpectrumComponents().empty());
}

TEST_F(GraphicEqTest, AveragingAndTheLevelRangeSetTheSpectrum)
{
    DSPKit::SpectrumComponent& analysis = *geq->getSonalyxSpectrum()->getSpectrum();
    // Each row holds the index chosen, the averaging time and the release step. A longer time goes
    // with a smaller step, and index 0 sets both to 0. It comes last so that the text check below
    // finds "None".
    const std::tuple<int32, float, float> averaging[] = {
        {2, 15.f, 1.f}, {1, 8.f, 2.6f}, {3, 28.f, 0.35f}, {0, 0.f, 0.f}};
    for (const auto& [index, time, smoothing] : averaging)
    {
        set(own("spectrumAveraging"), index);
        EXPECT_FLOAT_EQ(analysis.getConfig().averaging, time) << index;
        EXPECT_FLOAT_EQ(analysis.getConfig().releaseStep, smoothing) << index;
    }
    EXPECT_EQ(textOf(own("spectrumAveraging")), "None");
    EXPECT_TRUE(own("spectrumAveraging")->getState(IParameter::kStorable));

    // The analyser shows a fixed range; the spectrograph the chosen one, 3 dB apart at least.
    EXPECT_FLOAT_EQ(analysis.getConfig().minLevel, -96.f);
    EXPECT_FLOAT_EQ(analysis.getConfig().maxLevel, 0.f);
    tell(client.get());
    set(own("sonalyxDisplayMode"), 1);
    set(own("spectrumRangeLo"), -40);
    set(own("spectrumRangeHi"), -39);
    // The bound moved last wins: -39 stays, and the lower one gives way from -40 to -42.
    EXPECT_FLOAT_EQ(floatOf(own("spectrumRangeLo")), -42.f);
    EXPECT_FLOAT_EQ(analysis.getConfig().minLevel, -42.f);
    EXPECT_FLOAT_EQ(analysis.getConfig().maxLevel, -39.f);
}

namespace
{

// Time stands still until a test moves it, so delays and tap intervals are exact to the
// millisecond. The loop only refers to the clock; the fixture owns it.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 1000000;
    uint64 getTicks() override { return now; }
};

// The C32's effect units on the loop's fake clock.
class EffectTest : public ::testing::Test
{
protected:
    FakeClock clock;
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        ASSERT_TRUE(loadDefinitions());
        // Set before the panel is built, so that whatever the panel times runs on the fake clock
        // from the start.
        GetMainLoop().setTickSource(&clock);
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        if (panel)
            panel->terminate();
        // The order matters: the panel is released first, then the loop is pumped while the fake
        // clock is still in place, and only then is the clock taken away, because it dies with the
        // fixture.
        panel.reset();
        settle();
        GetMainLoop().setTickSource(nullptr);
    }
    template <class Unit>
    Unit* unit(const char* path)
    {
        return unknown_cast<Unit>(static_cast<IObjectNode*>(panel->lookupChild(String(path))));
    }
    // Each parameter gets its own value, so one that is mixed up with another shows: for 0.5,
    // param3 is 0.53.
    static SharedPtr<Attributes> preset(int32 type, double value)
    {
        auto data = makeShared<Attributes>();
        data->setAttribute("loaded_num", Variant(int32(7)), 0);
        data->setAttribute("loaded_type", Variant(type), 0);
        for (int32 i = 0; i < 6; ++i)
            data->setAttribute(("param" + std::to_string(i) + "_val").c_str(), Variant(value + 0.01 * i), 0);
        return data;
    }
};

} // namespace

TEST_F(EffectTest, ARestoreSetsTheTypeAtOnceAndTheValuesThreeHundredMillisecondsLater)
{
    // The fixed slots 3 and 4 hold delays, and slot 1 below holds a reverb. The cast in unit()
    // checks the class as well as the path.
    ASSERT_NE(unit<FXDelayComponent>("fx/ch3"), nullptr);
    ASSERT_NE(unit<FXDelayComponent>("fx/ch4"), nullptr);
    FXReverbComponent* reverb = unit<FXReverbComponent>("fx/ch1");
    ASSERT_NE(reverb, nullptr);
    // The preset is a temporary that is released with this statement, so the values delivered
    // later have to come from what the unit has kept.
    ASSERT_TRUE(reverb->load(Storage(*preset(3, 0.5))));
    EXPECT_EQ(valueOf(reverb->findParameter("loaded_type")), 3);
    // Only the type is set at once. The number waits together with the values, so it still shows 0
    // and not 7.
    EXPECT_EQ(valueOf(reverb->findParameter("loaded_num")), 0);
    // One millisecond short of the delay: nothing may have been delivered yet.
    clock.now += FXComponent::kValuesDelay - 1;
    settle();
    EXPECT_FLOAT_EQ(floatOf(reverb->findParameter("param0_val")), 0.f);

    // A second restore within the delay: both deliveries bring the latest values.
    ASSERT_TRUE(reverb->load(Storage(*preset(4, 0.25))));
    EXPECT_EQ(valueOf(reverb->findParameter("loaded_type")), 4);
    clock.now += 1;
    settle();
    // The first restore is due now, 300 ms after it was made, but it delivers the second preset's
    // values, which start at 0.25 and not at 0.5.
    EXPECT_EQ(valueOf(reverb->findParameter("loaded_num")), 7);
    for (int32 i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(floatOf(reverb->findParameter(("param" + std::to_string(i) + "_val").c_str())),
                        0.25f + 0.01f * i)
            << i;
    // The second restore was made at 299 ms and is due at 599. The clock now stands at 600, and
    // the repeated delivery changes nothing.
    clock.now += FXComponent::kValuesDelay;
    settle();
    EXPECT_FLOAT_EQ(floatOf(reverb->findParameter("param0_val")), 0.25f);

    // A unit gone before its values are due takes its posted restore with it.
    ASSERT_TRUE(reverb->load(Storage(*preset(2, 0.75))));
    // The unit goes with a restore still pending. No check follows: the test passes if pumping
    // beyond the due time doesn't reach the destroyed unit.
    panel->terminate();
    panel.reset();
    clock.now += FXComponent::kValuesDelay;
    settle();
}

TEST_F(EffectTest, TapsSetTheDelayTimeToTheirAveragedInterval)
{
    FXDelayComponent* delay = unit<FXDelayComponent>("fx/ch3");
    ASSERT_NE(delay, nullptr);
    IParameter* time = delay->findParameter("param0_val");
    IParameter* tap = delay->findParameter("tap");
    ASSERT_EQ(time, delay->getParameterByTag(FXDelayComponent::kTagTime));
    ASSERT_EQ(tap, delay->getParameterByTag(FXDelayComponent::kTagTap));
    // The range the mixer gives the delay time.
    time->setMax(Variant(2000.0));
    // The second tap of a run sets the time to the interval itself. Later taps move it a quarter
    // of the way to the new interval: 500 and then 600 give 500 + 100 / 4 = 525, and 400 and then
    // 2500 give 400 + 2100 / 4 = 925.
    struct Tap
    {
        int64 after; // ms since the tap before
        float time;  // the delay time after the tap; -1: unchanged
    };
    // Within a run a tap may come up to twice the maximum late; the second tap of a run only
    // up to the maximum.
    const Tap taps[] = {{0, -1.f},    {500, 500.f},  {500, 500.f}, {600, 525.f}, {4500, -1.f},
                        {400, 400.f}, {2500, 925.f}, {4100, -1.f}, {2500, -1.f}, {300, 300.f}};
    // With a maximum of 2000, 4500 and 4100 exceed twice that and start a new run, leaving the
    // time alone. The 2500 after 4100 is the second tap of its run and exceeds 2000, so it starts
    // another; the 300 after it sets 300.
    float expected = floatOf(time);
    int32 index = 0;
    for (const Tap& t : taps)
    {
        clock.now += uint64(t.after);
        delay->tap();
        if (t.time >= 0)
            expected = t.time;
        EXPECT_FLOAT_EQ(floatOf(time), expected) << "tap " << index;
        ++index;
    }
    // Pressing the button taps as well.
    clock.now += 300;
    set(tap, 1);
    // The press comes 300 ms after the last tap, so the average stays at 300. A press that was not
    // counted would show in the copy's result below.
    EXPECT_FLOAT_EQ(floatOf(time), 300.f);

    // A copy goes on with the run and sets its own time.
    auto copy = SharedPtr<FXDelayComponent>::adopt(static_cast<FXDelayComponent*>(delay->clone()));
    clock.now += 400;
    copy->tap();
    // The copy took over the time of the last tap and the average: 300 + (400 - 300) / 4 = 325.
    // The original was not tapped and keeps 300.
    EXPECT_FLOAT_EQ(floatOf(copy->findParameter("param0_val")), 325.f);
    EXPECT_FLOAT_EQ(floatOf(time), 300.f);
}
