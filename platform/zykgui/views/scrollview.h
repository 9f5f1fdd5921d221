// The "ScrollView" control kind: children scrolled within the view. Where they reach past its
// right or bottom edge, a scroll bar along that edge shows which part is in view; the wheel
// scrolls ("scrollstep" pixels a step; down first, else across), and a drag of a bar's thumb
// (or a press on its track, which moves the thumb there) scrolls that way. Made by
// createControl; internal to the GUI library. Main thread only.
#pragma once

#include "platform/zykgui/views/controls.h"

namespace Zyk
{

class ScrollView final : public Control
{
public:
    bool onWheel(const WheelEvent& event) override;
    bool onMouseDown(const MouseEvent& event) override;
    bool onMouseMove(const MouseEvent& event) override;
    bool onMouseUp(const MouseEvent& event) override;
    bool coversChildrenAt(Point where) const override;

protected:
    void draw(Graphics& graphics) override { drawBackground(graphics); }
    void drawOver(Graphics& graphics) override;
    void sizeChanged() override { scrollTo(offset); }
    void childrenChanged() override { invalidate(); }

private:
    struct Layout
    {
        Point extent; // the children's reach, unscrolled
        Point view;   // the part of the view left to them beside the bars
        bool horizontal = false;
        bool vertical = false;
        int32 barSize = 0;
    };
    struct Bar
    {
        bool shown = false;
        Rect track;
        Rect thumb;
        int32 trackLength = 0;
        int32 thumbLength = 0;
    };

    Layout measure() const;
    Bar barOf(const Layout& layout, int32 axis) const;
    // Scrolls so that the thumb starts at position along its track.
    void moveThumb(const Layout& layout, int32 axis, int32 position);
    void scrollTo(Point wanted);

    Point offset;
    int32 dragAxis = -1; // 0 across, 1 down; -1 without a drag
    Point dragStart;
    Point dragOffset;
};

} // namespace Zyk
