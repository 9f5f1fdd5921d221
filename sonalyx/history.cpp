#include "sonalyx/history.h"

#include <algorithm>

namespace sonalyxtransferfunction
{

void setCapacityKeepNewest(History& history, size_t capacity)
{
    // rset_capacity drops from the front, where the oldest samples are.
    history.rset_capacity(capacity);
}

bool copyNewest(const History& history, double* destination, int32 n, int32 skipNewest)
{
    if (!destination || n < 0 || skipNewest < 0 || size_t(n) + size_t(skipNewest) > history.size())
        return false;
    // The two contiguous pieces of the ring are copied as blocks: stepping the ring's iterator
    // tests for the wrap at every sample.
    const size_t first = history.size() - size_t(skipNewest) - size_t(n);
    const auto one = history.array_one();
    const auto two = history.array_two();
    size_t copied = 0;
    if (first < one.second)
    {
        copied = std::min(size_t(n), one.second - first);
        std::copy_n(one.first + first, copied, destination);
    }
    if (copied < size_t(n))
    {
        const size_t from = first + copied - one.second;
        std::copy_n(two.first + from, size_t(n) - copied, destination + copied);
    }
    return true;
}

} // namespace sonalyxtransferfunction
