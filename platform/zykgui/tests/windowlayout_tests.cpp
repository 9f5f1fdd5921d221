// Sizable windows: a form's views follow a new window size by their attachments within the
// form's size limits, a scroll view whose children reach past it shows a scroll bar and scrolls
// by wheel and drag, and a window redraws at a new content scale, also when it moves to a
// monitor of another scale. The renders are written as PNGs into the test's home.
#include "guitestsupport.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

constexpr uint32 kThumb = 0xFFF0F0F0u;
constexpr uint32 kTrack = 0xFF303030u;

class WindowLayoutTest : public ::testing::Test
{
protected:
    WindowLayoutTest()
    {
        folder.write("theme.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Theme name="layout">
  <Styles>
    <Style name="Bar" backcolor="#3060a0"/>
    <Style name="Side" backcolor="#30a060"/>
    <Style name="Body" backcolor="#202020"/>
    <Style name="Corner" backcolor="#c04040"/>
    <Style name="Fixed" backcolor="#a0a040"/>
    <Style name="Scroller" backcolor="#101010" scrollbarcolor="#303030" thumbcolor="#f0f0f0"/>
  </Styles>
</Theme>)");
        folder.write("forms/layout.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Forms>
  <Form name="Layout/Window" size="800,600" minsize="400,300" maxsize="1600,1000">
    <Container name="header" rect="0,0,800,40" attach="left top right" style="Bar"/>
    <Container name="sidebar" rect="0,40,160,560" attach="left top bottom" style="Side"/>
    <Container name="body" rect="160,40,640,520" attach="all" style="Body"/>
    <Container name="ok" rect="700,560,100,40" attach="right bottom" style="Corner"/>
    <Container name="logo" rect="10,570,40,20" style="Fixed"/>
  </Form>
  <Form name="Layout/Fixed" size="300,200">
    <Container name="all" style="Body"/>
  </Form>
  <Form name="Layout/Strips" size="400,200" minsize="200,100">
    <ScrollView name="strips" style="Scroller">
      <Container name="s0" rect="0,0,100,180" style="Bar"/>
      <Container name="s1" rect="100,0,100,180" style="Side"/>
      <Container name="s2" rect="200,0,100,180" style="Corner"/>
      <Container name="s3" rect="300,0,100,180" style="Fixed"/>
      <Container name="s4" rect="400,0,100,180" style="Bar"/>
      <Container name="s5" rect="500,0,100,180" style="Side"/>
      <Container name="s6" rect="600,0,100,180" style="Corner"/>
      <Container name="s7" rect="700,0,100,180" style="Fixed"/>
    </ScrollView>
  </Form>
</Forms>)");
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        EXPECT_TRUE(theme) << error;
        controller = SharedPtr<TestController>::adopt(new TestController);
    }
    ~WindowLayoutTest() override { SetHeadlessMonitors({}); }

    SharedPtr<View> show(const char* formName)
    {
        SharedPtr<IView> made =
            SharedPtr<IView>::adopt(theme->createView(formName, static_cast<IController*>(controller.get())));
        SharedPtr<View> view(View::fromIView(made.get()));
        if (!view)
            return nullptr;
        window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(view->getWidth(), view->getHeight()));
        window->setContent(view.get());
        window->render();
        return view;
    }
    Rect rectOf(const View& root, const char* name) const
    {
        const View* found = root.findChild(name);
        return found ? found->getRect() : Rect{-1, -1, -1, -1};
    }
    std::string outputPath(const std::string& name) const { return folder.getPath() + "/../" + name; }

    ThemeFolder folder{"layout.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<TestController> controller;
    SharedPtr<HeadlessWindow> window;
};

// Records the scales it was told of and draws a pixel-wide line, so a render shows its scale.
class ScaleView final : public View
{
public:
    std::vector<float> told;

protected:
    void scaleChanged(float scale) override { told.push_back(scale); }
    void draw(Graphics& graphics) override
    {
        graphics.fillRect(getLocalRect(), SolidBrush{Color(0, 0, 0)});
        graphics.fillRect({10, 0, 11, getHeight()}, SolidBrush{Color(255, 255, 255)});
    }
};

} // namespace

TEST_F(WindowLayoutTest, AttachedViewsFollowTheWindowWithinTheFormsLimits)
{
    SharedPtr<View> view = show("Layout/Window");
    ASSERT_TRUE(view);
    EXPECT_TRUE(window->isSizable());
    EXPECT_EQ(window->getSizeLimits(), (SizeLimits{{400, 300}, {1600, 1000}}));
    struct Case
    {
        Point asked;
        Point size;
        Rect header, sidebar, body, ok, logo;
    };
    const Case cases[] = {
        {{1200, 700},
         {1200, 700},
         {0, 0, 1200, 40},
         {0, 40, 160, 700},
         {160, 40, 1200, 660},
         {1100, 660, 1200, 700},
         {10, 570, 50, 590}},
        {{600, 400},
         {600, 400},
         {0, 0, 600, 40},
         {0, 40, 160, 400},
         {160, 40, 600, 360},
         {500, 360, 600, 400},
         {10, 570, 50, 590}},
        // Below the minimum the form's limits hold.
        {{100, 100},
         {400, 300},
         {0, 0, 400, 40},
         {0, 40, 160, 300},
         {160, 40, 400, 260},
         {300, 260, 400, 300},
         {10, 570, 50, 590}},
        // And back: the views are where they were at the start.
        {{800, 600},
         {800, 600},
         {0, 0, 800, 40},
         {0, 40, 160, 600},
         {160, 40, 800, 560},
         {700, 560, 800, 600},
         {10, 570, 50, 590}},
    };
    for (const Case& c : cases)
    {
        const std::string size = std::to_string(c.asked.x) + "x" + std::to_string(c.asked.y);
        SCOPED_TRACE(size);
        window->setSize(c.asked.x, c.asked.y);
        EXPECT_EQ((Point{window->getWidth(), window->getHeight()}), c.size);
        EXPECT_EQ(view->getRect(), (Rect{0, 0, c.size.x, c.size.y}));
        EXPECT_EQ(rectOf(*view, "header"), c.header);
        EXPECT_EQ(rectOf(*view, "sidebar"), c.sidebar);
        EXPECT_EQ(rectOf(*view, "body"), c.body);
        EXPECT_EQ(rectOf(*view, "ok"), c.ok);
        EXPECT_EQ(rectOf(*view, "logo"), c.logo);
        ASSERT_TRUE(window->renderToPng(outputPath("layout-" + size + ".png").c_str()));
        // The whole window was painted anew at its new size: the corner button sits in the
        // bottom right corner.
        EXPECT_EQ(window->getBitmap().getWidth(), c.size.x);
        EXPECT_EQ(window->getBitmap().getPixel(c.size.x - 2, c.size.y - 2), 0xFFC04040u);
        EXPECT_EQ(window->getBitmap().getPixel(c.size.x - 2, 20), 0xFF3060A0u);
    }
}

TEST_F(WindowLayoutTest, AFormWithoutLimitsKeepsItsSize)
{
    SharedPtr<View> view = show("Layout/Fixed");
    ASSERT_TRUE(view);
    EXPECT_FALSE(window->isSizable());
    window->setSize(900, 900);
    EXPECT_EQ((Point{window->getWidth(), window->getHeight()}), (Point{300, 200}));
    EXPECT_EQ(rectOf(*view, "all"), (Rect{0, 0, 300, 200}));
}

TEST_F(WindowLayoutTest, ARowWiderThanTheWindowScrollsByWheelAndByItsScrollBar)
{
    SharedPtr<View> view = show("Layout/Strips");
    ASSERT_TRUE(view);
    Bitmap& bitmap = window->getBitmap();
    ASSERT_TRUE(window->renderToPng(outputPath("scroll-start.png").c_str()));
    // The row is twice the window's width: a bar along the bottom with a thumb of half its
    // length at the left; nothing reaches past the bottom, so there is no bar at the right.
    EXPECT_EQ(bitmap.getPixel(100, 195), kThumb);
    EXPECT_EQ(bitmap.getPixel(300, 195), kTrack);
    EXPECT_EQ(bitmap.getPixel(395, 100), 0xFFA0A040u) << "no vertical bar over the strips";
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{0, 0, 100, 180}));

    // The wheel scrolls across, "scrollstep" 20 pixels a step, and stops at either end.
    window->dispatchWheel({200, 100}, -2.f);
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{-40, 0, 60, 180}));
    window->dispatchWheel({200, 100}, 5.f);
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{0, 0, 100, 180}));
    window->dispatchWheel({200, 100}, -100.f);
    EXPECT_EQ(rectOf(*view, "s7"), (Rect{300, 0, 400, 180}));
    window->dispatchWheel({200, 100}, 100.f);

    // Dragging the thumb 100 pixels along a 200 pixel travel scrolls half the 400 pixel range.
    window->drag({50, 195}, {150, 195});
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{-200, 0, -100, 180}));
    ASSERT_TRUE(window->renderToPng(outputPath("scroll-dragged.png").c_str()));
    EXPECT_EQ(bitmap.getPixel(150, 195), kThumb);
    EXPECT_EQ(bitmap.getPixel(50, 195), kTrack);
    EXPECT_EQ(bitmap.getPixel(50, 100), 0xFFC04040u) << "strip s2 now at the left";
    // A drag that starts on a strip is the strip's, not the bar's.
    window->drag({50, 100}, {350, 100});
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{-200, 0, -100, 180}));
    // A press on the track right of the thumb brings the thumb there.
    window->click({390, 195});
    EXPECT_EQ(rectOf(*view, "s7"), (Rect{300, 0, 400, 180}));

    // Wide enough for the row, the window has no bar and the row is back in its place.
    window->setSize(900, 200);
    EXPECT_EQ(window->getWidth(), 900);
    EXPECT_EQ(rectOf(*view, "s0"), (Rect{0, 0, 100, 180}));
    ASSERT_TRUE(window->renderToPng(outputPath("scroll-wide.png").c_str()));
    EXPECT_NE(window->getBitmap().getPixel(100, 195), kThumb);
}

TEST_F(WindowLayoutTest, AWindowRedrawsAtANewScaleAndTakesTheScaleOfItsMonitor)
{
    auto view = SharedPtr<ScaleView>::adopt(new ScaleView);
    view->setRect({0, 0, 40, 30});
    window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(40, 30));
    window->setContent(view.get());
    window->render();
    EXPECT_EQ(window->getBitmap().getPixelWidth(), 40);

    window->setContentScale(2.f);
    EXPECT_EQ(view->told, std::vector<float>{2.f});
    EXPECT_TRUE(window->isDirty());
    ASSERT_TRUE(window->renderToPng(outputPath("scale-2.png").c_str()));
    Bitmap& bitmap = window->getBitmap();
    EXPECT_EQ(bitmap.getPixelWidth(), 80);
    EXPECT_EQ(bitmap.getPixelHeight(), 60);
    // The logical pixel-wide line covers two device pixels.
    EXPECT_EQ(bitmap.getPixel(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.getPixel(21, 10), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.getPixel(22, 10), 0xFF000000u);

    // Moved to a monitor of scale 1 and back onto one of scale 2.
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 2.f},
                         HeadlessMonitor{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, 1.f}});
    window->setPosition({2000, 100});
    EXPECT_EQ(window->getPosition(), (Point{2000, 100}));
    EXPECT_EQ(window->getContentScale(), 1.f);
    window->render();
    EXPECT_EQ(window->getBitmap().getPixelWidth(), 40);
    window->setPosition({100, 100});
    EXPECT_EQ(window->getContentScale(), 2.f);
    EXPECT_EQ(view->told, (std::vector<float>{2.f, 1.f, 2.f}));
}

TEST_F(WindowLayoutTest, AWindowOutsideItsMonitorsWorkAreaMovesIntoIt)
{
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1920, 1080}, {0, 30, 1920, 1080}, 1.f}});
    auto view = SharedPtr<View>::adopt(new View);
    view->setRect({0, 0, 400, 300});
    window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(400, 300));
    window->setContent(view.get());
    struct Case
    {
        Point from;
        Point to;
    };
    const Case cases[] = {
        {{100, -20}, {100, 30}},    // above the work area
        {{1700, 900}, {1520, 780}}, // past the bottom right corner
        {{100, 100}, {100, 100}},   // inside: stays
    };
    for (const Case& c : cases)
    {
        window->setPosition(c.from);
        window->moveIntoView();
        EXPECT_EQ(window->getPosition(), c.to);
        EXPECT_EQ(window->getFrame(), (Rect{c.to.x, c.to.y, c.to.x + 400, c.to.y + 300}));
    }
}

// A window without a place of its own opens centred on the work area of the main window's
// monitor; one larger than the work area shrinks within its limits to fit, and one that cannot
// shrink enough keeps its top left corner on the work area.
TEST_F(WindowLayoutTest, ANewWindowOpensCentredOnTheMainWindowsWorkAreaAndShrinksToFit)
{
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1920, 1080}, {0, 30, 1920, 1080}, 1.f},
                         HeadlessMonitor{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}, 1.f}});
    auto home = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(300, 200));
    struct Case
    {
        const char* form;
        Point mainWindowAt; // where the main window is; {-1, -1}: there is none
        Rect frame;
    };
    const Case cases[] = {
        // The first monitor's work area begins below a 30-pixel panel.
        {"Layout/Window", {-1, -1}, {560, 255, 1360, 855}},
        {"Layout/Window", {100, 100}, {560, 255, 1360, 855}},
        // The second monitor holds the main window: 1280x1000 to work in.
        {"Layout/Window", {2000, 100}, {2160, 200, 2960, 800}},
        {"Layout/Fixed", {2000, 100}, {2410, 400, 2710, 600}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.form) + " main window at " + std::to_string(c.mainWindowAt.x));
        ASSERT_TRUE(show(c.form));
        const bool hasMain = c.mainWindowAt.x >= 0;
        if (hasMain)
            home->setPosition(c.mainWindowAt);
        Window::setMainWindow(hasMain ? home.get() : nullptr);
        window->placeCentred();
        EXPECT_EQ(window->getFrame(), c.frame);
    }

    // Taller than the work area: the window shrinks to its height, as far as its limits allow.
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1024, 768}, {0, 24, 1024, 768}, 1.f}});
    Window::setMainWindow(nullptr);
    ASSERT_TRUE(show("Layout/Window"));
    window->setSize(1600, 1000);
    window->placeCentred();
    EXPECT_EQ(window->getFrame(), (Rect{0, 24, 1024, 768}));
    // A fixed window larger than its work area keeps its top left corner on it.
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 280, 180}, {0, 10, 280, 180}, 1.f}});
    ASSERT_TRUE(show("Layout/Fixed"));
    window->placeCentred();
    EXPECT_EQ(window->getFrame(), (Rect{0, 10, 300, 210}));

    // The main window going takes it out of the placement.
    Window::setMainWindow(home.get());
    home = nullptr;
    EXPECT_EQ(Window::getMainWindow(), nullptr);
}
