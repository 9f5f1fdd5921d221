// The EQ curve display in a headless window, on a fake EQ that records what the view asks of it:
// the sum line, the grab rules, clicks, drags (fine and normal) and the wheel.
#include "dspkit/views/parameqcurvedisplay.h"
#include "dspkit/views/sonogrampainter.h"

#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include "dspkit/tests/viewtesthelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;
using namespace DSPKitTest;

namespace
{

struct FakeBand
{
    float frequency = 1000.f;
    float gain = 0.f;
    float q = 1.f;
    bool active = false;
};

// An EQ whose band curves are flat at the band's gain.
class FakeEq : public Object, public IEqEditor, public IDisplayComponent
{
public:
    std::vector<FakeBand> bands;
    // Spans 40 dB, with 0 dB in the middle. The view reads it through getDisplayRange, so tests
    // that need another range replace it before opening.
    EqDisplayRange range{20.f, 20000.f, -20.f, 20.f};
    // The value -1 means no band; it must not reach the getters below, which index without a
    // check.
    int32 current = -1;
    int32 keep = 0;
    bool bypassed = false;
    int32 displays = 0;
    std::vector<std::string> log; // edits in order

    // Looks for the two interfaces of this class first and leaves the rest to Object.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IEqEditor, iid, object)
        ZYK_QUERY_INTERFACE(IDisplayComponent, iid, object)
        return Object::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    int32 getBandType(int32) override { return 0; }
    float getBandFreq(int32 b) override { return bands[size_t(b)].frequency; }
    float getBandQ(int32 b) override { return bands[size_t(b)].q; }
    float getBandGain(int32 b) override { return bands[size_t(b)].gain; }
    bool isBandActive(int32 b) override { return bands[size_t(b)].active; }
    int32 getCurrentBand() override { return current; }
    int32 getSelectedBand() override { return -1; }
    // Writes the band's gain at every point, whatever its frequency, Q or active state. Expected
    // sums are therefore plain additions of gains, and any column of the window can be sampled.
    bool calcBandCurve(float* out, int32 b, int32 count) override
    {
        if (b < 0 || b >= int32(bands.size()))
            return false;
        for (int32 i = 0; i < count; i++)
            out[i] = bands[size_t(b)].gain;
        return true;
    }
    void setBandType(int32, int32) override {}
    // Frequency and gain edits are not logged. Tests read them from the band, or see the edit
    // through the begin and end entries of editBand.
    void setBandFreq(int32 b, float v) override { bands[size_t(b)].frequency = v; }
    void setBandQ(int32 b, float v) override
    {
        bands[size_t(b)].q = v;
        log.push_back("q");
    }
    void setBandGain(int32 b, float v) override { bands[size_t(b)].gain = v; }
    void setBandActive(int32 b, bool on) override
    {
        bands[size_t(b)].active = on;
        log.push_back(on ? "on" : "off");
    }
    void editBand(int32, bool begin) override { log.push_back(begin ? "begin" : "end"); }
    void bandEdited(int32, bool) override {}
    void setCurrentBand(int32 b) override { current = b; }
    int32 countBands() override { return int32(bands.size()); }
    const EqDisplayRange& getDisplayRange() override { return range; }
    int32 keepsCurrentBand() override { return keep; }
    bool isBypassed() override { return bypassed; }
    // Added and removed displays are netted, so 1 means one view is attached.
    void addDisplay() override { displays++; }
    void removeDisplay() override { displays--; }
};

// An EQ that also offers a spectrum: third-octave bands at a level the test sets.
class FakeSpectrumEq final : public FakeEq, public IEqSpectrumHost
{
public:
    int32 mode = SpectrumConfig::kModeThirdOctave;
    int32 activations = 0;
    // Every band has the same level, well above the -96 dB minimum given in the configuration, so
    // a drawn spectrum covers a large area.
    std::vector<float> levels = std::vector<float>(kThirdOctaveBandCount, -30.f);

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IEqSpectrumHost, iid, object)
        return FakeEq::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    bool hasSecondSpectrum() override { return false; }
    int32 getSpectrumMode() override { return mode; }
    // Hands out a pointer into the levels vector without copying, so the vector must not be
    // resized while the data is in use. It reports a change on each call, so the view has no
    // reason to skip the picture.
    bool getSpectrum(SpectrumData& data, bool& changed, bool) override
    {
        data.values = levels.data();
        data.count = int32(levels.size());
        changed = true;
        return true;
    }
    bool getSpectrumConfig(SpectrumConfig& config) override
    {
        config = SpectrumConfig();
        config.mode = mode;
        config.minLevel = -96.f;
        return true;
    }
    int32 getHopMultiple() override { return 1; }
    float getSampleRate() override { return 48000.f; }
    // Counts starts minus stops; 0 after detaching proves that each start was matched.
    void activateSpectrum(bool on) override { activations += on ? 1 : -1; }
};

constexpr int32 kWidth = 200;
constexpr int32 kHeight = 104; // the level range spans rows -2..106: 0 dB on row 52

class EqViewFixture : public ::testing::Test
{
protected:
    SharedPtr<FakeEq> eq = SharedPtr<FakeEq>::adopt(new FakeEq);
    SharedPtr<HeadlessWindow> window;
    SharedPtr<IView> view;
    ParamEqCurveDisplay* display = nullptr;

    // Tests fill in the bands, range and flags of the fake first and then call this, as the view
    // is built on the fake as it stands.
    void open(int32 mode = 0, VisualStyle* style = nullptr)
    {
        display = new ParamEqCurveDisplay({0, 0, kWidth, kHeight}, eq.get(), 16, mode);
        showInWindow(display, view, window, kWidth, kHeight, style);
    }

    // Also called by tests that open several views in a loop. In their first round no view exists
    // yet and detach receives a null pointer.
    void TearDown() override { detach(display); }

    // Four bands at 100 Hz, 500 Hz, 2 kHz and 8 kHz, gain 0.
    void fourBands(bool active)
    {
        for (float f : {100.f, 500.f, 2000.f, 8000.f})
            eq->bands.push_back({f, 0.f, 1.f, active});
    }

    // The whole pixel nearest to a band's handle. It needs the open view for the mapping, and it
    // follows the band's present values, so a test that moves a band must keep the earlier point.
    Point pointOf(int32 band)
    {
        const FakeBand& b = eq->bands[size_t(band)];
        return {int32(display->xOf(b.frequency) + 0.5f), int32(display->yOf(b.gain) + 0.5f)};
    }

    // Colours read as alpha, red, green, blue, so 0xFFFFFFFF is opaque white and 0xFF000000 opaque
    // black.
    uint32 pixel(int32 x, int32 y) { return window->getBitmap().getPixel(x, y); }
};

} // namespace

TEST_F(EqViewFixture, InactiveBandsLeaveAFlatWhiteSumOnTheZeroDbRow)
{
    fourBands(false);
    open();
    EXPECT_EQ(eq->displays, 1);
    // 0 dB sits halfway between -2 and height + 2; the line is drawn half a pixel lower.
    EXPECT_FLOAT_EQ(display->yOf(0.f), 52.f);
    // Rows 45 and 60 lie off the line on either side; they must not be white, or a filled area
    // would pass for a line.
    for (int32 x : {5, 60, 130, 190})
    {
        EXPECT_EQ(pixel(x, 52), 0xFFFFFFFFu) << x;
        EXPECT_NE(pixel(x, 60), 0xFFFFFFFFu) << x;
        EXPECT_NE(pixel(x, 45), 0xFFFFFFFFu) << x;
    }
}

TEST_F(EqViewFixture, AnActiveBandRaisesTheSum)
{
    fourBands(false);
    eq->bands[1] = {500.f, 10.f, 1.f, true};
    open();
    // The 40 dB span 108 rows, 2.7 per dB, so +10 dB lies 27 rows above row 52, at about row 25.
    // Column 20 is far from 500 Hz but is raised as well, because the fake's curve is flat.
    const int32 row = int32(display->yOf(10.f));
    EXPECT_EQ(pixel(20, row), 0xFFFFFFFFu);
    EXPECT_NE(pixel(20, 52), 0xFFFFFFFFu);
}

TEST_F(EqViewFixture, ZeroWidthRangesDrawOnlyTheBackground)
{
    struct Case
    {
        EqDisplayRange range;
    };
    // Three ranges that cannot be mapped: no height, no width, and a frequency scale that starts
    // at 0 Hz.
    const Case cases[] = {
        {{20.f, 20000.f, 0.f, 0.f}}, {{1000.f, 1000.f, -20.f, 20.f}}, {{0.f, 20000.f, -20.f, 20.f}}};
    for (const Case& c : cases)
    {
        // The old view was built on a raw pointer to the old EQ, so it is detached before that EQ
        // is replaced.
        TearDown();
        eq = SharedPtr<FakeEq>::adopt(new FakeEq);
        fourBands(true);
        eq->range = c.range;
        open();
        for (int32 y = 0; y < kHeight; y += 7)
            for (int32 x = 0; x < kWidth; x += 13)
                ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
        // The bands are active, yet without a usable range none of them can be grabbed.
        EXPECT_EQ(display->hitTest({10, 10}).band, -1);
    }
}

TEST_F(EqViewFixture, GrabRules)
{
    fourBands(false);
    eq->bands[2].active = true;
    open();
    const Point active = pointOf(2);
    // An active band within the snap box, with the grab offset.
    EXPECT_EQ(display->hitTest({active.x + 8, active.y - 8}).band, 2);
    // The offset is pointer minus handle, which lets a drag keep the distance at which the handle
    // was caught.
    EXPECT_EQ(display->hitTest({active.x + 8, active.y - 8}).offset, (Point{8, -8}));
    // Outside the snap box the nearest inactive band by frequency is taken, within 10 % of the width.
    const Point inactive = pointOf(1);
    // A tenth of the 200 pixel width is 20: 19 pixels from the handle still catches the band,
    // while 20 pixels from the last one below catches nothing. Row 5 is far from the handles on
    // row 52, so height plays no part for inactive bands.
    EXPECT_EQ(display->hitTest({inactive.x + 19, 5}).band, 1);
    const Point last = pointOf(3);
    EXPECT_EQ(display->hitTest({last.x + 20, 5}).band, -1);
}

TEST_F(EqViewFixture, ClickOnAnActiveHandleSwitchesItOffAndOnAnInactiveBandOn)
{
    fourBands(false);
    eq->bands[2].active = true;
    open();
    window->click(pointOf(2));
    EXPECT_FALSE(eq->bands[2].active);
    EXPECT_EQ(eq->log, (std::vector<std::string>{"begin", "off", "end"}));
    eq->log.clear();
    // Row 10 is far above the handle; the 3 pixels of horizontal distance decide.
    window->click({pointOf(1).x + 3, 10});
    EXPECT_TRUE(eq->bands[1].active);
    EXPECT_EQ(eq->log, (std::vector<std::string>{"begin", "on", "end"}));
    // A click must not leave a hover band behind.
    EXPECT_EQ(display->getHoverBand(), -1);
}

TEST_F(EqViewFixture, DragMovesTheHandleAndFineDragMovesATwentiethReAnchoredWhenTheModifierChanges)
{
    fourBands(true);
    open();
    const Point start = pointOf(1);
    window->dispatchMouseDown(start);
    window->dispatchMouseMove({start.x + 20, start.y});
    EXPECT_NEAR(display->xOf(eq->bands[1].frequency), float(start.x + 20), 0.01f);
    // The pointer stayed on its row, so the gain must not drift while the frequency changes.
    EXPECT_NEAR(eq->bands[1].gain, 0.f, 0.01f);
    // The fine modifier: from here on a twentieth of the pointer's travel.
    window->dispatchMouseMove({start.x + 20, start.y}, kFineAdjustModifier);
    window->dispatchMouseMove({start.x + 60, start.y}, kFineAdjustModifier);
    // The handle stood at +20 when the modifier came on; 40 more pixels of travel count as 40 / 20
    // = 2.
    EXPECT_NEAR(display->xOf(eq->bands[1].frequency), float(start.x + 22), 0.01f);
    // Released: re-anchored without a jump, then normal speed again.
    window->dispatchMouseMove({start.x + 60, start.y});
    EXPECT_NEAR(display->xOf(eq->bands[1].frequency), float(start.x + 22), 0.01f);
    // The new anchor pairs the pointer at +60 with the handle at +22, so 10 more pixels at full
    // speed give +32. Without it the handle would jump to the pointer.
    window->dispatchMouseMove({start.x + 70, start.y});
    EXPECT_NEAR(display->xOf(eq->bands[1].frequency), float(start.x + 32), 0.01f);
    window->dispatchMouseUp({start.x + 70, start.y});
    EXPECT_TRUE(eq->bands[1].active); // moved: not a click
}

TEST_F(EqViewFixture, WheelChangesQOfAnActiveBandByPointThreeInOneEdit)
{
    fourBands(false);
    eq->bands[2].active = true;
    open();
    // One notch up adds 0.3 to the Q of 1, and the notch down below takes it off again. Begin and
    // end enclose the change, so it counts as a single edit.
    window->dispatchWheel(pointOf(2), 1.f);
    EXPECT_FLOAT_EQ(eq->bands[2].q, 1.3f);
    EXPECT_EQ(eq->log, (std::vector<std::string>{"begin", "q", "end"}));
    window->dispatchWheel(pointOf(2), -1.f);
    EXPECT_FLOAT_EQ(eq->bands[2].q, 1.f);
    eq->log.clear();
    // A click at this spot would catch the inactive band by frequency, but the wheel must leave it
    // alone.
    window->dispatchWheel({pointOf(1).x, 10}, 1.f); // an inactive band
    EXPECT_TRUE(eq->log.empty());
}

TEST_F(EqViewFixture, SelectModeIgnoresTheMouse)
{
    fourBands(true);
    open(ParamDisplay::kMicro | ParamDisplay::kSelect);
    window->click(pointOf(1));
    window->dispatchWheel(pointOf(1), 1.f);
    // Any edit would log at least its begin entry, so an empty log covers frequency and gain as
    // well.
    EXPECT_TRUE(eq->log.empty());
}

TEST_F(EqViewFixture, BypassedEqCannotBeDragged)
{
    fourBands(true);
    eq->bypassed = true;
    open();
    window->click(pointOf(1));
    // The click that would switch an active band off has no effect either.
    EXPECT_TRUE(eq->log.empty());
}

TEST(EqLabel, Texts)
{
    struct Case
    {
        float frequency;
        float gain;
        const char* text;
    };
    // The unit is chosen before rounding: 999.95 is below 1000, so it stays in Hz although it
    // prints as 1000.0. A gain of 0 is left out. The gain 6.25 is an exact tie in binary and goes
    // to the even digit, 6.2.
    const Case cases[] = {{999.95f, 0.f, "1000.0Hz"},
                          {1000.f, 0.f, "1.0k"},
                          {250.f, -3.f, "250.0Hz | -3.0dB"},
                          {12500.f, 6.25f, "12.5k | 6.2dB"}};
    for (const Case& c : cases)
        EXPECT_EQ(ParamEqCurveDisplay::labelText(c.frequency, c.gain), c.text) << c.frequency;
}

TEST_F(EqViewFixture, HoverSetsTheCurrentBandUnlessTheEqKeepsItOutsideTheMicroMode)
{
    struct Case
    {
        int32 mode;
        int32 keep;
        int32 current;
    };
    // A nonzero keep value stops the hover from changing the EQ's current band in the normal mode,
    // but not in the micro mode. The view's own hover band is set in all three cases.
    const Case cases[] = {{0, 0, 2}, {0, 1, -1}, {ParamDisplay::kMicro, 1, 2}};
    for (const Case& c : cases)
    {
        TearDown();
        eq = SharedPtr<FakeEq>::adopt(new FakeEq);
        fourBands(true);
        eq->keep = c.keep;
        open(c.mode);
        window->dispatchMouseMove(pointOf(2));
        EXPECT_EQ(display->getHoverBand(), 2) << c.mode << "," << c.keep;
        EXPECT_EQ(eq->current, c.current) << c.mode << "," << c.keep;
    }
}

// A window moved to a double-density monitor: the grid and the spectrum picture are drawn again at
// twice the pixels.
TEST_F(EqViewFixture, ScaleTwoRemakesTheGridAndThePictureAtTwiceThePixels)
{
    fourBands(true);
    open();
    ASSERT_NE(display->getGridBitmap(), nullptr);
    ASSERT_NE(display->getPainter(), nullptr);
    // Sizes are saved instead of pointers, because the change of scale makes new bitmaps; these
    // are fetched again afterwards.
    const Point grid = pixelSize(display->getGridBitmap());
    const Point picture = pixelSize(display->getPainter()->getImage());
    window->setContentScale(2.f);
    EXPECT_EQ(pixelSize(display->getGridBitmap()), doubled(grid));
    EXPECT_EQ(pixelSize(display->getPainter()->getImage()), doubled(picture));
    ASSERT_TRUE(window->renderToPng("eqcurve-scale2.png"));
}

// With a spectrum host the view starts the feed while shown (not in the micro mode), draws the
// bands behind the grid and the curves, and keeps the curves in a bitmap of its own.
TEST(EqSpectrumView, TheHostsSpectrumIsFedWhileShownAndDrawnBehindTheCurves)
{
    auto tables = makeShared<ThemeTables>(nullptr);
    auto style = makeShared<VisualStyle>("EqCurve", tables.get());
    // A colour of its own for the spectrum fill lets the test count spectrum pixels by exact
    // comparison.
    style->setAttribute("fft.fillColor", "#2860B0");
    const uint32 fill = 0xFF2860B0u;
    struct Case
    {
        int32 mode;
        int32 spectrumMode;
        bool drawn;
    };
    // The second case keeps the feed running with spectrum mode 0 and expects no bands; the third
    // has a mode to draw but is a micro view, which neither starts the feed nor draws.
    const Case cases[] = {{0, SpectrumConfig::kModeThirdOctave, true},
                          {0, 0, false},
                          {ParamDisplay::kMicro, SpectrumConfig::kModeThirdOctave, false}};
    for (const Case& c : cases)
    {
        auto eq = SharedPtr<FakeSpectrumEq>::adopt(new FakeSpectrumEq);
        for (float f : {100.f, 2000.f})
            eq->bands.push_back({f, 6.f, 1.f, true});
        eq->mode = c.spectrumMode;
        auto* display = new ParamEqCurveDisplay({0, 0, kWidth, kHeight}, eq.get(), 16, c.mode);
        SharedPtr<IView> view;
        SharedPtr<HeadlessWindow> window;
        showInWindow(display, view, window, kWidth, kHeight, style.get());
        // The cast selects the interface part of the object, so both sides compare as the same
        // pointer type.
        EXPECT_EQ(display->getSpectrumHost(), static_cast<IEqSpectrumHost*>(eq.get()));
        EXPECT_NE(display->getCurveBitmap(), nullptr);
        EXPECT_EQ(eq->activations, c.mode == ParamDisplay::kMicro ? 0 : 1) << c.mode;
        int32 filled = 0;
        for (int32 y = 0; y < kHeight; ++y)
            for (int32 x = 0; x < kWidth; ++x)
                filled += window->getBitmap().getPixel(x, y) == fill ? 1 : 0;
        // The limit is a tenth of 200 * 104 pixels, 2080, so a few stray pixels of this colour do
        // not count as a drawn spectrum.
        EXPECT_EQ(filled > kWidth * kHeight / 10, c.drawn) << c.mode << "," << c.spectrumMode;
        // The cached curves are still drawn over the bands: the flat sum at +6 dB between the bands.
        const int32 x = int32(display->xOf(500.f));
        // Two active flat bands of 6 dB each add up to 12.
        EXPECT_NEAR(display->getSumCurve()[size_t(x)], 12.f, 0.01f);
        // At 2.7 rows per dB the sum of 12 dB lies at 52 - 32.4 = 19.6, which rounds to row 20.
        EXPECT_EQ(window->getBitmap().getPixel(x, int32(display->yOf(12.f) + 0.5f)), 0xFFFFFFFFu) << c.mode;
        // A band's change repaints the cached curves.
        eq->bands[1].gain = 0.f;
        // Writing to the fake's band tells the view nothing, so the message has to be sent by
        // hand; it carries the index of the changed band.
        Message changed("eqBandChanged", Variant(int32(1)));
        display->notify(nullptr, changed);
        // The window must be drawn again before its pixels are read. The sum is now 6 dB, at 52 -
        // 16.2 = 35.8, row 36.
        window->render();
        EXPECT_EQ(window->getBitmap().getPixel(x, int32(display->yOf(6.f) + 0.5f)), 0xFFFFFFFFu) << c.mode;
        detach(display);
        // Detaching must stop the feed; for the micro view, which never started it, the count has
        // to stay at 0.
        EXPECT_EQ(eq->activations, 0);
    }
}

TEST_F(EqViewFixture, WithoutASpectrumHostTheCurvesNeedNoBitmap)
{
    fourBands(true);
    open();
    EXPECT_EQ(display->getSpectrumHost(), nullptr);
    // The separate bitmap lets a spectrum be redrawn without the curves; with no host there is no
    // such picture beneath them.
    EXPECT_EQ(display->getCurveBitmap(), nullptr);
}
