// Signals delivered per second: immediate signals on the caller's thread, and deferred signals,
// posts and change notices through the main loop (queue, pump, delivery, release).
#include "framework/core/messaging/message.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

using namespace Zyk;

namespace
{

class Counter : public Object
{
public:
    int64 heard = 0;
    void notify(ISubject*, IMessage&) override { ++heard; }
};

// A subject with one observer per argument.
struct Scene
{
    SharedPtr<Object> subject = SharedPtr<Object>::adopt(new Object);
    std::vector<SharedPtr<Counter>> observers;

    explicit Scene(int64 count)
    {
        GetMainLoop().setMainThread();
        for (int64 i = 0; i < count; ++i)
        {
            observers.push_back(SharedPtr<Counter>::adopt(new Counter));
            subject->addObserver(observers.back().get());
        }
    }
};

constexpr int32 kBatch = 256;

void ImmediateSignal(benchmark::State& state)
{
    Scene scene(state.range(0));
    Message message("changed");
    for (auto _ : state)
        scene.subject->signal(message);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ImmediateSignal)->Arg(1)->Arg(8);

// Queued in batches, as a burst of parameter changes arrives, then pumped.
void DeferredSignal(benchmark::State& state)
{
    Scene scene(state.range(0));
    for (auto _ : state)
    {
        for (int32 i = 0; i < kBatch; ++i)
            scene.subject->deferSignal(new Message("changed"));
        GetMainLoop().pump(0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch * state.range(0));
}
BENCHMARK(DeferredSignal)->Arg(1)->Arg(8);

void PostedMessage(benchmark::State& state)
{
    Scene scene(1);
    Counter* target = scene.observers[0].get();
    for (auto _ : state)
    {
        for (int32 i = 0; i < kBatch; ++i)
            (new Message("tick"))->post(target);
        GetMainLoop().pump(0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(PostedMessage);

// Many subjects each changing several times per pump: one delivery per subject.
void CoalescedChanges(benchmark::State& state)
{
    std::vector<Scene> scenes;
    for (int32 i = 0; i < kBatch; ++i)
        scenes.emplace_back(1);
    for (auto _ : state)
    {
        for (int32 repeat = 0; repeat < 4; ++repeat)
            for (Scene& scene : scenes)
                scene.subject->signalChanged();
        GetMainLoop().pump(0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CoalescedChanges);

// Another thread posts; the main thread waits on the loop and delivers.
void CrossThreadPost(benchmark::State& state)
{
    Scene scene(1);
    Counter* target = scene.observers[0].get();
    for (auto _ : state)
    {
        std::thread poster(
            [&]
            {
                for (int32 i = 0; i < kBatch; ++i)
                    (new Message("tick"))->post(target);
            });
        int64 goal = target->heard + kBatch;
        while (target->heard < goal)
            GetMainLoop().pump(100);
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CrossThreadPost);

} // namespace

BENCHMARK_MAIN();
