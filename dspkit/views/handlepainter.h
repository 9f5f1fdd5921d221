// HandlePainter: the round editing handles of the curve displays (EQ bands, dynamics points):
// a circle stroked in the handle colour (or the highlight colour), filled when asked.
// CurvePainter: a curve given one value per pixel column, stroked and optionally filled down to
// the 0 dB line. Both place values through two axes each: a value curve (value to 0..1) and a
// position curve (0..1 to pixels), which the display owns.
//
// Plain records the display owns; main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

namespace Core
{
class Interpolator;
}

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
    // The handle at a value pair through the axes; nothing unless all four axes are set.
    void drawHandleAt(Zyk::Graphics& port, float xValue, float yValue, int32 flags);

    Zyk::Rect rect;
    const Core::Interpolator* xValueCurve = nullptr;
    const Core::Interpolator* xPositionCurve = nullptr;
    const Core::Interpolator* yValueCurve = nullptr;
    const Core::Interpolator* yPositionCurve = nullptr;
    Zyk::Color color{134, 134, 134, 255};
    Zyk::Color highlightColor{0, 0, 0, 255};
    float opacity = 1.f;

private:
    int32 radius = 3;
    int32 hoverRadius = 3;
    Zyk::Rect handleRect{0, 0, 6, 6};
    Zyk::Rect hoverRect{0, 0, 6, 6};
};

class CurvePainter
{
public:
    // Nothing without both axes or without values.
    void drawCurve(Zyk::Graphics& port, const float* values, int32 count);

    Zyk::Color color{255, 255, 255, 255};
    float opacity = 1.f;
    float penWidth = 1.f;
    // Filled between the curve and the 0 dB line at an eighth of the opacity.
    bool fill = false;
    const Core::Interpolator* yValueCurve = nullptr;
    const Core::Interpolator* yPositionCurve = nullptr;

private:
    float yOf(float value) const;
};

} // namespace DSPKit
