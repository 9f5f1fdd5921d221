#include "dspkit/views/handlepainter.h"

#include <algorithm>
#include <numbers>

namespace DSPKit
{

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
    const float cx = left + box.getWidth() * 0.5f;
    const float cy = top + box.getHeight() * 0.5f;
    const float circleRadius = std::max(0.f, std::min(box.getWidth(), box.getHeight()) * 0.5f);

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

} // namespace DSPKit
