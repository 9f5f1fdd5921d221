// DynamicsTransferCurve: the input/output curve of a dynamics processor in normalised
// coordinates (0 at the bottom-left, 1 at the top-right of the curve area): unity up to the
// threshold and 1/ratio above it for a compressor, 1/ratio below it for an expander, with a
// quadratic knee of the knee's half-width around the threshold. The dynamics view draws it.
#pragma once

#include "platform/base/types.h"

namespace DSPKit
{

using Zyk::int32;

struct IDynamicsEditor;

struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// What the curve reads of a dynamics processor.
struct DynamicsValues
{
    float rangeMin = -144.0f; // the threshold parameter's range, dB
    float rangeMax = 0.0f;
    float threshold = -144.0f; // dB
    float ratio = 1.0f;        // the high ratio for a compressor, the low ratio otherwise
    float knee = 0.0f;         // dB
    float gain = 0.0f;         // dB
    int32 type = 0;            // 0 compressor, 1 expander, 2-4 the other kinds
};

class DynamicsTransferCurve
{
public:
    // A threshold range of zero width leaves the curve flat at its defaults (false).
    bool compute(const DynamicsValues& values);
    // The same from an editor's values: the mid-high threshold, the high ratio for a compressor
    // (the low ratio otherwise), knee and gain. rangeMin and rangeMax are what the view had; the
    // editor leaves them as they are when it has no threshold.
    bool compute(IDynamicsEditor& editor, float rangeMin, float rangeMax);

    // Output y for an input x between the start and end points (the knee between K1 and K2).
    float outputAt(float x) const;

    CurvePoint start, knee1, threshold, knee2, end;
    float rho = 1.0f; // slope of the ratio line
    float levelScale = 0.0f;

private:
    float uT = 1.0f;
    float g = 0.0f;
    float f = 0.0f;
    float kA = 0.0f;
    float kB = 0.0f;
    float t = 0.0f;
};

} // namespace DSPKit
