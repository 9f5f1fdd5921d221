#include "dspkit/fftwplanner.h"

#include <fftw3.h>

#include <atomic>
#include <map>
#include <mutex>

namespace DSPKit
{

namespace
{

struct PlanCache
{
    PlanCache() { fftwf_make_planner_thread_safe(); }

    std::mutex lock;
    std::map<Zyk::int32, fftwf_plan> plans;
};

// Not destroyed with the statics: a plan may be executed by an analyser that outlives static
// destruction order. Only a plug-in's shut-down gives it back (releaseForwardPlans).
std::atomic<PlanCache*> theCache{nullptr};
std::mutex cacheCreation;

PlanCache& planCache()
{
    if (PlanCache* cache = theCache.load(std::memory_order_acquire))
        return *cache;
    const std::lock_guard<std::mutex> guard(cacheCreation);
    PlanCache* cache = theCache.load(std::memory_order_relaxed);
    if (!cache)
    {
        cache = new PlanCache;
        theCache.store(cache, std::memory_order_release);
    }
    return *cache;
}

} // namespace

void* forwardRealPlan(Zyk::int32 n)
{
    PlanCache& cache = planCache();
    const std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.plans.find(n);
    if (found != cache.plans.end())
        return found->second;
    float* in = fftwf_alloc_real(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    fftwf_plan plan = nullptr;
    if (in && out)
        plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    if (plan)
        cache.plans.emplace(n, plan);
    return plan;
}

void releaseForwardPlans()
{
    const std::lock_guard<std::mutex> guard(cacheCreation);
    // A module that never planned has nothing to give back.
    PlanCache* cache = theCache.exchange(nullptr, std::memory_order_acq_rel);
    if (!cache)
        return;
    {
        const std::lock_guard<std::mutex> planning(cache->lock);
        for (auto& [size, plan] : cache->plans)
            fftwf_destroy_plan(plan);
    }
    delete cache;
}

} // namespace DSPKit
