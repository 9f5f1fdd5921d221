// The plug-in's millisecond clock: a steady clock, so that deadlines measured with it survive
// changes of the wall-clock time. Any thread may call it.
#pragma once

#include <chrono>
#include <cstdint>

namespace Core::Portable
{

inline int64_t getSystemMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Core::Portable
