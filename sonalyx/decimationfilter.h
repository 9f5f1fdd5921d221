// The decimation filters of the multi-time-window analysis and the decimating FIR that runs
// them. Constant tables and a stateless function; any thread.
#pragma once

#include "platform/base/types.h"

namespace sonalyxtransferfunction
{

using Zyk::int32;

// Taps of the low-pass for decimation by factor 2, 3 or 4; 0 and null for any other factor.
int32 decimationFilterLength(int32 factor);
const double* decimationFilter(int32 factor);

// Filters n samples (starting from zero history) and keeps every factor-th output, beginning
// with the first. Writes n / factor samples and returns their count, or -1 without a filter.
int32 decimate(const double* input, int32 n, int32 factor, double* output);

} // namespace sonalyxtransferfunction
