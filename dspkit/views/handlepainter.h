// HandlePainter: the round editing handles of the curve displays (EQ bands, dynamics points):
// a circle stroked in the handle colour (or the highlight colour), filled when asked. A plain
// record the display owns; main thread only.
#pragma once

#include "platform/zykgui/graphics.h"

namespace DSPKit
{

using Zyk::int32;

class HandlePainter
{
public:
    enum Flags : int32
    {
        kFilled = 1,   // filled with the stroke colour
        kHovered = 2,  // drawn at the hover radius
        kHighlight = 4 // stroked in the highlight colour
    };

    void setRadius(int32 r);
    void setHoverRadius(int32 r);
    int32 getRadius() const { return radius; }
    int32 getHoverRadius() const { return hoverRadius; }

    // The handle centred on point.
    void drawHandle(Zyk::Point point, Zyk::Graphics& port, int32 flags);

    Zyk::Rect rect;
    Zyk::Color color{134, 134, 134, 255};
    Zyk::Color highlightColor{0, 0, 0, 255};
    float opacity = 1.f;

private:
    int32 radius = 3;
    int32 hoverRadius = 3;
    Zyk::Rect handleRect{0, 0, 6, 6};
    Zyk::Rect hoverRect{0, 0, 6, 6};
};

} // namespace DSPKit
