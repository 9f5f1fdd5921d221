/*
 * Gives the arrays of one frame the same length, so that one index addresses the same point in
 * each. The averaged arrays are assigned only on request; check isAveraged() before indexing them.
 */
#include "sonalyx/datasetresponse.h"

#include <cstddef>

namespace sonalyxtransferfunction
{

void CDataSetResponse::allocate(int32 n, bool withAverages)
{
    count = n;
    averaged = withAverages;
    const std::size_t size = static_cast<std::size_t>(n);
    frequency.assign(size, 0.0f);
    magnitude.assign(size, 0.0);
    reH.assign(size, 0.0);
    imH.assign(size, 0.0);
    coherence.assign(size, 0.0);
    valid.assign(size, 1);
    if (withAverages)
    {
        magnitudeAveraged.assign(size, 0.0);
        reHAveraged.assign(size, 0.0);
        imHAveraged.assign(size, 0.0);
        validAveraged.assign(size, 1);
    }
}

} // namespace sonalyxtransferfunction
