#include "dspkit/fftwplanner.h"

#include <fftw3.h>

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

// Never destroyed: a plan may be executed by an analyser that outlives static destruction order.
PlanCache& planCache()
{
    static PlanCache* cache = new PlanCache;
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

} // namespace DSPKit
