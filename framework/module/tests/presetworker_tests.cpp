// The preset worker: lists requested on its thread reach the requester on the main thread, in
// the order they were requested, also when they are empty; canceled requests get nothing, also
// one that was running when it was canceled.
#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetworker.h"
#include "framework/module/tests/presetfoldersupport.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/isyncprimitive.h"
#include "platform/zyksystem/zyksystem.h"

using namespace Zyk;
using namespace PresetTest;

namespace
{

// What a requester heard: the count of each list, and whether every answer came on the main
// thread.
class Requester final : public RefCounted<IObserver>
{
public:
    std::vector<int32> answers;
    bool allOnMainThread = true;

    void notify(ISubject*, IMessage& message) override
    {
        allOnMainThread = allOnMainThread && GetMainLoop().isMainThread();
        if (!isMessage(message, PresetManager::kGetPresetsCompleted))
            return;
        UnknownPtr<IUnknownList> list(message.getArg(0).getObject());
        int32 count = -1;
        if (list)
        {
            count = 0;
            for (auto it = SharedPtr<IUnknownIterator>::adopt(list->createIterator()); !it->done();
                 it->nextUnknown())
                ++count;
        }
        answers.push_back(count);
    }
};

class WorkerTest : public PresetFolderTest
{
protected:
    SharedPtr<PresetManager> manager;

    void SetUp() override
    {
        PresetFolderTest::SetUp();
        GetMainLoop().setMainThread();
        for (const char* name : {"One", "Two", "Three"})
            writePreset(presets / (std::string(name) + ".preset"));
        manager = makeShared<PresetManager>(*store, getRegistry());
        manager->rescan(false);
    }

    void TearDown() override
    {
        PresetWorker::stop();
        manager = {};
        PresetFolderTest::TearDown();
    }

    // Pumps the main loop until the requester has that many answers; fails after a generous
    // number of empty waits rather than hanging.
    static void waitForAnswers(Requester& requester, std::size_t count)
    {
        constexpr int kMaxWaits = 600;
        constexpr int32 kWaitMilliseconds = 100;
        for (int waits = 0; requester.answers.size() < count && waits < kMaxWaits; ++waits)
            GetMainLoop().pump(kWaitMilliseconds);
        ASSERT_EQ(requester.answers.size(), count);
    }
};

} // namespace

TEST_F(WorkerTest, ListsReachTheRequesterOnTheMainThreadInOrderAlsoWhenEmpty)
{
    Requester requester;
    Attributes synth = synthQuery();
    Attributes nobody;
    PresetMetaAttributes(nobody).setText(PresetMetaAttributes::kClassIDKey,
                                         String("{00000000-0000-4000-8000-00000000DEAD}"));
    EXPECT_EQ(manager->requestPresets(&requester, &synth), kResultOk);
    EXPECT_EQ(manager->requestPresets(&requester, &nobody), kResultOk);
    EXPECT_EQ(manager->requestPresets(&requester, nullptr), kResultOk);
    waitForAnswers(requester, 3);
    EXPECT_EQ(requester.answers, (std::vector<int32>{3, 0, 3}));
    EXPECT_TRUE(requester.allOnMainThread);

    // With the store switched off the manager gives no list; the request is answered anyway.
    manager->setStoreEnabled(false);
    manager->requestPresets(&requester, &synth);
    waitForAnswers(requester, 4);
    EXPECT_EQ(requester.answers.back(), 0);
    EXPECT_TRUE(requester.allOnMainThread);

    // Nothing to cancel: nothing happens.
    Requester idle;
    manager->cancelRequests(&idle);
    EXPECT_TRUE(idle.answers.empty());
}

TEST_F(WorkerTest, ACanceledRequestGetsNothingWhetherItWaitedOrRan)
{
    Requester canceled, other;
    Attributes synth = synthQuery();
    {
        // While the registry is written, a listing waits for it: the first request is running
        // (or about to), the second waits behind it.
        UnknownPtr<ILockProvider> provider(static_cast<IPresetFileRegistry*>(registry.get()));
        ASSERT_TRUE(provider);
        AdvancedLockGuard writing(provider->getLock(), IAdvancedLock::kExclusive);
        manager->requestPresets(&canceled, &synth);
        manager->requestPresets(&canceled, nullptr);
        manager->requestPresets(&other, &synth);
        manager->cancelRequests(&canceled);
    }
    // The worker runs in order: once the later request is answered, the canceled ones are done.
    waitForAnswers(other, 1);
    GetMainLoop().pump(0);
    EXPECT_EQ(other.answers, std::vector<int32>{3});
    EXPECT_TRUE(canceled.answers.empty());

    // The requester may go once it canceled; a later request of its own is answered again.
    manager->requestPresets(&canceled, &synth);
    waitForAnswers(canceled, 1);
    EXPECT_EQ(canceled.answers, std::vector<int32>{3});
}
