#include "dspkit/views/handledraghandler.h"

#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(HandleDragHandler, UserControl::MouseHandler)

namespace
{

// The pointer's travel is scaled by this while the fine modifier is held.
constexpr float kFineFactor = 0.05f;

} // namespace

Point HandleDragHandler::grabOffset(const VisualStyle* style, Point hitOffset)
{
    const int32 useOffset = style ? int32(style->getMetric("useOffset", 1.f)) : 1;
    if (useOffset == 0)
        return {};
    if (useOffset == 2)
    {
        const int32 fixed = style ? int32(style->getMetric("fixedOffset", 10.f)) : 10;
        return {fixed, fixed};
    }
    return hitOffset;
}

HandleDragHandler::HandleDragHandler(UserControl* display, Point offset)
    : MouseHandler(display), offsetX(float(offset.x)), offsetY(float(offset.y))
{
}

void HandleDragHandler::onBegin()
{
    if (!canEdit())
        return;
    fine = (firstEvent.keys & Zyk::kFineAdjustModifier) != 0;
    anchor = firstEvent.where;
    lastX = float(anchor.x) - offsetX;
    lastY = float(anchor.y) - offsetY;
    beginDrag();
}

bool HandleDragHandler::onMove(int32)
{
    if (!canEdit())
        return false;
    const Point pointer = currentEvent.where;
    const bool fineNow = (currentEvent.keys & Zyk::kFineAdjustModifier) != 0;
    if (fineNow != fine)
    {
        // Re-anchored, so that switching the modifier never makes the handle jump: leaving the
        // fine mode also takes the handle's present distance to the pointer as the offset.
        anchor = pointer;
        fine = fineNow;
        if (!fine)
        {
            offsetX = float(pointer.x) - lastX;
            offsetY = float(pointer.y) - lastY;
        }
    }
    float x = 0.f;
    float y = 0.f;
    if (fine)
    {
        x = float(pointer.x - anchor.x) * kFineFactor + float(anchor.x) - offsetX;
        y = float(pointer.y - anchor.y) * kFineFactor + float(anchor.y) - offsetY;
    }
    else
    {
        if (pointer == anchor)
            return true;
        x = float(pointer.x) - offsetX;
        y = float(pointer.y) - offsetY;
    }
    lastX = x;
    lastY = y;
    dragTo(x, y);
    return true;
}

void HandleDragHandler::onRelease(bool)
{
    if (canEdit())
        endDrag();
}

} // namespace DSPKit
