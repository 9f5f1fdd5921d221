/*
 * Draws round handles and value curves by taking each value to 0..1 on one axis and from there to
 * pixels on another. The vertical 0..1 value is turned over in between, because pixel rows run
 * downwards. A handle is rounded to whole pixels, while a curve keeps its fractions and is shifted
 * by half a pixel. Opacity becomes the alpha of the base colour at each draw.
 */
#include "dspkit/views/handlepainter.h"

#include "framework/core/portable/interpolator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSPKit
{

// The radius and the box change together: drawHandle subtracts the radius and adds half the box,
// which returns to the given point only while the box is twice the radius wide.
void HandlePainter::setRadius(int32 r)
{
    radius = r;
    handleRect.right = handleRect.left + 2 * r;
    handleRect.bottom = handleRect.top + 2 * r;
}

void HandlePainter::setHoverRadius(int32 r)
{
    hoverRadius = r;
    hoverRect.right = hoverRect.left + 2 * r;
    hoverRect.bottom = hoverRect.top + 2 * r;
}

void HandlePainter::drawHandle(Zyk::Point point, Zyk::Graphics& port, int32 flags)
{
    const bool hovered = (flags & kHovered) != 0;
    const Zyk::Rect& box = hovered ? hoverRect : handleRect;
    const int32 r = hovered ? hoverRadius : radius;
    const float left = float(point.x - r);
    const float top = float(point.y - r);
    // With a point at 50 and a radius of 3, left is 47, the box is 6 wide and the centre is 50
    // again.
    const float cx = left + box.getWidth() * 0.5f;
    const float cy = top + box.getHeight() * 0.5f;
    const float circleRadius = std::max(0.f, std::min(box.getWidth(), box.getHeight()) * 0.5f);

    // Overwrites the alpha stored in the handle colour. The highlight colour keeps the alpha it
    // was given.
    color.alpha = uint8_t(std::clamp(opacity * 255.f, 0.f, 255.f));
    const Zyk::Color stroke = (flags & kHighlight) ? highlightColor : color;
    if (flags & kFilled)
    {
        port.arc(cx, cy, circleRadius, 0.f, 2.f * std::numbers::pi_v<float>);
        port.fillPath(Zyk::SolidBrush{stroke});
    }
    port.arc(cx, cy, circleRadius, 0.f, 2.f * std::numbers::pi_v<float>);
    port.strokePath(Zyk::Pen{stroke, 1.f});
}

void HandlePainter::drawHandleAt(Zyk::Graphics& port, float xValue, float yValue, int32 flags)
{
    if (!xValueCurve || !xPositionCurve || !yValueCurve || !yPositionCurve)
        return;
    const float x = xPositionCurve->toValue(xValueCurve->toNormalized(xValue));
    const float y = yPositionCurve->toValue(1.f - yValueCurve->toNormalized(yValue));
    drawHandle({int32(std::lround(x)), int32(std::lround(y))}, port, flags);
}

// Does not check the axes itself, so drawCurve must have done so before.
float CurvePainter::yOf(float value) const
{
    return yPositionCurve->toValue(1.f - yValueCurve->toNormalized(value)) + 0.5f;
}

void CurvePainter::drawCurve(Zyk::Graphics& port, const float* values, int32 count)
{
    // A count below 1 must stop here, since the path reads the first and the last value.
    if (!yValueCurve || !yPositionCurve || !values || count < 1)
        return;
    Zyk::Color stroke = color;
    stroke.alpha = uint8_t(std::clamp(opacity * 255.f, 0.f, 255.f));
    auto curvePath = [&](bool closedToZero)
    {
        if (closedToZero)
        {
            // The closed form starts one pixel left of the first column and ends past the last
            // one: for 200 values the sides stand at -1 and 201, so their strokes stay outside the
            // columns.
            port.moveTo(-1.f, yOf(0.f));
            port.lineTo(-1.f, yOf(values[0]));
            port.lineTo(0.f, yOf(values[0]));
        }
        else
            port.moveTo(0.f, yOf(values[0]));
        for (int32 i = 1; i < count; i++)
            port.lineTo(float(i), yOf(values[i]));
        if (closedToZero)
        {
            port.lineTo(float(count + 1), yOf(values[count - 1]));
            port.lineTo(float(count + 1), yOf(0.f));
        }
    };
    if (fill)
    {
        Zyk::Color area = color;
        // At full opacity the area gets an alpha of 31.
        area.alpha = uint8_t(std::clamp(opacity * 0.125f * 255.f, 0.f, 255.f));
        curvePath(true);
        port.fillPath(Zyk::SolidBrush{area});
    }
    // The path is built again after the fill, so that the line lies over the area.
    curvePath(fill);
    port.strokePath(Zyk::Pen{stroke, penWidth});
}

} // namespace DSPKit
