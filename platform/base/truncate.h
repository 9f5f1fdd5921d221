// Truncation of a double to a fixed-width integer, defined for every input: a value beyond the
// integer's range gives the nearer end, NaN gives 0. A plain cast is undefined there, and
// numbers from files, peers and users reach these conversions unchecked.
#pragma once

#include "platform/base/types.h"

#include <cmath>
#include <limits>

namespace Zyk
{

namespace TruncateDetail
{

template <class Int>
Int truncateTo(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are powers of two, so they are exact as doubles.
    constexpr double kLimit = -double(std::numeric_limits<Int>::min());
    if (value >= kLimit)
        return std::numeric_limits<Int>::max();
    if (value <= -kLimit)
        return std::numeric_limits<Int>::min();
    return Int(value);
}

} // namespace TruncateDetail

// Toward zero.
inline int32 truncateToInt32(double value)
{
    return TruncateDetail::truncateTo<int32>(value);
}

inline int64 truncateToInt64(double value)
{
    return TruncateDetail::truncateTo<int64>(value);
}

// Rounded half away from zero.
inline int32 roundToInt32(double value)
{
    return truncateToInt32(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace Zyk
