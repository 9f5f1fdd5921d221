// CDataSetResponse: one published frame of the transfer-function module. Written once by the
// module's thread, then shared read-only (by reference count) with the snapshot builder.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace sonalyxtransferfunction
{

using Zyk::int32;
using Zyk::uint8;

struct CDataSetResponse
{
    // Sizes every array for count points, zeroed; the averaged arrays only when averaged.
    // Validity flags start with every point valid.
    void allocate(int32 count, bool averaged);
    bool isAveraged() const { return averaged; }

    int32 count = 0; // entry 0 is never filled
    bool averaged = false;
    std::vector<float> frequency;
    std::vector<double> magnitude; // dB
    std::vector<double> magnitudeAveraged;
    std::vector<double> reH;
    std::vector<double> imH;
    std::vector<double> reHAveraged;
    std::vector<double> imHAveraged;
    std::vector<double> coherence;
    std::vector<uint8> valid; // 1 = valid
    std::vector<uint8> validAveraged;
};

} // namespace sonalyxtransferfunction
