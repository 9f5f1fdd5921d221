// The dynamics curve display in a headless window, on a fake processor that records what the
// view changes: the grab rules near the handles and the edges, the drags, the knee on the wheel,
// the fill while active, and a threshold range of zero width.
#include "dspkit/views/dynamicscurvedisplay.h"

#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include "dspkit/tests/viewtesthelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;
using namespace DSPKitTest;

namespace
{

// Object supplies the reference count and signal(), the two interfaces what the display asks of a
// processor. The setters only store and never signal, so a test that changes a field after opening
// has to call changed() for the view to notice.
class FakeDynamics final : public Object, public IDynamicsEditor, public IDisplayComponent
{
public:
    // 50 dB over the 100 pixels of the inset area make one pixel half a dB, which the drag tests
    // count on.
    float rangeMin = -50.f;
    float rangeMax = 0.f;
    float threshold = -20.f;
    float ratio = 4.f;
    float knee = 0.f;
    float gain = 0.f;
    int32 type = kCompressor;
    bool active = true;
    // Takes the begin and end of threshold and ratio edits and each knee write. Threshold and
    // ratio values are not logged, so a drag of many moves still leaves just its two brackets.
    std::vector<std::string> log;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IDynamicsEditor, iid, object)
        ZYK_QUERY_INTERFACE(IDisplayComponent, iid, object)
        return Object::queryInterface(iid, object);
    }
    // Both interfaces bring their own retain and release; forwarding them to Object keeps one
    // count however the fake is held.
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void editGain(bool) override {}
    void editRatio(bool begin, int32) override { log.push_back(begin ? "ratio begin" : "ratio end"); }
    void editThreshold(bool begin, int32) override
    {
        log.push_back(begin ? "threshold begin" : "threshold end");
    }
    // Not logged: wheel tests see the knee through setKnee alone.
    void editKnee(bool) override {}
    void setGain(float v) override { gain = v; }
    void setRatio(float v, int32) override { ratio = v; }
    void setThreshold(float v, int32) override { threshold = v; }
    void setKnee(float v) override
    {
        knee = v;
        log.push_back("knee");
    }
    float getGain() override { return gain; }
    float getRatio(int32) override { return ratio; }
    float getThreshold(int32) override { return threshold; }
    float getKnee() override { return knee; }
    bool isActive() override { return active; }
    int32 getDynamicsType() override { return type; }
    float getInputLevel() override { return -1000.f; }
    // With neither a linked nor a gain handle, only threshold and ratio handles can turn up in the
    // hit tests.
    bool hasLinkedHandle() override { return false; }
    bool hasGainHandle() override { return false; }
    void getThresholdRange(float& min, float& max) override
    {
        min = rangeMin;
        max = rangeMax;
    }
    void addDisplay() override {}
    void removeDisplay() override {}
};

// 104 pixels: the handles move inside 2..102, 100 pixels wide and high.
constexpr int32 kSize = 104;

class DynamicsViewFixture : public ::testing::Test
{
protected:
    // Declared first, so destroyed last: the fake outlives the view and the window that use it.
    SharedPtr<FakeDynamics> editor = SharedPtr<FakeDynamics>::adopt(new FakeDynamics);
    SharedPtr<HeadlessWindow> window;
    SharedPtr<IView> view;
    DynamicsCurveDisplay* display = nullptr;

    // Fields of the editor that should shape the first curve, such as type or range, are set
    // before this call. The mode takes ParamDisplay flags, 0 being the full editor.
    void open(int32 mode = 0, VisualStyle* style = nullptr)
    {
        display = new DynamicsCurveDisplay({0, 0, kSize, kSize}, editor.get(), 16, mode);
        showInWindow(display, view, window, kSize, kSize, style);
    }

    // gtest runs this after a failed assertion too, so the display is detached however the test
    // ended.
    void TearDown() override { detach(display); }

    void changed() { editor->signal(*SharedPtr<Zyk::Message>::adopt(new Zyk::Message("dynamicsChanged"))); }
};

} // namespace

// Threshold -20 of -50..0: the threshold point at 0.6 across and up, pixel (62, 41); the
// compressor's end point (ratio 4) at 0.7 up, pixel (104, 31).
TEST_F(DynamicsViewFixture, GrabRulesOfACompressor)
{
    open();
    struct Case
    {
        Point where;
        int32 code;
        Point offset;
    };
    // Offsets are the pointer minus the handle: (20, 80) against (62, 41) gives (-42, 39). A press
    // within a few pixels grabs directly, one farther off adds kNear. The end handle sits on the
    // view's right edge at 104, outside the inset area, hence the -4 at x 100.
    const Case cases[] = {
        {{62, 41}, DynamicsCurveDisplay::kThreshold, {0, 0}},
        {{68, 35}, DynamicsCurveDisplay::kThreshold, {6, -6}},
        {{20, 80}, DynamicsCurveDisplay::kThreshold | DynamicsCurveDisplay::kNear, {-42, 39}},
        {{100, 31}, DynamicsCurveDisplay::kRatio, {-4, 0}},
        {{100, 90}, DynamicsCurveDisplay::kRatio | DynamicsCurveDisplay::kNear, {-4, 59}},
        {{80, 90},
         DynamicsCurveDisplay::kThreshold | DynamicsCurveDisplay::kNear,
         {18, 49}},             // too near the threshold
        {{3, 101}, -1, {0, 0}}, // the compressor's start point is no handle
    };
    for (const Case& c : cases)
    {
        const DynamicsCurveDisplay::Hit hit = display->hitTest(c.where);
        EXPECT_EQ(hit.code, c.code) << c.where.x << "," << c.where.y;
        // A miss has no handle to measure from, so the table's offset is ignored for it.
        if (hit.code >= 0)
        {
            EXPECT_EQ(hit.offset, c.offset) << c.where.x << "," << c.where.y;
        }
    }
}

TEST_F(DynamicsViewFixture, AnExpanderOffersOnlyTheThresholdAndItsStartPoint)
{
    editor->type = IDynamicsEditor::kExpander;
    open();
    // The same pixel gives the ratio handle for a compressor. An expander's right end is no
    // handle, so the grab falls to the threshold although it is 38 pixels away across.
    EXPECT_EQ(display->hitTest({100, 90}).code,
              DynamicsCurveDisplay::kThreshold | DynamicsCurveDisplay::kNear);
    EXPECT_EQ(display->hitTest({62, 41}).code, DynamicsCurveDisplay::kThreshold);
}

TEST_F(DynamicsViewFixture, ThresholdFollowsThePointerAcrossOnly)
{
    open();
    // Pressed exactly on the handle, so there is no offset and the threshold follows as -50 + (x -
    // 2) * 0.5.
    window->dispatchMouseDown({62, 41});
    window->dispatchMouseMove({62, 90});
    EXPECT_NEAR(editor->threshold, -20.f, 1e-4f);
    window->dispatchMouseMove({2, 90});
    EXPECT_NEAR(editor->threshold, -50.f, 1e-4f);
    window->dispatchMouseMove({102, 90});
    EXPECT_NEAR(editor->threshold, 0.f, 1e-4f);
    window->dispatchMouseUp({102, 90});
    // Three moves, one pair of brackets: the whole drag counts as a single edit.
    EXPECT_EQ(editor->log, (std::vector<std::string>{"threshold begin", "threshold end"}));
    EXPECT_EQ(display->getHoverHandle(), -1);
}

TEST_F(DynamicsViewFixture, EndPointSetsTheRatio)
{
    open();
    window->dispatchMouseDown({100, 31}); // offset (-4, 0)
    // At the threshold's height (0.4 of the inset height down): A is limited to 0.999.
    window->dispatchMouseMove({100, 42});
    // Level with the threshold the line would be flat and the ratio infinite; the limit gives 1 /
    // (1 - 0.999) = 1000. The wide tolerance covers single-precision rounding in that small
    // difference.
    EXPECT_NEAR(editor->ratio, 1000.f, 0.1f);
    // At the top of the inset rectangle: ratio 1; above it below 1.
    window->dispatchMouseMove({100, 2});
    EXPECT_NEAR(editor->ratio, 1.f, 1e-5f);
    window->dispatchMouseMove({100, 0});
    // The handle may leave the inset area upwards: from 0.6 to above 1 the line is steeper than
    // unity, and the view does not stop the ratio at 1.
    EXPECT_LT(editor->ratio, 1.f);
    window->dispatchMouseUp({100, 0});
    EXPECT_EQ(editor->log, (std::vector<std::string>{"ratio begin", "ratio end"}));
}

TEST_F(DynamicsViewFixture, FineDragMovesTheThresholdATwentieth)
{
    open();
    window->dispatchMouseDown({62, 41}, kFineAdjustModifier);
    // Twenty pixels of pointer travel divided by 20 move the handle one pixel, half a dB.
    window->dispatchMouseMove({82, 41}, kFineAdjustModifier); // one pixel of the handle
    EXPECT_NEAR(editor->threshold, -19.5f, 1e-4f);
    // Without a new anchor the handle would leap to the pointer at x 82, which is -10 dB.
    window->dispatchMouseMove({82, 41}); // released: re-anchored, no jump
    EXPECT_NEAR(editor->threshold, -19.5f, 1e-4f);
    // Back at full rate, two pixels from the new anchor add 1 dB to -19.5.
    window->dispatchMouseMove({84, 41});
    EXPECT_NEAR(editor->threshold, -18.5f, 1e-4f);
    window->dispatchMouseUp({84, 41});
}

TEST_F(DynamicsViewFixture, WheelOnTheThresholdHandleChangesTheKnee)
{
    open();
    window->dispatchWheel({62, 41}, 1.f);
    EXPECT_FLOAT_EQ(editor->knee, 0.3f);
    // One pixel off the centre still counts as on the handle, and the opposite turn takes back the
    // same 0.3.
    window->dispatchWheel({63, 42}, -1.f);
    EXPECT_FLOAT_EQ(editor->knee, 0.f);
    editor->log.clear();
    // This spot hits the threshold with kNear, which is enough for a press but not for the wheel.
    window->dispatchWheel({20, 80}, 1.f); // a grab by proximity
    EXPECT_TRUE(editor->log.empty());
}

TEST_F(DynamicsViewFixture, FillUnderTheCurveOnlyWhileActive)
{
    auto tables = makeShared<ThemeTables>(nullptr);
    auto style = makeShared<VisualStyle>("Dynamics", tables.get());
    style->setAttribute("fillActive", "1");
    style->setAttribute("fillColor", "#FF0000");
    style->setAttribute("fillOpacity", "1");
    open(0, style.get());
    // Below the curve, away from grid lines and handles.
    const uint32 filled = display->getCurveBitmap()->getPixel(30, 95);
    EXPECT_EQ(filled, 0xFFFF0000u);
    editor->active = false;
    // Setting the flag alone reaches nobody; the signal makes the view draw again, and the bitmap
    // is then fetched anew instead of kept from before.
    changed();
    EXPECT_NE(display->getCurveBitmap()->getPixel(30, 95), filled);
}

TEST_F(DynamicsViewFixture, SelectModeIgnoresTheMouse)
{
    // In the full editor this click would log a threshold edit and the wheel a knee write, so an
    // empty log shows that the mode blocks both.
    open(ParamDisplay::kMicro | ParamDisplay::kSelect);
    window->click({62, 41});
    window->dispatchWheel({62, 41}, 1.f);
    EXPECT_TRUE(editor->log.empty());
}

TEST_F(DynamicsViewFixture, ZeroWidthThresholdRangeDrawsOnlyTheBackgroundAndOffersNoHandle)
{
    // With equal ends no level can be placed on the axis, so there is no curve, no handle to hit
    // and no edit to send.
    editor->rangeMin = editor->rangeMax = -20.f;
    open();
    EXPECT_FALSE(display->hasCurve());
    EXPECT_EQ(display->hitTest({62, 41}).code, -1);
    window->click({62, 41});
    window->dispatchWheel({62, 41}, 1.f);
    EXPECT_TRUE(editor->log.empty());
}

// A window moved to a double-density monitor: the grid and the curve are drawn again at twice the
// pixels.
TEST_F(DynamicsViewFixture, ScaleTwoRemakesTheGridAndTheCurveAtTwiceThePixels)
{
    open();
    // Sizes are copied as plain values before the scale changes, since the bitmaps they describe
    // are replaced.
    const Point grid = pixelSize(display->getGridBitmap());
    const Point curve = pixelSize(display->getCurveBitmap());
    ASSERT_EQ(curve, (Point{kSize, kSize}));
    window->setContentScale(2.f);
    EXPECT_EQ(pixelSize(display->getGridBitmap()), doubled(grid));
    EXPECT_EQ(pixelSize(display->getCurveBitmap()), doubled(curve));
    ASSERT_TRUE(window->renderToPng("dynamicscurve-scale2.png"));
}
