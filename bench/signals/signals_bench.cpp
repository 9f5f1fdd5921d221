// Signals delivered per second: immediate signals on the caller's thread, and deferred signals,
// posts and change notices through the main loop (queue, pump, delivery, release). A signal to
// 512 observers runs beside its peer, the bare loop of virtual calls to the same observers,
// interleaved in repetitions.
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
constexpr int64 kManyObservers = 512;

void SignalManyObserversOurs(benchmark::State& state)
{
    Scene scene(kManyObservers);
    Message message("changed");
    for (auto _ : state)
        scene.subject->signal(message);
    state.SetItemsProcessed(state.iterations() * kManyObservers);
}
BENCHMARK(SignalManyObserversOurs)->Name("SignalManyObservers/ours");

// The same observers told through their interface in a plain loop: no list, no lock.
void SignalManyObserversPeer(benchmark::State& state)
{
    Scene scene(kManyObservers);
    Message message("changed");
    std::vector<IObserver*> observers;
    for (auto& observer : scene.observers)
        observers.push_back(observer.get());
    ISubject* subject = scene.subject.get();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(observers.data());
        for (IObserver* observer : observers)
            observer->notify(subject, message);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kManyObservers);
}
BENCHMARK(SignalManyObserversPeer)->Name("SignalManyObservers/peer");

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

// Interleaved repetitions unless the command line says otherwise (a later flag wins).
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=9";
    args.insert(args.begin() + 1, {interleave, repetitions});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
