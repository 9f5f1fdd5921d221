// Native threads on std::thread. The entry's return is signalled through a condition variable,
// so a join can wait with a time-out; std::thread itself only joins without one.
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/inativethread.h"
#include "platform/zyksystem/threadname.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Zyk
{

namespace
{

class NativeThread final : public RefCounted<INativeThread>
{
public:
    NativeThread(EntryFunction entry, const char* name, void* argument)
        : entry(entry), name(threadNameOf(name)), argument(argument)
    {
    }

    ~NativeThread() override
    {
        // The entry may still use its argument: the last reference waits for it.
        join(-1);
    }

    tresult start() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable() || started)
            return kResultFailed;
        try
        {
            running = true;
            thread = std::thread([this] { run(); });
        }
        catch (const std::system_error&)
        {
            running = false;
            return kResultFailed;
        }
        started = true;
        return kResultOk;
    }

    bool join(int32 timeoutMilliseconds) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            auto done = [this] { return !running; };
            if (timeoutMilliseconds < 0)
                finished.wait(lock, done);
            else if (!finished.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), done))
                return false;
        }
        if (thread.joinable())
            thread.join();
        return true;
    }

    bool isRunning() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return running;
    }

    void detach() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running || self)
            return;
        // The end of run still uses this object: the thread holds it until then.
        self = SharedPtr<INativeThread>(this);
        thread.detach();
    }

private:
    void run()
    {
        nameCurrentThread(name);
        entry(argument);
        SharedPtr<INativeThread> last; // a detached thread's hold, let go outside the lock
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        finished.notify_all();
        last = std::move(self);
    }

    EntryFunction entry;
    std::string name;
    void* argument;
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::thread thread;
    bool running = false;
    bool started = false;
    SharedPtr<INativeThread> self; // while a detached thread runs
};

} // namespace

INativeThread* CreateNativeThread(int32 (*entry)(void* argument), const char* name, void* argument)
{
    return entry ? new NativeThread(entry, name, argument) : nullptr;
}

} // namespace Zyk
