// The system library's IThreadPool: std::threads named after the pool, one queue of tasks in
// scheduling order under one mutex. Internal; made by CreateThreadPool.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ithreadpool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zyk
{

class ThreadPool final : public RefCounted<IThreadPool>
{
public:
    // At least one thread; the name is cut to what the system keeps (15 bytes).
    ThreadPool(int32 threadCount, const char* name);

    tresult scheduleTask(IThreadPoolTask* task) override;
    void cancelTasks(std::uintptr_t id, int32 mode) override;
    void terminate() override;

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::deque<SharedPtr<IThreadPoolTask>> waiting;
    std::vector<SharedPtr<IThreadPoolTask>> running;
    std::vector<std::thread> threads;
    std::string name;
    bool ending = false;

    ~ThreadPool();
    void work();
};

} // namespace Zyk
