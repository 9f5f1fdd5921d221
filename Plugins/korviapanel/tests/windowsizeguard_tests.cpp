// The window size guard around a panel's editor: a window taller than its monitor's work area
// steps the workspace's "WindowHeight" down while it can, and a window above the screen is
// moved back into view after such a step. The window system is a fake, or the GUI library's
// headless window and desktop; the posted checks run on the main loop's fake clock. A panel
// publishes the setting with its theme's window heights, and its window follows it.
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/mixer/kvmixerwindowsizeguard.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"

#include "framework/components/component.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/base/icontroller.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
using Vantorin::Quillon::Test::FakeClock;
using Vantorin::Quillon::Test::loadDefinitions;

namespace
{

// A guard whose window and monitor the test sets.
class FakeWindowGuard : public KVMixerWindowSizeGuard
{
public:
    bool hasWindow = true;
    Rect window;
    bool hasMonitor = true;
    Rect workArea;
    int moves = 0;

protected:
    bool getWindowRect(Rect& rect) const override
    {
        rect = window;
        return hasWindow;
    }
    bool getWorkArea(Point, Rect& rect) const override
    {
        rect = workArea;
        return hasMonitor;
    }
    void moveWindowIntoView() override { moves++; }
};

class WindowSizeGuardTest : public ::testing::Test
{
protected:
    FakeClock clock{5000000};
    SharedPtr<Component> customParams = makeShared<Component>(String("CustomParams"));
    IParameter* windowHeight = nullptr;

    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().setTickSource(&clock);
        windowHeight = customParams->getParams().addInteger(0, 4, "WindowHeight", 1);
        ASSERT_EQ(GetObjectTable().registerObject(static_cast<IObject*>(customParams.get()), UIDBytes{},
                                                  "Workspace/Korvia/Korvia/CustomParams", 0),
                  kResultOk);
    }
    void TearDown() override
    {
        GetObjectTable().unregisterObject(static_cast<IObject*>(customParams.get()));
        GetMainLoop().setTickSource(nullptr);
    }
    int32 setting() const
    {
        Variant value;
        windowHeight->getValue(value);
        return value.asInt();
    }
    // Delivers what the guard posted within the next ms milliseconds.
    void runFor(int64 ms)
    {
        for (int64 t = 0; t <= ms; t++)
        {
            GetMainLoop().pump(0);
            clock.now++;
        }
    }
};

} // namespace

TEST(WindowSizeGuardRules, OnlyAWindowTallerThanItsWorkAreaStepsASettingAboveZeroDown)
{
    struct Case
    {
        const char* name;
        Rect window;
        Rect workArea;
        bool hasSetting;
        int32 setting;
        bool expected;
    };
    const Rect screen{0, 0, 1920, 1040};
    const Case cases[] = {
        {"fits", {0, 0, 1200, 900}, screen, true, 3, false},
        {"exactly the work area's height", {0, 20, 1200, 1060}, screen, true, 3, false},
        {"one pixel taller", {0, 0, 1200, 1041}, screen, true, 3, true},
        {"taller at the lowest step", {0, 0, 1200, 1400}, screen, true, 0, false},
        {"taller at step 1", {0, 0, 1200, 1400}, screen, true, 1, true},
        {"taller without the setting", {0, 0, 1200, 1400}, screen, false, 3, false},
        {"a work area below a taskbar", {0, 0, 1200, 1000}, {0, 60, 1920, 1040}, true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KVMixerWindowSizeGuard::needsSmallerHeight(c.window, c.workArea, c.hasSetting, c.setting),
                  c.expected);
    }
    EXPECT_TRUE(KVMixerWindowSizeGuard::needsMoveIntoView({0, -20, 100, 100}));
    EXPECT_FALSE(KVMixerWindowSizeGuard::needsMoveIntoView({0, 0, 100, 100}));
}

TEST_F(WindowSizeGuardTest, ATallWindowStepsDownAndComesBackIntoView)
{
    struct Case
    {
        const char* name;
        Rect window;
        int32 settingBefore;
        int32 settingAfter;
        int moves;
    };
    const Case cases[] = {
        {"fits: unchanged whatever the setting", {0, 0, 1000, 900}, 4, 4, 0},
        {"taller at step 0: unchanged", {0, -20, 1000, 1300}, 0, 0, 0},
        {"taller, top at -20: a step and a move", {0, -20, 1000, 1300}, 3, 2, 1},
        {"taller, top at 0: a step, no move", {0, 0, 1000, 1300}, 3, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        windowHeight->setValue(Variant(c.settingBefore), false);
        auto* guard = new FakeWindowGuard;
        guard->window = c.window;
        guard->workArea = {0, 0, 1920, 1040};
        guard->findWindowHeight();
        ASSERT_EQ(guard->getWindowHeight(), windowHeight);
        guard->checkWindowHeight();
        runFor(KVMixerWindowSizeGuard::kPositionDelayMs);
        EXPECT_EQ(setting(), c.settingAfter);
        EXPECT_EQ(guard->moves, c.moves);
        // The view holds the guard: both go with the view's creation reference.
        if (IView* view = guard->getView())
            view->release();
        else
            guard->release();
    }
}

TEST_F(WindowSizeGuardTest, WithoutAWindowOrAMonitorNothingChanges)
{
    windowHeight->setValue(Variant(int32(3)), false);
    for (bool window : {false, true})
    {
        auto* guard = new FakeWindowGuard;
        guard->hasWindow = window;
        guard->hasMonitor = false;
        guard->window = {0, -20, 1000, 3000};
        guard->findWindowHeight();
        guard->checkWindowHeight();
        runFor(KVMixerWindowSizeGuard::kPositionDelayMs);
        EXPECT_EQ(setting(), 3);
        EXPECT_EQ(guard->moves, 0);
        if (IView* view = guard->getView())
            view->release();
        else
            guard->release();
    }
}

// The guard in a real (headless) window on the headless desktop's monitor: the window follows
// "WindowHeight" as the panel's workspace makes it, so each step shrinks it and its size
// change brings the next check, until it fits; the step also brings the window, whose top edge
// was above the screen, back onto the monitor.
TEST_F(WindowSizeGuardTest, APanelWindowTallerThanItsMonitorsWorkAreaStepsDownUntilItFits)
{
    SetHeadlessMonitors({HeadlessMonitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.f}});
    const auto heightFor = [](int32 step) { return 900 + step * 100; }; // 900 .. 1300
    windowHeight->setValue(Variant(int32(4)), false);
    auto* guard = new KVMixerWindowSizeGuard(Rect{0, 0, 1000, heightFor(4)});
    SharedPtr<View> host(View::fromIView(guard->getView()));
    ASSERT_TRUE(host);
    host->release(); // the creation reference: the window holds the view from now on
    host->setSizeLimits({{200, 200}, {4000, 4000}});
    auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(1000, heightFor(4)));
    window->setContent(host.get());
    window->setPosition({100, -20});
    guard->findWindowHeight();
    std::vector<int32> steps{setting()};
    guard->checkWindowHeight();
    // The workspace's part: the window takes the height of each new step.
    for (int i = 0; i < 8 && setting() != steps.back(); ++i)
    {
        steps.push_back(setting());
        runFor(KVMixerWindowSizeGuard::kPositionDelayMs);
        window->setSize(1000, heightFor(setting()));
        runFor(KVMixerWindowSizeGuard::kSizeDelayMs);
    }
    EXPECT_EQ(steps, (std::vector<int32>{4, 3, 2, 1}));
    EXPECT_EQ(window->getHeight(), 1000);
    EXPECT_EQ(window->getPosition(), (Point{100, 0}));
    window->setContent(nullptr);
    SetHeadlessMonitors({});
}

namespace
{

// A console panel with the module's theme, which publishes the workspace's window heights.
class PanelWindowHeightTest : public ::testing::Test
{
protected:
    FakeClock clock{7000000};
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().setTickSource(&clock);
        ASSERT_TRUE(loadDefinitions());
        RuntimeEnvironment::instance().setApplicationId("korviapanel");
        ASSERT_TRUE(RuntimeEnvironment::instance().loadTheme(
            Url(String::fromUTF8(
                    (std::string("file://") + KORVIAPANEL_RESOURCES + "/korviapanel.theme/").c_str()),
                Url::kFolder)));
        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        SetHeadlessMonitors({});
        if (panel)
            panel->terminate();
        panel = nullptr;
        GetMainLoop().setTickSource(nullptr);
    }
    // The setting as the workspace publishes it.
    static IParameter* windowHeight()
    {
        UnknownPtr<IController> params(
            GetObjectTable().getObjectByUrl(KVMixerWindowSizeGuard::kCustomParamsPath));
        return params ? params->findParameter(CString(KVMixerWindowSizeGuard::kWindowHeightParam)) : nullptr;
    }
    void runFor(int64 ms)
    {
        for (int64 t = 0; t <= ms; t++)
        {
            GetMainLoop().pump(0);
            clock.now++;
        }
    }
};

} // namespace

// The panel's editor opened in a window on a headless monitor, as the program opens it: the
// window takes the height of the workspace's "WindowHeight" step and, where the monitor's work
// area is lower, opens as many steps smaller as it needs to fit; at the lowest step it stays.
TEST_F(PanelWindowHeightTest, APanelTallerThanItsWorkAreaOpensStepsSmallerButNeverBelowTheLowestStep)
{
    IParameter* setting = windowHeight();
    ASSERT_NE(setting, nullptr);
    Variant lowest, highest, initial;
    setting->getMin(lowest);
    setting->getMax(highest);
    setting->getValue(initial);
    EXPECT_EQ(lowest.asInt(), 0);
    EXPECT_EQ(highest.asInt(), 5);
    EXPECT_EQ(initial.asInt(), 3); // the editor form's own height, 800
    struct Case
    {
        const char* name;
        int32 workAreaHeight;
        int32 stepBefore;
        int32 stepAfter;
        int32 windowHeight;
    };
    const Case cases[] = {
        {"fits: as set", 1040, 3, 3, 800},
        {"a step too tall: one step smaller", 760, 3, 2, 700},
        {"four steps too tall: four steps smaller", 560, 4, 0, 500},
        {"too tall at step 0: unchanged", 400, 0, 0, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetHeadlessMonitors(
            {HeadlessMonitor{{0, 0, 1920, c.workAreaHeight + 40}, {0, 0, 1920, c.workAreaHeight}, 1.f}});
        setting->setValue(Variant(c.stepBefore), true);
        auto editor = SharedPtr<IView>::adopt(panel->createView("Editor", Variant(), Rect()));
        ASSERT_NE(View::fromIView(editor.get()), nullptr);
        auto window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(1280, 800));
        window->setContent(View::fromIView(editor.get()));
        // As the program's windows do once their content is in place.
        AttachUserControls(*View::fromIView(editor.get()));
        runFor(100);
        Variant step;
        setting->getValue(step);
        EXPECT_EQ(step.asInt(), c.stepAfter);
        EXPECT_EQ(window->getHeight(), c.windowHeight);
        window->setContent(nullptr);
    }
}
