/*
 * Runs scheduled tasks on a fixed set of threads that share one queue, one lock and one condition
 * variable. A scheduled task waits in the queue until a thread moves it to the running list, where
 * cancellation can still reach it, and runs it unlocked. Termination sets a flag that refuses new
 * tasks and sends the threads home, then joins them.
 */
#include "platform/zyksystem/threadpool.h"

#include "platform/zyksystem/threadname.h"

#include <algorithm>

namespace Zyk
{

ThreadPool::ThreadPool(int32 threadCount, const char* poolName) : name(threadNameOf(poolName))
{
    // Started in the body, when every member the threads use is already constructed.
    for (int32 i = 0; i < std::max(threadCount, int32(1)); ++i)
        threads.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    terminate();
}

tresult ThreadPool::scheduleTask(IThreadPoolTask* task)
{
    if (!task)
        return kResultFailed;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (ending)
            return kResultFailed;
        waiting.emplace_back(task);
    }
    wakeUp.notify_one();
    return kResultOk;
}

void ThreadPool::cancelTasks(std::uintptr_t id, int32)
{
    std::vector<SharedPtr<IThreadPoolTask>> canceled;
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (auto it = waiting.begin(); it != waiting.end();)
            if ((*it)->getId() == id)
            {
                canceled.push_back(*it);
                it = waiting.erase(it);
            }
            else
                ++it;
        // These are told under the lock, so cancel() of a running task must not call back into the
        // pool: the mutex is not recursive.
        for (const SharedPtr<IThreadPoolTask>& task : running)
            if (task->getId() == id)
                task->cancel();
    }
    // Outside the lock: a task may do what it likes when it is told, and its last reference may go.
    for (const SharedPtr<IThreadPoolTask>& task : canceled)
        task->cancel();
}

// Waiting tasks are dropped without run() or cancel(); running ones are waited for. No pool thread
// may call this, as it would join itself.
void ThreadPool::terminate()
{
    std::deque<SharedPtr<IThreadPoolTask>> dropped;
    {
        std::lock_guard<std::mutex> guard(mutex);
        ending = true;
        dropped.swap(waiting);
    }
    wakeUp.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
    // The destructor's later call then finds nothing to join.
    threads.clear();
}

void ThreadPool::work()
{
    nameCurrentThread(name);
    std::unique_lock<std::mutex> guard(mutex);
    for (;;)
    {
        wakeUp.wait(guard, [this] { return ending || !waiting.empty(); });
        // Tested before the queue is touched, so no task starts once ending is set.
        if (ending)
            return;
        SharedPtr<IThreadPoolTask> task = waiting.front();
        waiting.pop_front();
        running.push_back(task);
        guard.unlock();
        task->run();
        guard.lock();
        // Erases one entry only, since a task scheduled twice may be running twice.
        running.erase(std::find(running.begin(), running.end(), task));
        guard.unlock();
        task = {}; // the last reference may go, outside the lock
        guard.lock();
    }
}

IThreadPool* CreateThreadPool(int32 minThreads, int32 maxThreads, const char* name, int32)
{
    return new ThreadPool(std::max(minThreads, maxThreads), name);
}

} // namespace Zyk
