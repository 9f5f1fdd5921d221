#include "platform/zykgui/gtk/gtkloop.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"

#include <thread>

using namespace GtkTest;

namespace
{

struct ThreadRecorder final : Uncounted<IObserver>
{
    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;

    ~ThreadRecorder() { GetSignalHandler().cancelMessages(this); }
    void notify(ISubject*, IMessage& message) override
    {
        heard.emplace_back(message.getID().str());
        threads.push_back(std::this_thread::get_id());
    }
};

class GtkLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GtkLoop::isAttached());
        flushEvents();
    }
};

TEST_F(GtkLoopTest, PostFromAnotherThreadMakesGLibPendingAndOneIterationDeliversItOnTheMainThread)
{
    ThreadRecorder recorder;
    std::thread poster([&] { GetSignalHandler().postMessage(&recorder, new HeapMessage("from afar"), 0); });
    poster.join();

    EXPECT_TRUE(g_main_context_pending(nullptr));
    g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(recorder.heard, std::vector<std::string>{"from afar"});
    EXPECT_EQ(recorder.threads.front(), std::this_thread::get_id());
}

} // namespace
