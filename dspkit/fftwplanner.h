// The process's single-precision FFTW planner. FFTW's planner keeps global state and is not
// thread-safe, so every single-precision plan is made under one lock here, once per size, and
// kept for the life of the process (the plans are small; executing one is thread-safe).
// The measurement engine plans double precision, which is a separate FFTW library with a
// planner of its own; its lock guards that one.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

// The forward real-to-complex plan of size n (a power of two), made on first use with
// FFTW_ESTIMATE on FFTW-aligned arrays; null when FFTW cannot make it.
void* forwardRealPlan(Zyk::int32 n);

} // namespace DSPKit
