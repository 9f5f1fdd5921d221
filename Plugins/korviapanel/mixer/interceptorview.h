// InterceptorView: a transparent overlay that the skin shows over controls the mixer does not
// let this panel use; it swallows the input that would reach them. A button press never gets
// through. A plain interceptor lets sideways wheel turns through to the views below (so a
// strip list still scrolls), a swipe interceptor takes every wheel turn. Owned by its host
// view; main thread only.
#pragma once

#include "framework/components/gui/usercontrol.h"

namespace Vantorin::Quillon
{

class InterceptorView : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(InterceptorView, Zyk::UserControl)

    explicit InterceptorView(const Zyk::Rect& size = {}, bool swipe = false);

    bool isSwipe() const { return swipe; }
    // The wheel direction code (0 up, 1 down, 2 left, 3 right) after a swapped event's turn.
    static Zyk::int32 wheelDirection(const Zyk::GUIWheelEvent& event);

protected:
    bool onMouseDown(Zyk::GUIMouseEvent&) override { return true; }
    bool onMouseWheel(Zyk::GUIMouseEvent& event) override;

private:
    bool swipe = false;
};

} // namespace Vantorin::Quillon
