// HandleDragHandler: the drag of one handle of a curve display (an EQ band's point, a dynamics
// threshold or end point). It keeps the pointer's grab offset, so the handle does not jump to
// the pointer, and slows the handle to a twentieth of the pointer's travel while the fine
// modifier is held, re-anchoring when the modifier changes so that neither switch makes the
// handle jump. What a position means is the subclass's: it is told where the handle goes.
//
// Made by the display's createMouseHandler; the gesture's host view holds the display, which
// therefore outlives the handler. Main thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"

namespace Zyk
{
class VisualStyle;
}

namespace DSPKit
{

using Zyk::int32;

class HandleDragHandler : public Zyk::UserControl::MouseHandler
{
    ZYK_DECLARE_CLASS(HandleDragHandler, Zyk::UserControl::MouseHandler)

    // The grab offset a display's style asks for ("useOffset": 0 none, 1 where the handle was
    // grabbed, 2 "fixedOffset" across and down).
    static Zyk::Point grabOffset(const Zyk::VisualStyle* style, Zyk::Point hitOffset);

protected:
    HandleDragHandler(Zyk::UserControl* display = nullptr, Zyk::Point offset = {});

    // False once the display has nothing left to edit; the gesture then does nothing.
    virtual bool canEdit() const = 0;
    virtual void beginDrag() = 0;
    // The handle's new place, in the display's coordinates.
    virtual void dragTo(float x, float y) = 0;
    virtual void endDrag() = 0;

    void onBegin() override;
    bool onMove(int32 argument) override;
    void onRelease(bool canceled) override;

private:
    float offsetX = 0.f; // the pointer's distance to the handle
    float offsetY = 0.f;
    Zyk::Point anchor;
    float lastX = 0.f; // where the handle was put last
    float lastY = 0.f;
    bool fine = false;
};

} // namespace DSPKit
