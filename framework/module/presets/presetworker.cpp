#include "framework/module/presets/presetworker.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/presets/presetmanager.h"
#include "platform/base/observer.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/ithreadpool.h"
#include "platform/zyksystem/zyksystem.h"

#include <atomic>
#include <mutex>

namespace Zyk
{

namespace
{

// Before the root lets the manager go, so that no task runs into a manager that is going.
constexpr int32 kStopPriority = 100000;
constexpr int32 kOneThread = 1;
constexpr int32 kDefaultPriority = -1;

std::mutex poolMutex;
IThreadPool* pool = nullptr; // one reference, the module's

SharedPtr<IThreadPool> getPool()
{
    std::lock_guard<std::mutex> guard(poolMutex);
    if (!pool)
        pool = CreateThreadPool(kOneThread, kOneThread, PresetWorker::kThreadName, kDefaultPriority);
    return SharedPtr<IThreadPool>(pool);
}

// One request; its own silent progress tells the listing only whether it was canceled.
class GetPresetsTask final : public Unknown, public IThreadPoolTask, public IProgressNotify
{
public:
    // The query is copied: the requester may change or drop its own list while the worker
    // reads the copy on its thread.
    GetPresetsTask(IObserver* observer, IAttributes* request) : observer(observer)
    {
        if (request)
        {
            query = makeShared<Attributes>();
            query->copyFrom(*request);
        }
    }

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IThreadPoolTask, iid, object)
        ZYK_QUERY_INTERFACE(IProgressNotify, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // IThreadPoolTask
    std::uintptr_t getId() override { return reinterpret_cast<std::uintptr_t>(observer); }
    void cancel() override
    {
        std::lock_guard<std::mutex> guard(postMutex);
        canceled = true;
    }
    void run() override
    {
        SharedPtr<IUnknownList> list;
        {
            PresetManager::CurrentUse manager;
            if (manager.get())
                list = SharedPtr<IUnknownList>::adopt(
                    manager.get()->getPresets(static_cast<IAttributes*>(query.get()), this));
        }
        if (!list)
            list = SharedPtr<IUnknownList>::adopt(new UnknownList);
        // Posting and canceling exclude each other: once cancelRequests returned, nothing more
        // is posted to the requester, which may then go.
        std::lock_guard<std::mutex> guard(postMutex);
        if (canceled)
            return;
        auto* message = new Message(PresetManager::kGetPresetsCompleted, Variant::heldObject(list.get()));
        message->post(observer, 0);
    }

    // IProgressNotify
    void setTitle(const String&) override {}
    void setProgressText(const String&) override {}
    void updateProgress(double, int32) override {}
    bool isCanceled() override { return canceled; }
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }

private:
    IObserver* observer;
    SharedPtr<Attributes> query;
    std::mutex postMutex;
    std::atomic<bool> canceled{false};
};

const KernelTerminator stopTerminator(PresetWorker::stop, kStopPriority);

} // namespace

tresult PresetWorker::requestPresets(IObserver* observer, IAttributes* query)
{
    auto task = SharedPtr<IThreadPoolTask>::adopt(new GetPresetsTask(observer, query));
    return getPool()->scheduleTask(task.get());
}

void PresetWorker::cancelRequests(IObserver* observer)
{
    getPool()->cancelTasks(reinterpret_cast<std::uintptr_t>(observer), IThreadPool::kCancelWithoutWaiting);
}

void PresetWorker::stop()
{
    IThreadPool* ending = nullptr;
    {
        std::lock_guard<std::mutex> guard(poolMutex);
        std::swap(ending, pool);
    }
    if (!ending)
        return;
    ending->terminate();
    ending->release();
}

} // namespace Zyk
