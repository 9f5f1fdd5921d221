// History buffers of the measurement modules: circular buffers of samples where appending to a
// full buffer overwrites the oldest. Guarded by their owner's input lock.
#pragma once

#include "platform/base/types.h"

#include <boost/circular_buffer.hpp>

namespace sonalyxtransferfunction
{

using Zyk::int32;
using History = boost::circular_buffer<double>;

// Changes the capacity; when the buffer shrinks, the newest samples are the ones kept.
void setCapacityKeepNewest(History& history, size_t capacity);

// Copies the n samples that end skipNewest samples before the newest one. False when the
// history holds fewer than n + skipNewest samples.
bool copyNewest(const History& history, double* destination, int32 n, int32 skipNewest = 0);

} // namespace sonalyxtransferfunction
