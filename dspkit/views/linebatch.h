// LineBatch: collects straight line segments and draws them with one stroke, so that a grid of
// hundreds of lines costs one drawing call per colour. The graph grids share one batch
// (shared()); other painters make their own. Main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

#include <vector>

namespace DSPKit
{

using Zyk::int32;

class LineBatch
{
public:
    struct PointF
    {
        float x = 0;
        float y = 0;
    };

    // capacity in points (two per segment).
    LineBatch(int32 capacity, const Zyk::Pen& pen);

    // The batch the graph grids share: 16384 points, a pen of width 1.
    static LineBatch& shared();

    Zyk::Pen& getPen() { return pen; }
    // Smoothing off (the default) draws lines without antialiasing, so grid lines stay crisp.
    void setSmoothing(bool state) { smoothing = state; }
    bool getSmoothing() const { return smoothing; }
    int32 countPoints() const { return count; }

    // Draws what is pending first when the two points no longer fit.
    void addLine(Zyk::Graphics& port, PointF from, PointF to);
    void flush(Zyk::Graphics& port);

private:
    Zyk::Pen pen;
    std::vector<PointF> points;
    int32 count = 0;
    bool smoothing = false;
};

} // namespace DSPKit
