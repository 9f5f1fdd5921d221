/*
 * Queues segments as pairs of points and strokes them as one path on a flush, so the last lines
 * appear only once the caller flushes.
 */
#include "dspkit/views/linebatch.h"

namespace DSPKit
{

// Room for one segment is the minimum, because addLine stores a pair right after flushing.
LineBatch::LineBatch(int32 capacity, const Zyk::Pen& linePen)
    : pen(linePen), points(size_t(capacity < 2 ? 2 : capacity))
{
}

LineBatch& LineBatch::shared()
{
    // Never destroyed: main thread only, and nothing draws after exit.
    static LineBatch* batch = new LineBatch(16384, Zyk::Pen{Zyk::Color(255, 255, 255), 1.f});
    return *batch;
}

void LineBatch::addLine(Zyk::Graphics& port, PointF from, PointF to)
{
    if (count + 2 > int32(points.size()))
        flush(port);
    points[size_t(count++)] = from;
    points[size_t(count++)] = to;
}

void LineBatch::flush(Zyk::Graphics& port)
{
    // Pen and smoothing are read here, not in addLine, so a change affects lines still pending.
    if (count == 0)
        return;
    const int32 oldMode = port.getMode();
    port.setMode(smoothing ? oldMode | Zyk::Graphics::kAntialias : oldMode & ~Zyk::Graphics::kAntialias);
    for (int32 i = 0; i + 1 < count; i += 2)
    {
        port.moveTo(points[size_t(i)].x, points[size_t(i)].y);
        port.lineTo(points[size_t(i + 1)].x, points[size_t(i + 1)].y);
    }
    port.strokePath(pen);
    port.setMode(oldMode);
    count = 0;
}

} // namespace DSPKit
