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
    const auto end = history.end() - skipNewest;
    std::copy(end - n, end, destination);
    return true;
}

} // namespace sonalyxtransferfunction
