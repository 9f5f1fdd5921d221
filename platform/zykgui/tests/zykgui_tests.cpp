/*
 * Checks the GUI library through services shared by the whole process: the timer that runs idle
 * tasks, the assertions that tie the GUI to the main thread, colour text, the command table and
 * the desktop run loop. The timer tests give the main loop a clock that they move by hand and then
 * pump it, so no real time has to pass. The services outlive a single test, so tasks, handlers and
 * the clock must be taken back before the objects behind them are destroyed.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/views/parambinding.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/desktoploop.h"
#include "platform/zykgui/windows/gui.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include "guitestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Zyk;

namespace
{

struct FakeClock final : Uncounted<ITickSource>
{
    uint64 now = 5000;
    uint64 getTicks() override { return now; }
};

struct Task final : Uncounted<ITimerTask>
{
    std::function<void()> body;
    int calls = 0;
    void onTimer() override
    {
        // Counted before the body runs, so a body that removes its own task still leaves the call
        // on record.
        ++calls;
        if (body)
            body();
    }
};

class GuiTimer : public ::testing::Test
{
protected:
    FakeClock clock;
    // The main loop gets the address of the fixture's own clock, so TearDown has to put nullptr
    // back before the clock is destroyed.
    void SetUp() override { GetMainLoop().setTickSource(&clock); }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
    void tick()
    {
        // Moves the clock by the period the GUI reports at this moment, so one call makes one tick
        // due at the full rate and at the slow one alike. The period is read before the pump
        // because the tick itself can change it.
        clock.now += uint64(GetGUI().getTimerPeriod());
        GetMainLoop().pump(0);
    }
};

TEST(GuiLibrary, LoadingClaimsTheMainThread)
{
    EXPECT_TRUE(GetMainLoop().isMainThread());
}

TEST_F(GuiTimer, TasksRunAtEachTickUntilRemoved)
{
    Task first, second;
    GetGUI().addIdleTask(&first);
    GetGUI().addIdleTask(&second);
    GetGUI().addIdleTask(&first); // again: still once per tick
    tick();
    tick();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
    GetGUI().removeIdleTask(&first);
    tick();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 3);
    GetGUI().removeIdleTask(&second);
    tick();
    EXPECT_EQ(second.calls, 3);
}

TEST_F(GuiTimer, TaskRemovedByAnEarlierOneIsNotCalled)
{
    Task first, second;
    // The first task removes itself and the one behind it while the tick is still going through
    // the tasks. The second was due in this very tick, so its count of 0 shows that a removal
    // takes effect at once.
    first.body = [&]
    {
        GetGUI().removeIdleTask(&first);
        GetGUI().removeIdleTask(&second);
    };
    GetGUI().addIdleTask(&first);
    GetGUI().addIdleTask(&second);
    tick();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

// While a toolkit's loop sleeps between ticks, a GUI with nothing to draw ticks less often; a
// window that becomes dirty, or input, brings the full rate back at once. Tasks still run at
// every tick.
TEST_F(GuiTimer, QuietStretchesSlowTheTickUntilAWindowHasSomethingToDraw)
{
    Task task;
    GetGUI().addIdleTask(&task);
    // The switch lives in the GUI singleton, so it is turned off again at the end; left on, it
    // would carry over into later tests.
    GUI::instance().setSlowWhenQuiet(true);
    for (int i = 0; i < GUI::kQuietAfterTicks; ++i)
        tick();
    EXPECT_EQ(task.calls, GUI::kQuietAfterTicks);
    EXPECT_EQ(GetGUI().getTimerPeriod(), GUI::kQuietTimerPeriodMilliseconds);
    clock.now += GUI::kTimerPeriodMilliseconds;
    GetMainLoop().pump(0);
    EXPECT_EQ(task.calls, GUI::kQuietAfterTicks) << "no tick at the full rate";
    // Together with the step before, this adds up to one whole quiet period, so exactly one tick
    // falls due.
    clock.now += GUI::kQuietTimerPeriodMilliseconds - GUI::kTimerPeriodMilliseconds;
    GetMainLoop().pump(0);
    EXPECT_EQ(task.calls, GUI::kQuietAfterTicks + 1);

    auto window = makeShared<HeadlessWindow>(20, 20);
    // No pump comes between this call and the check of the period: the invalidation itself has to
    // restore the full rate, without waiting for a slow tick.
    window->invalidate({0, 0, 5, 5});
    EXPECT_EQ(GetGUI().getTimerPeriod(), GUI::kTimerPeriodMilliseconds);
    clock.now += GUI::kTimerPeriodMilliseconds;
    GetMainLoop().pump(0);
    EXPECT_EQ(task.calls, GUI::kQuietAfterTicks + 2) << "the full rate from the invalidation on";

    for (int i = 0; i < GUI::kQuietAfterTicks; ++i)
        tick();
    // Stops the test on failure, since the check after the mouse move would prove nothing if the
    // period were already the full one.
    ASSERT_EQ(GetGUI().getTimerPeriod(), GUI::kQuietTimerPeriodMilliseconds);
    window->dispatchMouseMove({3, 3});
    EXPECT_EQ(GetGUI().getTimerPeriod(), GUI::kTimerPeriodMilliseconds) << "input counts as well";

    for (int i = 0; i < GUI::kQuietAfterTicks; ++i)
        tick();
    GUI::instance().setSlowWhenQuiet(false);
    EXPECT_EQ(GetGUI().getTimerPeriod(), GUI::kTimerPeriodMilliseconds)
        << "a headless pump ticks at the full rate";
    GetGUI().removeIdleTask(&task);
}

TEST(GuiLibraryDeathTest, AnIdleTaskAddedOnAnotherThreadStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out with NDEBUG";
#else
    // The threadsafe style runs the test program afresh for the child instead of only forking it,
    // which matters because the statement starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Task task;
            std::thread other([&task] { GetGUI().addIdleTask(&task); });
            other.join();
        },
        "### ASSERT FAILED: GetMainLoop\\(\\)\\.isMainThread\\(\\)");
#endif
}

// The view tree, the windows and the parameter bindings are the main thread's: a call from any
// other thread stops a debug build at the entry instead of racing the GUI.
TEST(GuiLibraryDeathTest, ViewsWindowsAndBindingsCalledOnAnotherThreadStopADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out with NDEBUG";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Listener final : ParamBinding::Listener
    {
        void paramChanged(ParamBinding&) override {}
    };
    // The objects are made inside each lambda, so they exist only in the child process that is
    // expected to die. The name goes into the failure message, because the expected assertion text
    // is the same for every row.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"View::addChild",
         []
         {
             auto parent = makeShared<View>();
             auto child = makeShared<View>();
             parent->addChild(child.get());
         }},
        {"Window::dispatchMouseDown",
         []
         {
             HeadlessWindow window(20, 20);
             window.dispatchMouseDown({5, 5}, 0, 1);
         }},
        {"ParamBinding::bind",
         []
         {
             Listener listener;
             ParamBinding binding(listener);
             binding.bind(static_cast<IParameter*>(nullptr));
         }},
    };
    for (const auto& [entry, call] : calls)
        EXPECT_DEATH(
            {
                std::thread other(call);
                other.join();
            },
            "### ASSERT FAILED: GetMainLoop\\(\\)\\.isMainThread\\(\\)")
            << entry;
#endif
}

// In the number the alpha is the top byte; in the text it comes last and is left out when it is
// FF. So 0x80FF0000 splits into alpha 80 and red FF and reads "#FF000080", while 0xFF12AB9F is
// just "#12AB9F".
TEST(GraphicsHelper, ColourTextRoundTrips)
{
    struct Row
    {
        uint32 color;
        const char* text;
    };
    const Row rows[] = {
        {0xFF000000u, "#000000"},
        {0xFF12AB9Fu, "#12AB9F"},
        {0x80FF0000u, "#FF000080"},
        {0x00FFFFFFu, "#FFFFFF00"},
    };
    for (const Row& row : rows)
    {
        char buffer[16];
        ASSERT_TRUE(GetGraphicsHelper().colorToCString(row.color, buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, row.text);
        uint32 back = 0;
        ASSERT_TRUE(GetGraphicsHelper().colorFromCString(back, row.text));
        EXPECT_EQ(back, row.color) << row.text;
    }
}

// In the short form each digit is doubled and the colour is opaque: "#f0a" gives FF, 00 and AA, so
// 0xFFFF00AA. A text that is refused must leave the caller's colour as it was, which the marker
// value 7 shows.
TEST(GraphicsHelper, ReadsShortFormAndRefusesBadText)
{
    uint32 color = 0;
    EXPECT_TRUE(GetGraphicsHelper().colorFromCString(color, "#f0a"));
    EXPECT_EQ(color, 0xFFFF00AAu);
    for (const char* bad : {"", "red", "#12345", "#12345G", "#1234567890", "12AB9F"})
    {
        color = 7;
        EXPECT_FALSE(GetGraphicsHelper().colorFromCString(color, bad)) << bad;
        EXPECT_EQ(color, 7u);
    }
    EXPECT_FALSE(GetGraphicsHelper().colorFromCString(color, nullptr));
    // Eight bytes would hold "#FF0000" but not "#FF000080", which needs ten with its terminator;
    // the call has to refuse instead of cutting the text short.
    char small[8];
    EXPECT_FALSE(GetGraphicsHelper().colorToCString(0x80FF0000u, small, sizeof(small)));
}

struct Handler final : Uncounted<ICommandHandler>
{
    bool category = true;
    bool handles = true;
    int asked = 0;
    bool checkCommandCategory(const CommandMsg&) override { return category; }
    bool interpretCommand(const CommandMsg&) override
    {
        ++asked;
        return handles;
    }
};

TEST(CommandTable, NewestHandlerFirstAndOnlyWithItsCategory)
{
    Handler older, newer, other;
    other.category = false;
    newer.handles = false;
    ICommandTable& table = GetCommandTable();
    table.addHandler(&older);
    table.addHandler(&newer);
    table.addHandler(&other);
    CommandMsg message{"File", "Open"};
    // The handler added last is considered first, but its category check fails and it is never
    // asked. Then newer is asked and declines, and older takes the command, which gives the counts
    // 0, 1 and 1.
    EXPECT_TRUE(table.interpretCommand(message, ICommandTable::kExecute));
    EXPECT_EQ(other.asked, 0);
    EXPECT_EQ(newer.asked, 1);
    EXPECT_EQ(older.asked, 1);
    // With older gone, newer is the only one left to ask and it declines, so the command stays
    // unhandled. Removing the same handler twice reports kResultFalse.
    table.removeHandler(&older);
    EXPECT_FALSE(table.interpretCommand(message, ICommandTable::kCheck));
    EXPECT_EQ(table.removeHandler(&older), kResultFalse);
    table.removeHandler(&newer);
    table.removeHandler(&other);
}

// A handler on the heap that the table's reference keeps alive.
struct CountedHandler final : RefCounted<ICommandHandler>
{
    std::function<void()> onAsked;
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg&) override
    {
        if (onAsked)
            onAsked();
        return false;
    }
};

TEST(CommandTable, AHandlerRemovedWhileACommandRunsIsNotAskedAndItsReferenceGoes)
{
    ICommandTable& table = GetCommandTable();
    auto* older = new CountedHandler;
    auto* newer = new CountedHandler;
    table.addHandler(older);
    table.addHandler(newer);
    older->release(); // the table's reference is the last one: removal destroys it
    bool olderAsked = false;
    older->onAsked = [&] { olderAsked = true; };
    // Being the newer one, this handler is asked first and removes the other in the middle of the
    // table's walk. The walk must go on without calling the removed handler.
    newer->onAsked = [&] { EXPECT_EQ(table.removeHandler(older), kResultOk); };
    CommandMsg message{"File", "Save"};
    EXPECT_FALSE(table.interpretCommand(message, ICommandTable::kExecute));
    EXPECT_FALSE(olderAsked);
    // One reference is the test's and one the table's, so the table has given back whatever it
    // held during the command.
    EXPECT_EQ(newer->getRetainCount(), 2);
    table.removeHandler(newer);
    EXPECT_EQ(newer->getRetainCount(), 1);
    newer->release();
}

} // namespace

TEST(CommandTable, KeepsTheFirstDefinitionOfACommandAndRefusesOneWithoutName)
{
    ICommandTable& table = GetCommandTable();
    // The table keeps every definition as long as the process: each run of this test registers
    // under categories of its own.
    static int run = 0;
    const std::string edit = "Edit " + std::to_string(++run);
    const std::string view = "View " + std::to_string(run);
    struct Case
    {
        const char* category;
        const char* name;
        tresult expected;
    };
    // The order of the rows matters: the second is refused only because the first has registered
    // the same category and name. A missing category, or a missing or empty name, gives
    // kResultFailed, which keeps it apart from the kResultFalse of a duplicate.
    const Case cases[] = {
        {edit.c_str(), "Copy", kResultOk},      {edit.c_str(), "Copy", kResultFalse}, // the first stays
        {view.c_str(), "Copy", kResultOk},                                            // another category
        {edit.c_str(), "", kResultFailed},      {nullptr, "Copy", kResultFailed},
        {edit.c_str(), nullptr, kResultFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.registerCommand(c.category, c.name, u"Title", 0), c.expected)
            << (c.category ? c.category : "null") << "/" << (c.name ? c.name : "null");
}

TEST(CommandTable, FindsTheCommandOfAKeyWhateverTheOrderAndLetterCaseOfItsWords)
{
    // A file of this run's own: test programs of other builds may run at the same time.
    const std::string path = testing::TempDir() + "keys-commands-" + std::to_string(getpid()) + ".xml";
    {
        // The inner block closes the file, so its text is written out before the stream below
        // opens it. "Show All Devices" and "Later" bind the same key in different letter case.
        std::ofstream file(path);
        file << "<Commands>"
                "<Command category=\"View\" name=\"Show All Devices\"><Key name=\"Command+T\"/></Command>"
                "<Command category=\"View\" name=\"Zoom\"><Key name=\"Shift+Command++\"/></Command>"
                "<Command category=\"View\" name=\"Later\"><Key name=\"command+t\"/></Command>"
                "</Commands>";
    }
    SystemUrl url;
    url.protocol = "file";
    url.path = path.c_str() + 1; // a URL's path has no leading "/"
    auto stream = SharedPtr<IStream>::adopt(GetFileSystem().openStream(url, IFileSystem::kOpenRead));
    ASSERT_TRUE(stream);
    ICommandTable& table = GetCommandTable();
    ASSERT_EQ(table.loadCommands(stream.get(), 1), kResultOk);
    stream.reset();
    std::remove(path.c_str());

    struct Case
    {
        const char* key;
        tresult expected;
        const char* name;
    };
    const Case cases[] = {
        {"Command+T", kResultOk, "Show All Devices"}, // the first binding of the key wins
        {"CTRL+t", kResultOk, "Show All Devices"},    // "Ctrl" is "Command" here
        {"Command+Shift++", kResultOk, "Zoom"},       // the key itself may be "+"
        {"Command+Option+T", kResultFalse, ""},       // one modifier too many
        {"T", kResultFalse, ""},
        {"Hyper+T", kResultFalse, ""}, // an unknown modifier matches nothing
        {"", kResultFalse, ""},
    };
    for (const Case& c : cases)
    {
        char category[32] = "";
        char name[32] = "";
        EXPECT_EQ(table.findCommandForKey(c.key, category, sizeof(category), name, sizeof(name)), c.expected)
            << c.key;
        EXPECT_STREQ(name, c.name) << c.key;
    }
    // "Show All Devices" needs 17 bytes. The key has a command but its name does not fit, and that
    // is kResultFailed, not the kResultFalse of a key without a command.
    char tooSmall[4];
    char category[32];
    EXPECT_EQ(table.findCommandForKey("Command+T", category, sizeof(category), tooSmall, sizeof(tooSmall)),
              kResultFailed);
}

namespace
{

// Ends the desktop's run loop from inside it, after trying a nested run.
struct LoopEnder final : Uncounted<IObserver>
{
    int32 nested = 0;
    bool quittingAfter = false;
    ~LoopEnder() { GetSignalHandler().cancelMessages(this); }
    void notify(ISubject*, IMessage&) override
    {
        nested = GetDesktop().runLoop();
        GetDesktop().exitLoop(3);
        GetDesktop().exitLoop(4); // the first code stays
        // Has to be read in here, because the quitting state is gone once runLoop has returned.
        quittingAfter = GetDesktop().isQuitting(0);
    }
};

} // namespace

TEST(Desktop, TheRunLoopEndsWithTheFirstExitCodeAndDoesNotNest)
{
    IDesktop& desktop = GetDesktop();
    desktop.exitLoop(9); // outside a run: nothing
    EXPECT_FALSE(desktop.isQuitting(0));
    LoopEnder ender;
    // Posted before the run starts, so that the loop has it to deliver; the exit request in notify
    // is what ends the run.
    GetSignalHandler().postMessage(&ender, new GuiTest::HeapMessage("end"), 0);
    EXPECT_EQ(desktop.runLoop(), 3);
    EXPECT_EQ(ender.nested, -1);
    EXPECT_TRUE(ender.quittingAfter);
    EXPECT_FALSE(desktop.isQuitting(0));

    // The same rules on the bare state, without a real loop: an exit request counts only between
    // enter and leave, a second enter is refused, and the first code, 2, is the one that leave
    // returns. Leaving also clears the quitting state.
    DesktopLoopState state;
    EXPECT_FALSE(state.requestExit(1));
    ASSERT_TRUE(state.enter());
    EXPECT_FALSE(state.enter());
    EXPECT_TRUE(state.requestExit(2));
    EXPECT_FALSE(state.requestExit(5));
    EXPECT_TRUE(state.isQuitting());
    EXPECT_EQ(state.leave(), 2);
    EXPECT_FALSE(state.isQuitting());
}
