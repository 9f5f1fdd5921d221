// GTK's loop driving the main loop: posts from other threads wake it, and deferred signals,
// posted and timed messages and the GUI's idle tasks are delivered by GLib's own iterations,
// also inside a modal dialog's nested loop.
#include "platform/zykgui/gtk/gtkaboutbox.h"
#include "platform/zykgui/gtk/gtkbackend.h"
#include "platform/zykgui/gtk/gtkloop.h"
#include "platform/zykgui/gtk/tests/gtktestapp.h"
#include "platform/zykgui/windows/igui.h"

#include <thread>

using namespace GtkTest;

namespace
{

// Messages and idle tasks are sent to one recording object while GLib's default context is
// iterated, which shows that the context alone drives their delivery. The recorder is observer,
// subject and timer task at once, so a test can send, receive and tick with a single object. The
// fixture insists on an attached loop and drains waiting events first, so that a test starts from
// a quiet loop. The choice of back end and delivery inside a dialog's nested loop are checked as
// well.
struct Recorder final : Uncounted<IObserver, ISubject, ITimerTask>
{
    // Filled together with threads: entry i of both belongs to the same delivery.
    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;
    int ticks = 0;

    ~Recorder()
    {
        // A test that stops early at an ASSERT may leave messages or signals waiting for this
        // object; both kinds are withdrawn before it goes.
        GetSignalHandler().cancelMessages(this);
        GetSignalHandler().cancelSignals(this);
    }
    void notify(ISubject*, IMessage& message) override
    {
        heard.emplace_back(message.getID().str());
        threads.push_back(std::this_thread::get_id());
    }
    void addObserver(IObserver* observer) override { GetSignalHandler().addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler().removeObserver(this, observer); }
    void signal(IMessage& message) override { GetSignalHandler().performSignal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler().queueSignal(this, message); }
    void onTimer() override { ++ticks; }
};

class GtkLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GtkLoop::isAttached());
        flushEvents();
    }
    Recorder recorder;
};

} // namespace

TEST_F(GtkLoopTest, PostFromAnotherThreadMakesGLibPendingAndOneIterationDeliversItOnTheMainThread)
{
    std::thread poster([&] { GetSignalHandler().postMessage(&recorder, new HeapMessage("from afar"), 0); });
    // After the join the message is certainly queued and the posting thread is gone, so the checks
    // below do not race with it.
    poster.join();

    EXPECT_TRUE(g_main_context_pending(nullptr));
    // FALSE means the iteration does not block: a post that failed to wake the context fails the
    // test instead of hanging it.
    g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(recorder.heard, std::vector<std::string>{"from afar"});
    EXPECT_EQ(recorder.threads.front(), std::this_thread::get_id());
}

TEST_F(GtkLoopTest, DeferredPostedAndTimedMessagesArriveThroughGLibsIterationsInTheirOrder)
{
    // Deferred signals go to a subject's observers, so the recorder has to observe itself to hear
    // its own. The posted messages name it directly and do not need this.
    recorder.addObserver(&recorder);
    // Sent first but expected last: the delay of 20 decides its place, not the order of the calls.
    GetSignalHandler().postMessage(&recorder, new HeapMessage("timed"), 20);
    recorder.deferSignal(new HeapMessage("deferred"));
    GetSignalHandler().postMessage(&recorder, new HeapMessage("posted"), 0);
    EXPECT_TRUE(g_main_context_pending(nullptr));
    ASSERT_TRUE(iterateUntil([&] { return recorder.heard.size() == 3; }));
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"deferred", "posted", "timed"}));
    recorder.removeObserver(&recorder);
}

TEST_F(GtkLoopTest, TheGuisIdleTasksTickFromGLibsLoop)
{
    ASSERT_EQ(GetGUI().addIdleTask(&recorder), kResultOk);
    EXPECT_TRUE(iterateUntil([&] { return recorder.ticks >= 3; }));
    GetGUI().removeIdleTask(&recorder);
    // Read after the removal, so a single further tick during the flush would show.
    const int ticks = recorder.ticks;
    flushEvents();
    EXPECT_EQ(recorder.ticks, ticks);
}

TEST_F(GtkLoopTest, TheBackEndIsGtkWithADisplayAndHeadlessWhenAskedOrWithoutOne)
{
    char program[] = "program";
    char headless[] = "--headless";
    char* withOption[] = {program, headless, nullptr};
    char* plain[] = {program, nullptr};
    int count = 2;
    char** arguments = withOption;
    EXPECT_EQ(GtkBackend::chooseGuiBackend(count, arguments), GtkBackend::Kind::kHeadless);
    EXPECT_EQ(count, 2); // the option stays for the program
    count = 1;
    arguments = plain;
    EXPECT_EQ(GtkBackend::chooseGuiBackend(count, arguments), GtkBackend::Kind::kGtk);

    struct Case
    {
        const char* display;
        const char* wayland;
        bool available;
    };
    // Either variable is enough, and one that is set but empty counts as no display.
    const Case cases[] = {
        {":5", nullptr, true}, {nullptr, "wayland-0", true}, {"", "", false}, {nullptr, nullptr, false}};
    // Copied into a string because a later setenv or unsetenv may invalidate what getenv returned.
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (const Case& c : cases)
    {
        // A null value removes the variable, which is a different case from setting it to empty
        // text.
        for (auto [name, value] : {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland}})
            value ? setenv(name, value, 1) : unsetenv(name);
        EXPECT_EQ(GtkBackend::isDisplayAvailable(), c.available) << (c.display ? c.display : "none");
    }
    setenv("DISPLAY", saved.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
}

// The about box opened by a delivered message: its nested loop runs inside the main loop's
// delivery, which goes on delivering what is posted meanwhile.
TEST_F(GtkAppTest, PostsAreDeliveredWhileAModalDialogOpenedByAMessageWaitsForItsAnswer)
{
    // Its notify stays inside showAbout until the dialog is answered, so done becomes true only
    // after the nested loop has ended.
    struct Opener final : Uncounted<IObserver>
    {
        TestApplication* app = nullptr;
        bool done = false;
        ~Opener() { GetSignalHandler().cancelMessages(this); }
        void notify(ISubject*, IMessage&) override
        {
            app->showAbout();
            done = true;
        }
    } opener;
    opener.app = app.get();
    Recorder recorder;
    bool delivered = false;
    // Runs while the dialog is open. The dialog is answered whether or not the post arrived, so a
    // missing delivery shows up in the check of delivered below and does not leave the dialog
    // waiting.
    app->whileAboutOpen = [&]
    {
        GetSignalHandler().postMessage(&recorder, new HeapMessage("during"), 0);
        delivered = iterateUntil([&] { return !recorder.heard.empty(); });
        gtk_dialog_response(GTK_DIALOG(AboutBox::getOpenDialog()), GTK_RESPONSE_CLOSE);
    };
    // Posted rather than called, so that showAbout starts within a delivery of the main loop.
    GetSignalHandler().postMessage(&opener, new HeapMessage("open"), 0);
    ASSERT_TRUE(iterateUntil([&] { return opener.done; }));
    EXPECT_TRUE(delivered);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"during"});
    EXPECT_EQ(app->commands, std::vector<std::string>{}); // opened without a command
}
