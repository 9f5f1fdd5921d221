// The view tree: hit testing, event dispatch (capture while dragging, focus, keys and wheel up
// the parents), visibility and the dirty region that invalidation builds.
#include "guitestsupport.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// A view that records the events it gets and handles what it is told to.
class Probe final : public View
{
public:
    Probe(const char* probeName, std::vector<std::string>& log, Rect rect) : log(log)
    {
        setName(probeName);
        setRect(rect);
    }
    bool handleMouse = true;
    bool handleKeys = false;
    bool focusable = false;
    int draws = 0;

    bool onMouseDown(const MouseEvent& e) override { return note("down", e.where, handleMouse); }
    bool onMouseMove(const MouseEvent& e) override
    {
        return e.type == MouseEvent::kMouseMove ? note("move", e.where, handleMouse) : false;
    }
    bool onMouseUp(const MouseEvent& e) override { return note("up", e.where, handleMouse); }
    bool onWheel(const WheelEvent& e) override { return note("wheel", e.where, handleMouse); }
    bool onKey(const KeyEvent& e) override
    {
        log.push_back(getName() + " key " + std::to_string(e.character));
        return handleKeys;
    }
    void onFocus(bool gained) override { log.push_back(getName() + (gained ? " focus" : " blur")); }
    bool wantsFocus() const override { return focusable; }

protected:
    void draw(Graphics& graphics) override
    {
        ++draws;
        graphics.fillRect(getLocalRect(), SolidBrush{Color(200, 0, 0)});
    }

private:
    bool note(const char* what, Point where, bool handled)
    {
        log.push_back(getName() + " " + what + " " + std::to_string(where.x) + "," + std::to_string(where.y));
        return handled;
    }
    std::vector<std::string>& log;
};

class ViewTreeTest : public ::testing::Test
{
protected:
    ViewTreeTest()
    {
        root = SharedPtr<Probe>::adopt(new Probe("root", log, {0, 0, 100, 100}));
        panel = SharedPtr<Probe>::adopt(new Probe("panel", log, {10, 10, 60, 60}));
        button = SharedPtr<Probe>::adopt(new Probe("button", log, {5, 5, 25, 15}));
        root->addChild(panel.get());
        panel->addChild(button.get());
        window.setContent(root.get());
        window.render();
        log.clear();
    }

    std::vector<std::string> log;
    SharedPtr<Probe> root, panel, button;
    HeadlessWindow window{100, 100};
};

} // namespace

TEST_F(ViewTreeTest, HitTestFindsTheDeepestVisibleView)
{
    struct Case
    {
        Point where;
        const char* expected;
    };
    const Case cases[] = {{{16, 16}, "button"}, {{35, 35}, "panel"}, {{12, 40}, "panel"}, {{65, 65}, "root"}};
    for (const Case& c : cases)
    {
        View* found = root->findViewAt(c.where);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->getName(), c.expected) << c.where.x << "," << c.where.y;
    }
    EXPECT_EQ(root->findViewAt({100, 5}), nullptr);
    button->setVisible(false);
    EXPECT_EQ(root->findViewAt({16, 16})->getName(), "panel");
}

TEST_F(ViewTreeTest, APressCapturesTheMouseUntilRelease)
{
    window.drag({16, 16}, {95, 95}, 0, 2);
    // Local coordinates of the button all along, also outside it.
    const std::vector<std::string> expected = {"button down 1,1", "button move 40,40", "button move 80,80",
                                               "button up 80,80"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(window.getMouseCapture(), nullptr);
}

TEST_F(ViewTreeTest, UnhandledEventsGoUpToTheParents)
{
    button->handleMouse = false;
    window.dispatchMouseDown({16, 16});
    window.dispatchWheel({16, 16}, 1.f);
    const std::vector<std::string> expected = {"button down 1,1", "panel down 6,6", "button wheel 1,1",
                                               "panel wheel 6,6"};
    EXPECT_EQ(log, expected);
}

TEST_F(ViewTreeTest, FocusMovesOnPressAndKeysGoUpFromIt)
{
    panel->focusable = true;
    window.dispatchMouseDown({16, 16}); // the button does not take focus: its panel does
    window.dispatchMouseUp({16, 16});
    EXPECT_EQ(window.getFocusView(), panel.get());
    root->handleKeys = true;
    window.dispatchKey({KeyEvent::kKeyDown, KeyEvent::kKeyNone, 'a', 0});
    EXPECT_EQ(log.back(), "root key 97");
    EXPECT_NE(std::find(log.begin(), log.end(), "panel key 97"), log.end());
    // A focused view that goes away leaves the focus.
    log.clear();
    root->removeChild(panel.get());
    EXPECT_EQ(window.getFocusView(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"panel blur"});
}

TEST_F(ViewTreeTest, InvalidationMarksOnlyTheViewsRectangleInWindowCoordinates)
{
    EXPECT_FALSE(window.isDirty());
    button->invalidate();
    ASSERT_EQ(window.getDirtyRegion().size(), 1u);
    EXPECT_EQ(window.getDirtyRegion()[0], (Rect{15, 15, 35, 25}));
    // A rectangle inside one already dirty adds nothing; one apart adds a second.
    button->invalidate({0, 0, 4, 4});
    root->invalidate({80, 80, 90, 90});
    EXPECT_EQ(window.getDirtyRegion().size(), 2u);
    window.render();
    EXPECT_FALSE(window.isDirty());
    EXPECT_EQ(window.getLastPainted().size(), 2u);
    // Hidden views mark nothing; hiding marks the place they left.
    panel->setVisible(false);
    ASSERT_EQ(window.getDirtyRegion().size(), 1u);
    EXPECT_EQ(window.getDirtyRegion()[0], (Rect{10, 10, 60, 60}));
    window.render();
    button->invalidate();
    EXPECT_FALSE(window.isDirty());
}

TEST_F(ViewTreeTest, PaintingADirtyRectangleLeavesTheRestAlone)
{
    Bitmap& bitmap = window.getBitmap();
    EXPECT_EQ(bitmap.getPixel(20, 20), 0xFFC80000u);
    // Paint over the bitmap directly, then repaint only the button.
    {
        Graphics graphics(bitmap);
        graphics.fillRect({0, 0, 100, 100}, SolidBrush{Color(0, 0, 255)});
    }
    button->invalidate();
    window.render();
    EXPECT_EQ(bitmap.getPixel(20, 20), 0xFFC80000u); // inside the button: repainted
    EXPECT_EQ(bitmap.getPixel(50, 50), 0xFF0000FFu); // outside: untouched
}

TEST_F(ViewTreeTest, PaintingSeveralDirtyRectanglesLeavesTheGapsBetweenThemAlone)
{
    Bitmap& bitmap = window.getBitmap();
    {
        Graphics graphics(bitmap);
        graphics.fillRect({0, 0, 100, 100}, SolidBrush{Color(0, 0, 255)});
    }
    button->invalidate();
    root->invalidate({80, 80, 90, 90});
    root->invalidate({80, 10, 90, 12});
    ASSERT_EQ(window.getDirtyRegion().size(), 3u);
    window.render();
    // Every view of the tree paints itself red.
    EXPECT_EQ(bitmap.getPixel(20, 20), 0xFFC80000u);
    EXPECT_EQ(bitmap.getPixel(85, 85), 0xFFC80000u);
    EXPECT_EQ(bitmap.getPixel(85, 11), 0xFFC80000u);
    EXPECT_EQ(bitmap.getPixel(85, 12), 0xFF0000FFu); // just below a rectangle
    EXPECT_EQ(bitmap.getPixel(50, 50), 0xFF0000FFu); // between them: untouched
    EXPECT_EQ(bitmap.getPixel(20, 85), 0xFF0000FFu);
}

TEST_F(ViewTreeTest, APaintOfRectanglesFarApartDrawsNoViewBetweenThem)
{
    // A spectrum and a readout in opposite corners: a view between them draws nothing.
    auto between = SharedPtr<Probe>::adopt(new Probe("between", log, {65, 30, 75, 60}));
    auto far = SharedPtr<Probe>::adopt(new Probe("far", log, {80, 80, 95, 95}));
    root->addChild(between.get());
    root->addChild(far.get());
    window.render();
    ASSERT_EQ(between->draws, 1);
    const int buttonDraws = button->draws, panelDraws = panel->draws, farDraws = far->draws;
    button->invalidate();
    far->invalidate();
    window.render();
    EXPECT_EQ(button->draws, buttonDraws + 1);
    EXPECT_EQ(panel->draws, panelDraws + 1); // beneath the button
    EXPECT_EQ(far->draws, farDraws + 1);
    EXPECT_EQ(between->draws, 1);
    // One rectangle alone draws what it meets, as before.
    root->invalidate({60, 20, 70, 40});
    window.render();
    EXPECT_EQ(between->draws, 2);
}

namespace
{

// A back end's window as the core sees it: told each rectangle that became dirty.
class RecordingWindow final : public Window
{
public:
    using Window::Window;
    std::vector<Rect> told;

protected:
    void onInvalidated(const Rect& rect) override { told.push_back(rect); }
};

} // namespace

TEST(WindowHook, TheBackEndIsToldEachNewDirtyRectangleClippedToTheWindowButNotOneAlreadyCovered)
{
    std::vector<std::string> log;
    RecordingWindow window(100, 100);
    auto root = SharedPtr<Probe>::adopt(new Probe("root", log, {0, 0, 100, 100}));
    window.setContent(root.get());
    ASSERT_EQ(window.told, (std::vector<Rect>{{0, 0, 100, 100}}));
    window.told.clear();
    root->invalidate({10, 10, 20, 20}); // covered by the whole window still dirty
    EXPECT_TRUE(window.told.empty());
    Bitmap bitmap(100, 100);
    Graphics graphics(bitmap);
    window.paint(graphics);
    root->invalidate({90, 90, 120, 120});
    EXPECT_EQ(window.told, (std::vector<Rect>{{90, 90, 100, 100}}));
}
