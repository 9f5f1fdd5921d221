// The spectrum views in a headless window: crosshair and tooltip limits on the main loop's fake
// clock, the transparent form, and the colour legend.
#include "dspkit/views/spectrummeterdisplay.h"

#include "platform/base/refcounted.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include "dspkit/tests/viewtesthelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;
using DSPKitTest::doubled;
using DSPKitTest::pixelSize;

namespace
{

// Time stands still unless a test adds to now, so the limits are checked without waiting.
struct FakeTicks final : RefCounted<ITickSource>
{
    uint64 now = 1000;
    uint64 getTicks() override { return now; }
};

// Holds what a display needs: component, clock, style and window. A test sets its style attributes
// first and then calls open(), which builds, attaches and draws the display once.
class SpectrumViewFixture : public ::testing::Test
{
protected:
    SharedPtr<SpectrumComponent> component = SharedPtr<SpectrumComponent>::adopt(new SpectrumComponent);
    SharedPtr<FakeTicks> clock = makeShared<FakeTicks>();
    SharedPtr<ThemeTables> tables = makeShared<ThemeTables>(nullptr);
    SharedPtr<VisualStyle> style = makeShared<VisualStyle>("Spectrum", tables.get());
    SharedPtr<HeadlessWindow> window = makeShared<HeadlessWindow>(200, 100);
    SharedPtr<IView> view;
    // Null until open() has run, so TearDown tests it before use.
    SpectrumMeterDisplay* display = nullptr;

    void SetUp() override { GetMainLoop().setTickSource(clock.get()); }
    void TearDown() override
    {
        // A test may have sent the removal itself; it is not sent twice.
        if (display && display->isAttached())
        {
            GUIViewEvent removed;
            removed.type = GUIViewEvent::kRemoved;
            // Holds a reference of its own while the event runs, so the display can't vanish in
            // the middle of its handler.
            SharedPtr<SpectrumMeterDisplay> keep(display);
            display->handleEvent(removed);
        }
        // The main loop outlives the fixture, so it must let go of the clock before the clock is
        // destroyed.
        GetMainLoop().setTickSource(nullptr);
    }

    // The order matters: the mode is in the component before the display is built from it, and the
    // style is set before the display is attached and drawn. The attach event is sent by hand. The
    // closing render leaves the window with nothing pending, so a test can tell later repaints
    // from the first one.
    void open(int32 mode, int32 options)
    {
        SpectrumConfig config = component->getConfig();
        config.mode = mode;
        component->setConfig(config);
        display = new SpectrumMeterDisplay(component.get(), {0, 0, 200, 100}, 0, options);
        view = SharedPtr<IView>::adopt(display->getView());
        View* host = View::fromIView(view.get());
        host->setStyle(style.get());
        window->setContent(host);
        GUIViewEvent attach;
        attach.type = GUIViewEvent::kAttached;
        display->handleEvent(attach);
        window->render();
    }

    std::string tooltip() { return MutableCString(ViewBox(view.get()).getTooltip(), kEncodingUTF8).str(); }

    // Goes straight to the display without passing through the window.
    void mouse(int32 type, Point where)
    {
        GUIMouseEvent event;
        event.type = type;
        event.where = where;
        display->handleEvent(event);
    }
};

} // namespace

// Twenty moves of 5 ms make 100 ms. A gap must be longer than 20 ms, so on this grid the earliest
// renewal comes after 25 ms, which allows about four and makes the required three a fair minimum.
TEST_F(SpectrumViewFixture, MovingOnePixelEveryFiveMsRenewsTheTooltipAndCrosshairAtMostEveryTwentyMs)
{
    style->setAttribute("crosshair", "1");
    open(SpectrumConfig::kModeFFT, 0);
    mouse(GUIMouseEvent::kMouseEnter, {10, 50});
    // Clears what the mouse entry left to draw, so the loop starts from a clean window.
    window->invalidateAll();
    window->render(); // the crosshair is drawn now
    std::vector<uint64> renewed;
    std::vector<uint64> repainted;
    std::string last = tooltip();
    for (int32 step = 1; step <= 20; step++)
    {
        clock->now += 5;
        mouse(GUIMouseEvent::kMouseMove, {10 + step, 50});
        // One pixel further is another frequency, so a renewed text differs from the last one and
        // a text left alone does not.
        if (tooltip() != last)
        {
            renewed.push_back(clock->now);
            last = tooltip();
        }
        if (window->isDirty())
        {
            repainted.push_back(clock->now);
            // Drawing clears the dirty state; otherwise the next step would count the same request
            // again.
            window->render();
        }
    }
    // Without these minimums the loops below could pass with nothing to compare.
    ASSERT_GE(renewed.size(), 3u);
    ASSERT_GE(repainted.size(), 3u);
    for (size_t i = 1; i < renewed.size(); i++)
        EXPECT_GT(renewed[i] - renewed[i - 1], 20u);
    for (size_t i = 1; i < repainted.size(); i++)
        EXPECT_GT(repainted[i] - repainted[i - 1], 20u);
    EXPECT_EQ(last.rfind("Freq: ", 0), 0u) << last;
}

TEST_F(SpectrumViewFixture, WithoutTheCrosshairMetricTheMouseShowsNothing)
{
    open(SpectrumConfig::kModeFFT, 0);
    mouse(GUIMouseEvent::kMouseEnter, {10, 50});
    // Well past the 20 ms limit, so if nothing shows it is not because the limiter held it back.
    clock->now += 100;
    mouse(GUIMouseEvent::kMouseMove, {40, 50});
    EXPECT_FALSE(display->isMouseInside());
    EXPECT_EQ(tooltip(), "");
    EXPECT_FALSE(window->isDirty());
}

TEST_F(SpectrumViewFixture, TransparentDisplayDrawsNoBackgroundNoScaleAndNoCrosshair)
{
    style->setAttribute("displayback", "#0000FF");
    style->setAttribute("crosshair", "1");
    open(SpectrumConfig::kModeFFT, 0);
    EXPECT_EQ(window->getBitmap().getPixel(100, 50), 0xFF0000FFu); // the background
    EXPECT_EQ(window->getBitmap().getPixel(0, 50), 0xFFFFFFFFu);   // the frame

    // The first display is removed by hand so that a second can be opened in the same test;
    // component and style stay, including the blue background. The new window starts with an
    // untouched bitmap, whose black is what a transparent display must leave.
    TearDown();
    SetUp();
    window = makeShared<HeadlessWindow>(200, 100);
    open(SpectrumConfig::kModeFFT, SpectrumMeterDisplay::kTransparent);
    // The mouse enters at the centre, so a crosshair would cross the points checked below: (0, 50)
    // lies on its horizontal line and (100, 10) on its vertical one.
    mouse(GUIMouseEvent::kMouseEnter, {100, 50});
    window->invalidateAll();
    window->render();
    for (Point p : {Point{100, 50}, Point{0, 50}, Point{100, 10}})
        EXPECT_EQ(window->getBitmap().getPixel(p.x, p.y), 0xFF000000u) << p.x << "," << p.y;
}

// The display of the fixture is never opened here, so TearDown has nothing to remove and the
// legend must be detached at the end of the test.
TEST_F(SpectrumViewFixture, ColourLegendFollowsTheMode)
{
    SpectrumConfig config = component->getConfig();
    config.mode = SpectrumConfig::kModeWaterfall;
    component->setConfig(config);
    auto* legend = new SpectrumColorDisplay(component.get(), {0, 0, 20, 100});
    auto legendView = SharedPtr<IView>::adopt(legend->getView());
    GUIViewEvent attach;
    attach.type = GUIViewEvent::kAttached;
    legend->handleEvent(attach);
    ASSERT_NE(legend->getLegend(), nullptr);
    EXPECT_EQ(legend->getLegend()->getWidth(), 20);
    // Row 5 of 100 over -84 .. 0 dB: -4.2 dB, halfway from yellow to red in the default map.
    EXPECT_EQ(legend->getLegend()->getPixel(10, 5), 0xFFFF7F00u)
        << std::hex << legend->getLegend()->getPixel(10, 5);
    GUIViewEvent removed;
    removed.type = GUIViewEvent::kRemoved;
    SharedPtr<SpectrumColorDisplay> keep(legend);
    legend->handleEvent(removed);
}

// The three reads show the floor, a fed value and the value after removal. TearDown finds the
// display detached and leaves it alone.
TEST_F(SpectrumViewFixture, OnlyAnAttachedViewIsFed)
{
    open(SpectrumConfig::kModeFFT, 0);
    const std::vector<float> loud(513, 1.f);
    SpectrumData before;
    ASSERT_TRUE(display->getOutput().getData(before, 0));
    const float floor = before.values[100];
    component->receiveSpectrum(loud.data(), int32(loud.size()));
    SpectrumData fed;
    ASSERT_TRUE(display->getOutput().getData(fed, 0));
    EXPECT_GT(fed.values[100], floor);

    GUIViewEvent removed; // the host view goes
    removed.type = GUIViewEvent::kRemoved;
    display->handleEvent(removed);
    const float kept = fed.values[100];
    // Power 1e-12 is -120 dB, far from the 0 dB fed before, so an output still connected would
    // show a change. That makes the exact comparison below meaningful.
    const std::vector<float> quiet(513, 1e-12f);
    component->receiveSpectrum(quiet.data(), int32(quiet.size()));
    SpectrumData after;
    ASSERT_TRUE(display->getOutput().getData(after, 0));
    EXPECT_EQ(after.values[100], kept); // no longer fed
}

// A secondary display replaces the waterfall with the plain FFT for its own painter and output,
// without writing that back to the shared configuration.
TEST_F(SpectrumViewFixture, SecondaryDisplayShowsPlainFFTWhilePrimaryShowsAWaterfall)
{
    SpectrumConfig config = component->getConfig();
    config.averaging = 0.5f;
    component->setConfig(config);
    open(SpectrumConfig::kModeWaterfall, SpectrumMeterDisplay::kSecondary);
    EXPECT_EQ(display->getPainter().getMode(), SpectrumConfig::kModeFFT);
    EXPECT_EQ(display->getOutput().getMode(), SpectrumConfig::kModeFFT);
    EXPECT_EQ(component->getConfig().mode, SpectrumConfig::kModeWaterfall);
}

TEST_F(SpectrumViewFixture, WaterfallRepaintWithoutANewFrameAddsNoLine)
{
    open(SpectrumConfig::kModeWaterfall, 0);
    const std::vector<float> loud(513, 1.f);
    component->receiveSpectrum(loud.data(), int32(loud.size()));
    component->receiveSpectrum(loud.data(), int32(loud.size())); // counted from the second
    window->invalidateAll();
    window->render();
    Bitmap& image = *display->getPainter().getImage();
    // Row 99 is the newest line and row 98 the one before. They must differ first, or the check
    // after the second repaint would prove nothing: a scroll without a new frame would copy row 99
    // into row 98.
    const uint32 newest = image.getPixel(100, 99);
    const uint32 before = image.getPixel(100, 98);
    EXPECT_NE(newest, before); // the frame's line
    window->invalidateAll();
    window->render(); // no new frame
    EXPECT_EQ(image.getPixel(100, 99), newest);
    EXPECT_EQ(image.getPixel(100, 98), before);
}

// A window moved to a double-density monitor: the scale drawing, the waterfall picture and the
// colour legend are drawn again at twice the pixels.
TEST_F(SpectrumViewFixture, ScaleTwoRemakesTheScaleThePictureAndTheLegendAtTwiceThePixels)
{
    open(SpectrumConfig::kModeWaterfall, 0);
    auto* legend = new SpectrumColorDisplay(component.get(), {0, 0, 20, 100});
    auto legendView = SharedPtr<IView>::adopt(legend->getView());
    // The legend gets a window of its own size, so that its content scale can be changed as well.
    auto legendWindow = makeShared<HeadlessWindow>(20, 100);
    legendWindow->setContent(View::fromIView(legendView.get()));
    GUIViewEvent attach;
    attach.type = GUIViewEvent::kAttached;
    legend->handleEvent(attach);
    const Point scale = pixelSize(display->getScaleDrawing());
    const Point picture = pixelSize(display->getPainter().getImage());
    const Point bar = pixelSize(legend->getLegend());
    // At scale 1 the picture has one pixel per unit of the view; at scale 2 it must be 400 by 200.
    ASSERT_EQ(picture, (Point{200, 100}));

    window->setContentScale(2.f);
    legendWindow->setContentScale(2.f);
    // The drawings are fetched again after the change, since they are made anew rather than
    // stretched.
    EXPECT_EQ(pixelSize(display->getScaleDrawing()), doubled(scale));
    EXPECT_EQ(pixelSize(display->getPainter().getImage()), doubled(picture));
    EXPECT_EQ(pixelSize(legend->getLegend()), doubled(bar));
    ASSERT_TRUE(window->renderToPng("spectrum-scale2.png"));

    GUIViewEvent removed;
    removed.type = GUIViewEvent::kRemoved;
    SharedPtr<SpectrumColorDisplay> keep(legend);
    legend->handleEvent(removed);
}
