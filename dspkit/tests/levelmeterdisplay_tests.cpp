// The level meter display in a headless window: what a repaint lights, and which pixels a change
// of the values marks for repainting.
#include "dspkit/views/levelmeterdisplay.h"

#include "framework/core/objects/object.h"
#include "platform/base/observer.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/variant.h"

#include "dspkit/tests/viewtesthelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;
using namespace DSPKitTest;

namespace
{

// A meter window: one display filling a headless window, attached and painted once.
class MeterFixture : public ::testing::Test
{
protected:
    // Made together with the fixture, so a test can set the flags before open() builds the
    // display.
    SharedPtr<MeterDisplayModel> model = SharedPtr<MeterDisplayModel>::adopt(new MeterDisplayModel);
    SharedPtr<HeadlessWindow> window;
    SharedPtr<IView> view;
    // Stays null in a test that never calls open(), and TearDown() passes it to detach() even
    // then.
    LevelMeterDisplay* display = nullptr;

    // The channels and their parameters have to exist before the display is created and painted
    // for the first time. Row 0 holds the levels, row 1 the peak holds.
    void open(int32 width, int32 height, int32 channels, VisualStyle* style = nullptr)
    {
        ASSERT_TRUE(model->setChannelCount(channels));
        model->resizeRows(channels);
        for (int32 c = 0; c < channels; c++)
        {
            ASSERT_TRUE(model->addDefaultParameter(0, c));
            ASSERT_TRUE(model->addDefaultParameter(1, c));
        }
        display = new LevelMeterDisplay(model.get(), {0, 0, width, height}, false);
        showInWindow(display, view, window, width, height, style);
    }

    void TearDown() override { detach(display); }

    // Sets a row's value at a display position (the default range is linear in dB).
    void setPosition(int32 row, int32 channel, double position)
    {
        // The default range runs from -60 to 6 dB, so position 0.5 is -60 + 33 = -27 dB. Setting a
        // value does not repaint by itself here: tests call update() on the model to have changes
        // marked.
        const double level = model->getMinLevel() + position * (model->getMaxLevel() - model->getMinLevel());
        model->getParameter(row, channel)->setValue(Variant(level), false);
    }

    uint32 pixel(int32 x, int32 y) { return window->getBitmap().getPixel(x, y); }
    // The display fills the window from its origin, so the same x and y address the window, the
    // background and the bar image. Tests can compare against these images without knowing any
    // colour.
    uint32 background(int32 x, int32 y) { return display->getBackgroundImage()->getPixel(x, y); }
    uint32 bar(int32 x, int32 y) { return display->getBarImage()->getPixel(x, y); }
};

struct Observer final : Object
{
    // Message names in order of arrival, so a test can check their number as well as their text.
    std::vector<std::string> heard;
    void notify(ISubject*, IMessage& message) override { heard.push_back(message.getID().str()); }
};

} // namespace

TEST_F(MeterFixture, VerticalMeterAtHalfLightsOnlyItsLowerHalfAndItsPeakHold)
{
    model->setFlags(MeterDisplayModel::kLevelBar | MeterDisplayModel::kPeakLine);
    open(20, 200, 1);
    setPosition(0, 0, 0.5);
    setPosition(1, 0, 0.8);
    model->update();
    window->render();
    ASSERT_EQ(display->getStripSize(), 20);
    // Position 0.5 of 200 rows makes row 100 the first lit one, and row 99 in the next loop the
    // last dark one. Rows 39 and 41 there enclose the hold line.
    for (int32 y : {100, 101, 150, 199})
        for (int32 x : {0, 10, 19})
            EXPECT_EQ(pixel(x, y), bar(x, y)) << x << "," << y;
    for (int32 y : {0, 20, 39, 41, 60, 99})
        for (int32 x : {0, 10, 19})
            EXPECT_EQ(pixel(x, y), background(x, y)) << x << "," << y;
    // The hold line: one row at (1 - 0.8) * 200.
    for (int32 x : {0, 10, 19})
        EXPECT_EQ(pixel(x, 40), bar(x, 40)) << x;
    // The lit part differs from the background where it is checked.
    EXPECT_NE(pixel(10, 150), background(10, 150));
    EXPECT_NE(pixel(10, 40), background(10, 40));
}

TEST_F(MeterFixture, AChangedLevelMarksOnlyTheSpanBetweenOldAndNew)
{
    model->setFlags(MeterDisplayModel::kLevelBar | MeterDisplayModel::kPeakLine);
    open(20, 200, 1);
    setPosition(0, 0, 0.5);
    model->update();
    window->render();
    // The region must be empty first, or leftovers from the first paint would mix with the span
    // measured next.
    ASSERT_FALSE(window->isDirty());

    setPosition(0, 0, 0.6);
    model->update();
    // The top of the bar moves from row 100 up to (1 - 0.6) * 200 = 80, and the rows below were
    // lit already.
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{0, 80, 20, 100}}));
    window->render();

    model->update(); // nothing changed
    EXPECT_FALSE(window->isDirty());

    setPosition(0, 0, 0.55); // falls back
    model->update();
    // Falling to 0.55 moves the top from row 80 to row 90. These ten rows have to be painted again
    // with the background, as the pixels checked after the render confirm.
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{0, 80, 20, 90}}));
    window->render();
    EXPECT_EQ(pixel(10, 85), background(10, 85));
    EXPECT_EQ(pixel(10, 95), bar(10, 95));

    setPosition(1, 0, 0.8); // a hold line appears: one row
    model->update();
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{0, 40, 20, 41}}));
    window->render();
    // A hold at position 0 counts as none. Its old row has to be marked all the same, or the line
    // would stay on screen.
    setPosition(1, 0, 0.0); // and goes
    model->update();
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{0, 40, 20, 41}}));
}

TEST_F(MeterFixture, StereoChangeMarksOnlyTheChannelThatMoved)
{
    open(40, 200, 2);
    setPosition(0, 0, 0.5);
    setPosition(0, 1, 0.5);
    model->update();
    window->render();
    setPosition(0, 1, 0.25);
    model->update();
    // The right channel falls from row 100 to row 150. Its columns are derived from the strip
    // size, and the left strip must not appear in the region.
    const Rect right{display->getStripSize(), 100, 2 * display->getStripSize(), 150};
    EXPECT_EQ(window->getDirtyRegion(), std::vector<Rect>{right});
}

TEST_F(MeterFixture, NoLevelsFlagShowsOnlyTheBackgroundAndAZeroLevelNoBar)
{
    model->setFlags(MeterDisplayModel::kLevelBar | MeterDisplayModel::kNoLevels);
    open(20, 100, 1);
    setPosition(0, 0, 0.9);
    model->update();
    window->render();
    for (int32 y : {5, 50, 95})
        EXPECT_EQ(pixel(10, y), background(10, y)) << y;
    GUIMouseEvent enter; // nor the mouse line
    enter.type = GUIMouseEvent::kMouseEnter;
    enter.where = {5, 30};
    display->handleEvent(enter);
    window->render();
    EXPECT_EQ(pixel(10, 30), background(10, 30));

    model->setFlags(MeterDisplayModel::kLevelBar);
    setPosition(0, 0, 0.0);
    model->update();
    // Paints everything again, so the check does not depend on which pixels the changed flags and
    // level marked. Row 99 is the bottom one, the first that even a tiny level would light.
    window->invalidateAll();
    window->render();
    for (int32 y : {50, 99})
        EXPECT_EQ(pixel(10, y), background(10, y)) << y;
}

TEST_F(MeterFixture, LabelsNeedAScaleAtLeastAsWideAsTheirText)
{
    // Measured, not written as a number, so the cases stay on the limit whatever the default font
    // is.
    const int32 textWidth = measureTextWidth("-00", Font::getDefaultFont());
    struct Case
    {
        int32 scaleSize;
        int32 strip;
        int32 labelWidth;
    };
    // One pixel short, the scale is dropped and the strip gets all 30 pixels. At exactly the text
    // width the labels appear and the strip shrinks by that amount. Size 0 asks for no scale.
    const Case cases[] = {{textWidth - 1, 30, 0}, {textWidth, 30 - textWidth, textWidth}, {0, 30, 0}};
    for (const Case& c : cases)
    {
        auto tables = makeShared<ThemeTables>(nullptr);
        auto style = makeShared<VisualStyle>("Meter", tables.get());
        style->setAttribute("scalesize", std::to_string(c.scaleSize));
        LevelMeterDisplay* meter = new LevelMeterDisplay(model.get(), {0, 0, 30, 200}, false);
        auto hostView = SharedPtr<IView>::adopt(meter->getView());
        View::fromIView(hostView.get())->setStyle(style.get());
        GUIViewEvent attach;
        attach.type = GUIViewEvent::kAttached;
        // There is no window here, so the attach event is sent by hand. The style has to be set
        // before it, since the sizes checked next depend on it.
        meter->handleEvent(attach);
        EXPECT_EQ(meter->getStripSize(), c.strip) << c.scaleSize;
        EXPECT_EQ(meter->getLabelWidth(), c.labelWidth) << c.scaleSize;
        GUIViewEvent removed;
        removed.type = GUIViewEvent::kRemoved;
        // The extra reference keeps the display alive while it handles its own removal.
        SharedPtr<LevelMeterDisplay> keep(meter);
        meter->handleEvent(removed);
    }
}

TEST_F(MeterFixture, EqualViewsShareTheirImages)
{
    open(20, 100, 1);
    auto* twin = new LevelMeterDisplay(model.get(), {0, 0, 20, 100}, false);
    auto twinView = SharedPtr<IView>::adopt(twin->getView());
    GUIViewEvent attach;
    attach.type = GUIViewEvent::kAttached;
    twin->handleEvent(attach);
    // Compares pointers, not pixels: displays of equal size and look must use the very same image,
    // while one that is 4 pixels wider needs its own.
    EXPECT_EQ(twin->getBarImage(), display->getBarImage());
    EXPECT_EQ(twin->getBackgroundImage(), display->getBackgroundImage());

    auto* wider = new LevelMeterDisplay(model.get(), {0, 0, 24, 100}, false);
    auto widerView = SharedPtr<IView>::adopt(wider->getView());
    wider->handleEvent(attach);
    EXPECT_NE(wider->getBarImage(), display->getBarImage());

    GUIViewEvent removed;
    removed.type = GUIViewEvent::kRemoved;
    SharedPtr<LevelMeterDisplay> keepTwin(twin), keepWider(wider);
    twin->handleEvent(removed);
    wider->handleEvent(removed);
}

TEST_F(MeterFixture, TooltipNamesTheLevelAndBothHoldsOnlyWhenBothAreThere)
{
    model->setFlags(MeterDisplayModel::kLevelBar | MeterDisplayModel::kPeakLine);
    open(40, 66, 2); // 66 dB over 66 rows: row 65 - y is the dB above -60
    setPosition(1, 0, 0.5);
    EXPECT_EQ(display->tooltipText({0, 65}), "-60.0 dB");
    // Row 5 is 60 dB above -60. The missing right hold suppresses the left one too, so the text is
    // the level alone.
    EXPECT_EQ(display->tooltipText({0, 5}), "0.0 dB"); // the right channel holds nothing
    setPosition(1, 1, 0.75);
    // The holds are -60 + 0.5 * 66 = -27 and -60 + 0.75 * 66 = -10.5. They are read from the
    // parameters directly, as no update() was called.
    EXPECT_EQ(display->tooltipText({0, 5}), "0.0 dB | Peak Hold L: -27.0 dB - R: -10.5 dB");
}

TEST_F(MeterFixture, ClickAsksTheControllerToResetOnlyWhenThereIsOne)
{
    open(20, 100, 1);
    GUIMouseEvent press;
    press.type = GUIMouseEvent::kMouseDown;
    press.keys = kLButton;
    display->handleEvent(press); // no controller: nothing happens

    auto observer = SharedPtr<Observer>::adopt(new Observer);
    model->setController(static_cast<IObserver*>(observer.get()));
    display->handleEvent(press);
    // Exactly one entry: the click made before there was a controller is not delivered later.
    EXPECT_EQ(observer->heard, std::vector<std::string>{"resetLevels"});
    // The observer is local to this test while the model belongs to the fixture, so the link is
    // cut before the observer goes.
    model->setController(nullptr);
}

TEST_F(MeterFixture, MouseLineIsDrawnAndMovesWithTheMouse)
{
    open(20, 100, 1);
    GUIMouseEvent enter;
    enter.type = GUIMouseEvent::kMouseEnter;
    enter.where = {5, 30};
    display->handleEvent(enter);
    // Only the row under the mouse is marked, across the full width; the column 5 plays no part.
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{0, 30, 20, 31}}));
    window->render();
    EXPECT_NE(pixel(10, 30), background(10, 30));

    // The event carries no position, so the display has to remember which row to restore.
    GUIMouseEvent leave;
    leave.type = GUIMouseEvent::kMouseLeave;
    display->handleEvent(leave);
    window->render();
    EXPECT_EQ(pixel(10, 30), background(10, 30));
}

TEST_F(MeterFixture, HorizontalMeterAtHalfLightsOnlyItsLeftHalf)
{
    open(200, 20, 1);
    setPosition(0, 0, 0.5);
    model->update();
    window->render();
    // The display was built like the upright ones, so the orientation follows from its shape,
    // wider than high.
    ASSERT_FALSE(display->isVertical());
    for (int32 x : {0, 50, 99})
        EXPECT_EQ(pixel(x, 10), bar(x, 10)) << x;
    for (int32 x : {100, 150, 199})
        EXPECT_EQ(pixel(x, 10), background(x, 10)) << x;
    setPosition(0, 0, 0.6);
    model->update();
    // Horizontally the axis is not flipped: 0.6 of 200 is column 120, and the bar grows to the
    // right from 100.
    EXPECT_EQ(window->getDirtyRegion(), (std::vector<Rect>{{100, 0, 120, 20}}));
}

TEST_F(MeterFixture, MoreChannelsThanPixelsDrawOnlyTheBackground)
{
    open(20, 100, 64); // strips would be a third of a pixel thick
    // 20 pixels for 64 channels is cut to a strip of 0, and even levels at 0.9 must then leave the
    // background untouched.
    EXPECT_EQ(display->getStripSize(), 0);
    for (int32 c = 0; c < 64; c++)
        setPosition(0, c, 0.9);
    model->update();
    window->invalidateAll();
    window->render();
    for (int32 y : {5, 50, 95})
        EXPECT_EQ(pixel(10, y), background(10, y)) << y;
    EXPECT_FALSE(model->setChannelCount(MeterDisplayModel::kMaxChannels + 1));
}

// A window moved to a double-density monitor: both images are drawn again at twice the pixels.
TEST_F(MeterFixture, ScaleTwoRemakesBothImagesAtTwiceThePixels)
{
    open(20, 100, 2);
    // Both sizes are taken before the scale changes, because the images they belong to are
    // replaced.
    const Point bar = pixelSize(display->getBarImage());
    const Point back = pixelSize(display->getBackgroundImage());
    setPosition(0, 0, 0.5);
    window->setContentScale(2.f);
    EXPECT_EQ(pixelSize(display->getBarImage()), doubled(bar));
    EXPECT_EQ(pixelSize(display->getBackgroundImage()), doubled(back));
    // The image carries its own scale, so twice the pixels still cover the same area of the view.
    EXPECT_EQ(display->getBarImage()->getScale(), 2.f);
    ASSERT_TRUE(window->renderToPng("levelmeter-scale2.png"));
    // The view keeps its height of 100 units, which at scale 2 makes 200 pixels in the window's
    // bitmap.
    EXPECT_EQ(window->getBitmap().getPixelHeight(), 200);
}
