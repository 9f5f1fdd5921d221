// The single-precision FFTW plans of the kit: made once per size with FFTW_ESTIMATE and kept for
// the life of the module (executing a plan is thread-safe). FFTW's planner keeps global state
// and is not thread-safe; every module carries its own copy of this cache, so a lock of ours
// would not keep two modules apart. The cache therefore turns on FFTW's own planner lock
// (fftwf_make_planner_thread_safe, one per process in the shared FFTW library) before its first
// plan, and guards its own map with a lock of its own. The measurement engine plans double
// precision, a separate FFTW library with a planner of its own, under its own lock.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

// The forward real-to-complex plan of size n (a power of two), made on first use with
// FFTW_ESTIMATE on FFTW-aligned arrays; null when FFTW cannot make it.
void* forwardRealPlan(Zyk::int32 n);

// Destroys this module's plans and their cache, for a plug-in that unloads (its kernel's
// shut-down): their memory would otherwise outlive the module that could free it. No transform
// of the module may run afterwards; a later request plans afresh.
void releaseForwardPlans();

} // namespace DSPKit
