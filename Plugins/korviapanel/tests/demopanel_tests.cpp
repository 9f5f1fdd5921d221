// The C32 demo mixer and a C32 console panel in one process, as the host puts them together:
// the demo is switched on, a network listener learns of it through the network library, the
// panel connects to what it learnt and mirrors the demo; then edits travel both ways.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/mixer/kvpermissionscomponent.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/processing/filtercomponent.h"
#include "Plugins/korviapanel/processing/fxcomponent.h"
#include "Plugins/korviapanel/processing/geqcomponent.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/client/networklistener.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "componenttree/model/modeltext.h"
#include "dspkit/eqbiquad.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/tests/viewtesthelpers.h"
#include "dspkit/views/parameqcurvedisplay.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/objects/uid.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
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

// The C32 panel, keeping a line for every packet the demo sends it.
class TracedPanel : public ZarnMixerComponent
{
public:
    // Holds the lines in order of arrival. The handshake test compares the first three of them.
    PacketTrace trace;

    // Records the packet before the panel handles it, so the line is there even if handling it
    // sets off more traffic. The packet is passed on unchanged and the panel behaves as it would
    // without the trace.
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
    // A string has no useful number to compare, so its text must match exactly.
    if (demo.getType() == IParameter::kString)
        return textOf(demo) == textOf(panel);
    // The tolerance grows with the demo's value but never falls below 1e-5. A frequency of 20000
    // may differ by 0.2, while a value of 0.5 is held to 1e-5.
    const double tolerance = 1e-5 * std::max(1.0, std::fabs(numberOf(demo)));
    return std::fabs(numberOf(demo) - numberOf(panel)) <= tolerance;
}

// Keeps the demo, the panel and the discovery listener of one test. After SetUp() the demo is
// running and the panel is initialised but not connected, so a test can look at the discovery
// first and call connectPanel() when it needs the mirror.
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
        // The listener is added before the demo starts, so that it is already there when the demo
        // is announced.
        QXGetNetworkManager()->addListener(discovery.get());
        demo = makeShared<ZarnDemoServerComponent>();
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        panel = makeShared<TracedPanel>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        // Both sides are switched off while the objects still exist. The pointers are dropped
        // further down.
        switchOff(panel.get(), demo.get());
        // The manager was given a plain pointer, so the listener has to be taken out before
        // discovery.reset(). It is null when SetUp() stopped before making it.
        if (discovery)
            QXGetNetworkManager()->removeListener(discovery.get());
        panel.reset();
        demo.reset();
        discovery.reset();
        // The base class goes last, mirroring SetUp(), where it came first.
        DemoTest::TearDown();
    }

    // The demo as the host finds it, and the panel connected to it and synchronised.
    void connectPanel()
    {
        // The demo is found through the network and not through the demo pointer, so the panel
        // gets the same description a host would use.
        ASSERT_TRUE(pumpUntil([&] { return discovery->find(kDemoTitle) != nullptr; }));
        ASSERT_EQ(panel->connect(discovery->find(kDemoTitle)), kResultOk);
        // A good result from connect() only means that the connection was begun. The tree is
        // filled while messages are pumped, and it is complete once this state is reached.
        ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
        settle();
    }

    // A reference has to come back even for a wrong path. The failure is recorded with the path,
    // and the name of input 1 stands in so that the test can run on without a null dereference.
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
    // Ties the discovered entry to this very demo object and not just to one with the same title.
    EXPECT_EQ(found.getServerId(), demo->getServerId());

    connectPanel();
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncCompleted);
    // The order matters: the permissions arrive before the tree, and the reply to the subscription
    // closes the handshake.
    const std::vector<std::string> handshake{"BO perm 01 01 00 00 00 00 00", "ZM Synchronize",
                                             "JM SubscriptionReply"};
    // Fatal, because the comparison below takes three lines from the start and would run past the
    // end of a shorter trace. Later packets are left out of the comparison.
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
    // Asks for aux1 to aux32, which goes well beyond the mixer's 14 aux strips, so the permissions
    // cover more numbers than there are buses.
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
        // isKindOf() is used because the panel may build its groups from a class derived from this
        // one.
        EXPECT_TRUE(group->isKindOf(Vantorin::QX::ChannelGroupComponent::kClass)) << size.group;
        EXPECT_EQ(group->countChildren(), size.channels) << size.group;
        // Looks for the first name past the end, such as "ch33" in a group of 32. Together with
        // the count this shows that the channels are numbered without a gap at the end.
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
    // The number is a text padded to two digits, so it is compared as text and not as 7.
    EXPECT_EQ(textOf(onPanel("line/ch7/chnum")), "07");

    // Every parameter the demo publishes has its mirror on the panel, with the demo's value.
    int32 published = 0;
    // Walks the demo's tree and looks up each path on the panel, so a parameter the panel lacks is
    // found as well as one with a different value.
    forEachParameter(*demo,
                     [&](const std::string& path, IParameter& parameter)
                     {
                         // Parameters without this flag are not published, so the panel need not
                         // have them.
                         if (!parameter.getState(ConsoloComponent::kRemote))
                             return;
                         ++published;
                         IParameter* mirror = parameterAt(*panel, path.c_str());
                         // Inside the lambda a failed assert returns from this one call. The walk
                         // then goes on with the next parameter and can report several missing
                         // paths in one run.
                         ASSERT_NE(mirror, nullptr) << path;
                         EXPECT_TRUE(sameValue(parameter, *mirror))
                             << path << ": demo " << textOf(parameter) << ", panel " << textOf(*mirror);
                     });
    // Without a lower bound the test would also pass if the walk found nothing to compare.
    EXPECT_GT(published, 5000);
}

TEST_F(DemoPanelTest, FaderMovedOnThePanelReachesTheDemo)
{
    connectPanel();
    IParameter& fader = onPanel("line/ch1/volume");
    // The change is wrapped in an edit the way a control does it while the user holds the fader.
    fader.beginEdit();
    fader.setNormalized(0.75f, true);
    fader.endEdit();
    IParameter& mixer = onDemo("line/ch1/volume");
    // Reads the demo's parameter again on each round. The small tolerance allows for the value
    // being converted on its way.
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(mixer.getNormalized() - 0.75f) < 1e-4f; }));
    EXPECT_TRUE(sameValue(mixer, fader));
    // The demo must not be left in the editing state after endEdit().
    EXPECT_FALSE(mixer.getState(ConsoloComponent::kEditing));
    // Only the fader moved.
    EXPECT_TRUE(sameValue(onDemo("line/ch2/volume"), onPanel("line/ch2/volume")));
    // Compares two channels of the demo itself. If nothing had moved, both sides could still agree
    // with each other, but channels 1 and 2 would then read the same.
    EXPECT_NE(numberOf(onDemo("line/ch1/volume")), numberOf(onDemo("line/ch2/volume")));
}

TEST_F(DemoPanelTest, MuteChangedOnTheDemoReachesThePanel)
{
    connectPanel();
    IParameter& mute = onPanel("line/ch3/mute");
    // Checks the starting state, otherwise the wait below could end at once without any message
    // from the demo.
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
    // Sets up one selected input and one selected bus, waiting for each to reach the demo, so that
    // the step under test has something to deselect and something to leave alone.
    for (const char* channel : {"line/ch1", "aux/ch2"})
    {
        strip(channel)->select();
        ASSERT_TRUE(pumpUntil([&] { return isOn(onDemo(std::string(channel) + "/select")); })) << channel;
    }
    settle();

    strip("line/ch5")->select();
    // Waits for the old selection to go off on the panel. settle() then lets the remaining
    // messages through before all the inputs are read.
    ASSERT_TRUE(pumpUntil([&] { return !isOn(onPanel("line/ch1/select")); }));
    settle();
    // j is the channel number and not an index, so the expected value is true for j = 5 and false
    // for the other 31 inputs, on both sides.
    for (int32 j = 1; j <= kInputs; ++j)
    {
        const std::string select = "line/ch" + std::to_string(j) + "/select";
        EXPECT_EQ(isOn(onDemo(select)), j == 5) << select;
        EXPECT_EQ(isOn(onPanel(select)), j == 5) << select;
    }
    // A bus keeps its selection when an input is chosen, so the exclusive choice applies within
    // the inputs.
    EXPECT_TRUE(isOn(onDemo("aux/ch2/select")));
    EXPECT_TRUE(strip("aux/ch2")->isSelected());
    EXPECT_TRUE(strip("line/ch5")->isSelected());
}

namespace
{

// The magnitude in dB of a band's section at a frequency, straight from its transfer function
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2) at the curves' design rate.
double sectionDb(const DSPKit::EqBiquad& biquad, double frequency)
{
    // z^-1 on the unit circle: a phasor of length 1 turned back by 2 pi f / rate. At 0 Hz it is 1,
    // and H becomes (b0 + b1 + b2) / (1 - a1 - a2).
    const std::complex<double> z1 =
        std::polar(1.0, -2.0 * M_PI * frequency / double(DSPKit::EqBiquad::kDisplayRateHz));
    const std::complex<double> z2 = z1 * z1;
    // The a coefficients are subtracted, since the biquad keeps them with the sign used on the
    // feedback side. Adding them here would give a different filter.
    const std::complex<double> h =
        (double(biquad.getB0()) + double(biquad.getB1()) * z1 + double(biquad.getB2()) * z2) /
        (1.0 - double(biquad.getA1()) * z1 - double(biquad.getA2()) * z2);
    // Decibels of an amplitude ratio: a magnitude of 2 gives about 6.02, and 1 gives 0.
    return 20.0 * std::log10(std::abs(h));
}

} // namespace

// The EQ of input 1 as the user sees it: two peaking bands set on the mixer, the real-time
// analyser's third-octave bands behind the curve, then a band dragged down on the panel reaching
// the mixer.
TEST_F(DemoPanelTest, EqCurveOfInput1DrawsTheSpectrumBehindTheCurveAndADragSetsTheGainOnTheDemo)
{
    connectPanel();
    // The values are in the units the user sees. Bands 2 and 3 in these parameter names are bands
    // 1 and 2 in the editor's calls further down, which count from 0.
    const struct
    {
        const char* name;
        double value;
    } bandSettings[] = {{"eqbandon2", 1}, {"eqgain2", 6},  {"eqfreq2", 400},  {"eqq2", 1.5},
                        {"eqbandon3", 1}, {"eqgain3", -6}, {"eqfreq3", 4000}, {"eqq3", 2}};
    for (const auto& setting : bandSettings)
        onDemo(std::string("line/ch1/eq/") + setting.name).setValue(Variant(setting.value), true);
    // Waits until the panel's gain of band 3 is within 0.001 of -6. The frequency and Q set after
    // it get their time in settle() below.
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(onPanel("line/ch1/eq/eqgain3")) + 6) < 1e-3; }))
        << numberOf(onPanel("line/ch1/eq/eqgain3")) << " " << numberOf(onDemo("line/ch1/eq/eqgain3"));

    auto* eq = unknown_cast<EQSpectrumComponent>(
        static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1/eq"))));
    ASSERT_NE(eq, nullptr);
    // Held by this test alone, which is why the EQ is told to forget it in the last line.
    auto client = makeShared<SonalyxClientComponent>(panel.get());
    tellSonalyxClient(*eq, client.get());
    onPanel("psspectrumdisplaymode").setValue(Variant(int32(2)), true);
    settle();

    constexpr int32 kWidth = 480;
    constexpr int32 kHeight = 220;
    auto tables = makeShared<ThemeTables>(nullptr);
    auto style = makeShared<VisualStyle>("EqCurve", tables.get());
    // Each colour differs from the others so that single pixels can be told apart: "fft.fillColor"
    // is what countFill() looks for, and the white of "curveSUM" is what the curve check looks
    // for.
    const std::pair<const char*, const char*> looks[] = {
        {"displayback", "#101820"},    {"gridColor", "#3A4650"}, {"curveSUM", "#FFFFFF"},
        {"curveLMF", "#FFB040"},       {"curveHMF", "#40E0A0"},  {"fft.fillColor", "#2860B0"},
        {"fft.frameColor", "#4080D0"}, {"handleSize", "4"},      {"sumWeight", "2"}};
    for (const auto& [key, value] : looks)
        style->setAttribute(key, value);
    auto* display = new DSPKit::ParamEqCurveDisplay(
        {0, 0, kWidth, kHeight}, static_cast<DSPKit::IEqEditor*>(eq), DSPKit::ParamDisplay::kViewStyle, 0);
    SharedPtr<IView> view;
    SharedPtr<HeadlessWindow> window;
    DSPKitTest::showInWindow(display, view, window, kWidth, kHeight, style.get());
    // The display was given just the EQ editor, and it must find the spectrum's host in the same
    // object.
    ASSERT_EQ(display->getSpectrumHost(), static_cast<DSPKit::IEqSpectrumHost*>(eq));
    ASSERT_NE(display->getCurveBitmap(), nullptr);
    // Showing the view attaches it to the EQ once. The count has to be back at 0 after the detach
    // at the end.
    EXPECT_EQ(eq->getAttachCount(), 1);

    const Color fill(0x28, 0x60, 0xB0, 255);
    // Counts pixels that match the fill colour exactly, so blended edges are left out. It reads
    // the window's bitmap as it stands, which means a render() is needed before the count can show
    // new data.
    auto countFill = [&]
    {
        int32 count = 0;
        for (int32 y = 0; y < kHeight; ++y)
            for (int32 x = 0; x < kWidth; ++x)
                count += window->getBitmap().getPixel(x, y) == fill.toArgb() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(countFill(), 0); // nothing measured yet

    // Two frames of a pink spectrum from the measurement server.
    DSPKit::SpectrumComponent& analysis = *eq->getSonalyxSpectrum()->getSpectrum();
    std::vector<float> power(513);
    // Power falls as 1 / bin: 2e-3 at bin 1 and 2e-4 at bin 10. Bin 0 is treated as bin 1 to avoid
    // dividing by zero.
    for (size_t bin = 0; bin < power.size(); ++bin)
        power[bin] = 2e-3f / float(std::max<size_t>(bin, 1));
    analysis.receiveSpectrum(power.data(), int32(power.size()));
    analysis.receiveSpectrum(power.data(), int32(power.size()));
    window->render();
    // The bound is a twentieth of the window, 480 * 220 / 20 = 5280 pixels, so a few stray pixels
    // are not enough.
    EXPECT_GT(countFill(), kWidth * kHeight / 20); // the analyser's bars behind the curve

    const std::filesystem::path file =
        std::filesystem::path(KORVIAPANEL_PROCESSING_PNG_DIR) / "c32-line1-eq.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window->renderToPng(file.c_str()));

    // The sum curve, column by column, is the product of the two bands' transfer functions.
    const std::vector<float>& sum = display->getSumCurve();
    ASSERT_EQ(int32(sum.size()), kWidth);
    for (int32 column = 0; column < kWidth; column += 8)
    {
        // The axis is logarithmic over three decades: column 0 is 20 Hz, column 240 about 632 Hz,
        // and the right edge would be 20 kHz.
        const double frequency = 20.0 * std::pow(1000.0, double(column) / kWidth);
        // Decibels of sections in series add up, which is the same as multiplying their transfer
        // functions.
        double expected = 0;
        for (int32 band : {1, 2})
        {
            DSPKit::EqBiquad biquad;
            // The rate is set before the parameters, and it has to be the one sectionDb() uses, or
            // the two would describe different frequencies.
            biquad.setDisplayRate();
            biquad.setParameters(eq->getBandType(band), eq->getBandFreq(band), eq->getBandQ(band),
                                 eq->getBandGain(band));
            expected += sectionDb(biquad, frequency);
        }
        EXPECT_NEAR(sum[size_t(column)], expected, 0.05) << frequency << " Hz";
    }
    // At its centre a peaking band lifts by its gain.
    EXPECT_NEAR(sum[size_t(std::lround(display->xOf(400.f)))], 6.0, 0.3);
    // The two centres lie near columns 208 and 368 of 480. The tolerance of 0.3 dB covers rounding
    // to a whole column and the little each band adds at the other's centre.
    EXPECT_NEAR(sum[size_t(std::lround(display->xOf(4000.f)))], -6.0, 0.3);
    // The sum is drawn over the bars in its own colour, beside band 2's handle.
    const int32 besideX = int32(std::lround(display->xOf(400.f))) + 12;
    // Taken 12 pixels to the right of the centre so that the handle does not cover the curve.
    const int32 sumY = int32(display->yOf(sum[size_t(besideX)]) + 0.5f);
    // Three rows are searched because the line's position may round to the row above or below the
    // computed one.
    bool white = false;
    for (int32 y = sumY - 1; y <= sumY + 1; ++y)
        white = white || window->getBitmap().getPixel(besideX, y) == 0xFFFFFFFFu;
    EXPECT_TRUE(white) << besideX << "," << sumY;

    // Band 2 dragged 40 pixels down: its gain follows on the panel and reaches the demo.
    const Point handle{int32(display->xOf(eq->getBandFreq(1)) + 0.5f),
                       int32(display->yOf(eq->getBandGain(1)) + 0.5f)};
    // The press must land on the handle, whose position was rounded to whole pixels from band
    // index 1. The two moves that follow make it a drag in steps of 20 pixels.
    window->dispatchMouseDown(handle);
    window->dispatchMouseMove({handle.x, handle.y + 20});
    window->dispatchMouseMove({handle.x, handle.y + 40});
    window->dispatchMouseUp({handle.x, handle.y + 40});
    const float dragged = eq->getBandGain(1);
    // The gain must match what the display reads at the end of the drag, 40 pixels below the
    // handle.
    EXPECT_NEAR(dragged, display->gainAt(float(handle.y + 40)), 0.3f);
    EXPECT_LT(dragged, 1.f);
    // A straight drag down should leave the frequency alone. One column at 400 Hz is about 6 Hz
    // wide, so 15 Hz allows for the rounding of the handle's position.
    EXPECT_NEAR(eq->getBandFreq(1), 400.f, 15.f);
    IParameter& mixerGain = onDemo("line/ch1/eq/eqgain2");
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(mixerGain) - dragged) < 0.01; }));
    EXPECT_FALSE(mixerGain.getState(ConsoloComponent::kEditing));
    EXPECT_EQ(numberOf(onDemo("line/ch1/eq/eqgain3")), -6); // only band 2 moved
    window->render();
    ASSERT_TRUE(window->renderToPng((file.parent_path() / "c32-line1-eq-dragged.png").c_str()));

    // The view is taken off before the counts are read, and both must then be 0: no view on the EQ
    // and no output left on the analysis.
    DSPKitTest::detach(display);
    EXPECT_EQ(eq->getAttachCount(), 0);
    EXPECT_EQ(analysis.countOutputs(), 0);
    // The EQ lives on until TearDown(), while the client is released when this function ends, so
    // the link between them is cut first.
    tellSonalyxClient(*eq, nullptr);
}

TEST_F(DemoPanelTest, FilterOnFollowsTheDemosHpfAndSwitchingItOffSendsTheMinimum)
{
    connectPanel();
    IParameter& on = onPanel("line/ch2/filter/on");
    IParameter& mixerHpf = onDemo("line/ch2/filter/hpf");
    // With the demo's starting value the switch is off, so the next wait can end only through the
    // change to 200.
    EXPECT_FALSE(isOn(on));
    mixerHpf.setValue(Variant(200.0), true);
    // The demo has no such switch to send. The panel works it out from the high-pass frequency,
    // which at 200 is above the minimum of 24.
    ASSERT_TRUE(pumpUntil([&] { return isOn(on); }));
    on.setValue(Variant(int32(0)), true);
    // Switching off travels as a frequency: the demo gets the minimum, 24, and the panel's own
    // value has to agree.
    ASSERT_TRUE(pumpUntil([&] { return numberOf(mixerHpf) == 24; }));
    EXPECT_EQ(numberOf(onPanel("line/ch2/filter/hpf")), 24);
    // The mixer's own model has no "on": the switch is the panel's.
    EXPECT_EQ(parameterAt(*demo, "line/ch2/filter/on"), nullptr);
}

TEST_F(DemoPanelTest, ResetOnTheSecondGraphicEqFlattensItsGainsOnTheDemo)
{
    connectPanel();
    const auto gain = [](int32 band) { return "geq/ch2/gain" + std::to_string(band); };
    // Odd bands get +6 and even bands -6, so a reset that clears just one sign or skips a band is
    // noticed.
    for (int32 band = 1; band <= GEQComponent::kBandCount; ++band)
        onDemo(gain(band)).setValue(Variant(band % 2 ? 6.0 : -6.0), true);
    // Waits for the band that was set last. It is expected at +6 because the number of bands is
    // odd.
    ASSERT_TRUE(pumpUntil([&] { return numberOf(onPanel(gain(GEQComponent::kBandCount))) == 6; }));
    onPanel("geq/ch2/reset").setValue(Variant(int32(1)), true);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // Stops at the first band that is not yet 0 and starts over on the next round, so the
            // wait ends only when the whole EQ is flat.
            for (int32 band = 1; band <= GEQComponent::kBandCount; ++band)
                if (numberOf(onDemo(gain(band))) != 0)
                    return false;
            return true;
        }));
    // The first EQ is not touched.
    onDemo("geq/ch1/gain1").setValue(Variant(3.0), true);
    ASSERT_TRUE(pumpUntil([&] { return numberOf(onPanel("geq/ch1/gain1")) == 3; }));
}

TEST_F(DemoPanelTest, ARestoredReverbPresetSendsTheTypeAtOnceAndTheValuesThreeHundredMillisecondsLater)
{
    connectPanel();
    auto* reverb =
        unknown_cast<FXReverbComponent>(static_cast<IObjectNode*>(panel->lookupChild(String("fx/ch1"))));
    ASSERT_NE(reverb, nullptr);
    auto data = makeShared<Attributes>();
    // The attributes use the names of the parameters themselves, "loaded_type" and "param0_val" to
    // "param5_val", as a stored preset does.
    data->setAttribute("loaded_type", Variant(int32(3)), 0);
    // Each inside the range the mixer gives the reverb's control: decay, pre-delay, early
    // reflections, the filter's frequency, gain and Q.
    const double saved[6] = {2.5, 40.0, -6.0, 1000.0, 3.0, 0.75};
    for (int32 i = 0; i < 6; ++i)
        data->setAttribute(("param" + std::to_string(i) + "_val").c_str(), Variant(saved[i]), 0);
    // Taken before the load, as the reference for showing that the values have not moved while the
    // type already has.
    double before[6];
    for (int32 i = 0; i < 6; ++i)
        before[i] = numberOf(onDemo("fx/ch1/param" + std::to_string(i) + "_val"));
    ASSERT_TRUE(reverb->load(Storage(*data)));
    ASSERT_TRUE(pumpUntil([&] { return numberOf(onDemo("fx/ch1/loaded_type")) == 3; }));
    settle();
    // The type has arrived and the traffic has settled, yet the six values must still be the old
    // ones. Sending them together with the type would fail here.
    for (int32 i = 0; i < 6; ++i)
        EXPECT_EQ(numberOf(onDemo("fx/ch1/param" + std::to_string(i) + "_val")), before[i]) << i;
    advance(FXComponent::kValuesDelay);
    // Waits for the last of the six, saved[5] = 0.75, before the loop compares them all. The
    // tolerance is for values held as floats.
    ASSERT_TRUE(pumpUntil([&] { return std::fabs(numberOf(onDemo("fx/ch1/param5_val")) - 0.75) < 1e-5; }));
    for (int32 i = 0; i < 6; ++i)
        EXPECT_NEAR(numberOf(onDemo("fx/ch1/param" + std::to_string(i) + "_val")), saved[i], 1e-5) << i;
}
