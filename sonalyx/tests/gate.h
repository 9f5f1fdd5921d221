// A gate that a worker thread stops at until the test opens it: the test knows the worker is
// inside the work that the gate stands in, for as long as it wants.
#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace sonalyxtest
{

class Gate
{
public:
    ~Gate() { open(); }

    // Worker: says it arrived, then waits until the gate opens.
    void pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived = true;
        changed.notify_all();
        changed.wait(guard, [this] { return opened; });
    }
    // Test: true once a worker arrived; the bound only guards against a hang.
    bool waitForArrival()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [this] { return arrived; });
    }
    void open()
    {
        std::lock_guard<std::mutex> guard(lock);
        opened = true;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool arrived = false;
    bool opened = false;
};

// Whether a call on another thread returned while the gate held the worker; the bound only
// guards against a hang (a call that waits for the worker never returns before the gate opens).
template <class Future>
bool returnsWhileHeld(Future& call)
{
    return call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

} // namespace sonalyxtest
