/*
 * Scrolls by moving the child views themselves: offset holds how far they have been shifted, and
 * scrollTo is where both change together. measure adds offset back to the children's rectangles to
 * find their unscrolled reach and decides which bars show; barOf turns that layout into track and
 * thumb rectangles. Drawing, hit testing and dragging each measure afresh, so no stored layout can
 * go stale. Track presses and thumb drags convert track pixels into content pixels and end in
 * scrollTo, which clamps the result.
 */
#include "platform/zykgui/views/scrollview.h"

#include "platform/base/iparameter.h"
#include "platform/zykgui/views/controllook.h"

#include <algorithm>

namespace Zyk
{

namespace
{

int32 along(Point point, int32 axis)
{
    return axis == 0 ? point.x : point.y;
}

int32 along(const Rect& rect, int32 axis)
{
    return axis == 0 ? rect.left : rect.top;
}

} // namespace

bool ScrollView::onWheel(const WheelEvent& event)
{
    const Layout layout = measure();
    // A positive delta moves towards the start: delta 1 at the default step takes 20 pixels off
    // the offset. The cast drops fractions, so a turn worth less than one pixel scrolls nothing.
    const int32 step = int32(event.delta * styleMetric("scrollstep", 20.f));
    const Point before = offset;
    if (layout.vertical)
        scrollTo({offset.x, offset.y - step});
    else if (layout.horizontal)
        scrollTo({offset.x - step, offset.y});
    // False when scrollTo clamped the offset back to where it was, as at either end of the range.
    return !(offset == before);
}

bool ScrollView::onMouseDown(const MouseEvent& event)
{
    const Layout layout = measure();
    for (int32 axis = 0; axis < 2; ++axis)
    {
        const Bar bar = barOf(layout, axis);
        if (!bar.shown || !rectContains(bar.track, event.where))
            continue;
        dragAxis = axis;
        dragStart = event.where;
        dragOffset = offset;
        // A press beside the thumb first centres the thumb there.
        if (!rectContains(bar.thumb, event.where))
            moveThumb(layout, axis, along(event.where, axis) - along(bar.track, axis) - bar.thumbLength / 2);
        // Read again because moveThumb may have scrolled; the drag must count from the offset that
        // belongs to dragStart.
        dragOffset = offset;
        return true;
    }
    return false;
}

bool ScrollView::onMouseMove(const MouseEvent& event)
{
    if (dragAxis < 0)
        return false;
    const Layout layout = measure();
    const Bar bar = barOf(layout, dragAxis);
    const int32 travel = bar.trackLength - bar.thumbLength;
    const int32 range = along(layout.extent, dragAxis) - along(layout.view, dragAxis);
    if (travel <= 0 || range <= 0)
        return true;
    // Distance is taken from the press, not from the last event, so rounding does not build up.
    // With a view of 200 and an extent of 800 the thumb is 50 long, travel is 150 and range 600:
    // moving 15 pixels scrolls 60.
    const int32 moved = along(event.where, dragAxis) - along(dragStart, dragAxis);
    Point next = dragOffset;
    (dragAxis == 0 ? next.x : next.y) = along(dragOffset, dragAxis) + int32(int64(moved) * range / travel);
    scrollTo(next);
    return true;
}

bool ScrollView::onMouseUp(const MouseEvent&)
{
    const bool wasDragging = dragAxis >= 0;
    dragAxis = -1;
    return wasDragging;
}

// Children may reach under the bars, so this tests the same tracks as onMouseDown.
bool ScrollView::coversChildrenAt(Point where) const
{
    const Layout layout = measure();
    return barOf(layout, 0).shown && rectContains(barOf(layout, 0).track, where)
               ? true
               : barOf(layout, 1).shown && rectContains(barOf(layout, 1).track, where);
}

void ScrollView::drawOver(Graphics& graphics)
{
    const Layout layout = measure();
    for (int32 axis = 0; axis < 2; ++axis)
    {
        const Bar bar = barOf(layout, axis);
        if (!bar.shown)
            continue;
        graphics.fillRect(bar.track,
                          SolidBrush{styleColor("scrollbarcolor", ControlLook::kDefaultScrollTrack)});
        graphics.fillRect(bar.thumb, SolidBrush{styleColor("thumbcolor", ControlLook::kDefaultThumb)});
    }
}

ScrollView::Layout ScrollView::measure() const
{
    Layout layout;
    for (int32 i = 0; i < countChildren(); ++i)
    {
        // Child rectangles are already shifted: a right edge at 740 with an offset of 60 means a
        // reach of 800.
        const Rect& r = getChild(i)->getRect();
        layout.extent.x = std::max(layout.extent.x, r.right + offset.x);
        layout.extent.y = std::max(layout.extent.y, r.bottom + offset.y);
    }
    layout.barSize = std::max(1, int32(styleMetric("scrollbarsize", 10.f)));
    const int32 width = getWidth(), height = getHeight();
    layout.horizontal = layout.extent.x > width;
    layout.vertical = layout.extent.y > height;
    // One bar takes room that may make the other direction overflow too.
    if (layout.horizontal && !layout.vertical)
        layout.vertical = layout.extent.y > height - layout.barSize;
    // In a 100 by 100 view with 10 pixel bars, a child 95 wide and 150 high needs the vertical
    // bar; that leaves 90 columns, so the horizontal bar shows too.
    if (layout.vertical && !layout.horizontal)
        layout.horizontal = layout.extent.x > width - layout.barSize;
    layout.view = {std::max(0, width - (layout.vertical ? layout.barSize : 0)),
                   std::max(0, height - (layout.horizontal ? layout.barSize : 0))};
    return layout;
}

ScrollView::Bar ScrollView::barOf(const Layout& layout, int32 axis) const
{
    Bar bar;
    bar.shown = axis == 0 ? layout.horizontal : layout.vertical;
    if (!bar.shown)
        return bar;
    const int32 viewLength = along(layout.view, axis);
    // Kept at 1 or more because it is a divisor below; a view smaller than a bar can show one with
    // an extent of 0.
    const int32 extent = std::max(along(layout.extent, axis), 1);
    bar.trackLength = viewLength;
    // The inner min keeps the lower bound from passing the upper one, which std::clamp requires: a
    // track of 12 with 10 pixel bars gives a thumb of 12, not 20.
    bar.thumbLength = std::clamp(int32(int64(viewLength) * viewLength / extent),
                                 std::min(layout.barSize * 2, viewLength), viewLength);
    const int32 range = extent - viewLength;
    const int32 thumbAt =
        range > 0 ? int32(int64(along(offset, axis)) * (viewLength - bar.thumbLength) / range) : 0;
    if (axis == 0)
    {
        bar.track = {0, layout.view.y, viewLength, layout.view.y + layout.barSize};
        bar.thumb = {thumbAt, bar.track.top, thumbAt + bar.thumbLength, bar.track.bottom};
    }
    else
    {
        bar.track = {layout.view.x, 0, layout.view.x + layout.barSize, viewLength};
        bar.thumb = {bar.track.left, thumbAt, bar.track.right, thumbAt + bar.thumbLength};
    }
    return bar;
}

// The inverse of thumbAt in barOf. With travel 150 and range 600, position 95 scrolls to 380; a
// position before the track or past its end is clamped to 0 or 150.
void ScrollView::moveThumb(const Layout& layout, int32 axis, int32 position)
{
    const Bar bar = barOf(layout, axis);
    const int32 travel = bar.trackLength - bar.thumbLength;
    const int32 range = along(layout.extent, axis) - along(layout.view, axis);
    if (travel <= 0 || range <= 0)
        return;
    Point next = offset;
    (axis == 0 ? next.x : next.y) = int32(int64(std::clamp(position, 0, travel)) * range / travel);
    scrollTo(next);
}

void ScrollView::scrollTo(Point wanted)
{
    const Layout layout = measure();
    // sizeChanged passes the current offset to have it clamped again: with an extent of 800, a
    // view growing from 200 to 500 pulls an offset of 600 back to 300.
    const Point next{std::clamp(wanted.x, 0, std::max(0, layout.extent.x - layout.view.x)),
                     std::clamp(wanted.y, 0, std::max(0, layout.extent.y - layout.view.y))};
    if (next == offset)
        return;
    const Point shift{offset.x - next.x, offset.y - next.y};
    // offset and the children must move by the same amount, or the next measure would compute a
    // wrong extent.
    offset = next;
    for (int32 i = 0; i < countChildren(); ++i)
        getChild(i)->setRect(rectOffset(getChild(i)->getRect(), shift.x, shift.y));
    invalidate();
}
} // namespace Zyk
