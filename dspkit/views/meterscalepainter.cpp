/*
 * Draws the tick lines and labels of a scale whose marks come in kinds 1 to 3 with positions from
 * 0 to 1. init sets the scale and default look and must come first; readStyle then overrides the
 * look, and the two draw methods only read that state. Both choose a kind by the average room per
 * mark, then drop single marks that would crowd the one drawn before.
 */
#include "dspkit/views/meterscalepainter.h"

#include "dspkit/views/linebatch.h"

#include "platform/zykgui/themes/visualstyle.h"

#include <algorithm>
#include <cmath>

namespace DSPKit
{

namespace
{

// Two tick lines must stand more than this apart.
constexpr int32 kMinTickSpacingPixels = 6;
constexpr int32 kLabelBytes = 64;

uint8_t alphaFromOpacity(float opacity)
{
    // The negated test also sends NaN to 0, which a plain comparison with <= would let through to
    // the cast. An opacity of 0.5 gives 127.
    if (!(opacity > 0.f))
        return 0;
    return uint8_t(std::min(opacity * 255.f, 255.f));
}

bool spacingFits(int32 extent, int32 count)
{
    // The division drops the remainder: 20 marks need an extent of 140, as 139 / 20 is 6 and
    // fails.
    return count > 0 && extent / count > kMinTickSpacingPixels;
}

} // namespace

void MeterScalePainter::init(IScale* newScale)
{
    direction = 1.0;
    tickColor = textColor = Zyk::Color(211, 211, 211, 255);
    font = Zyk::Font::getDefaultFont();
    scale = Zyk::SharedPtr<IScale>(newScale);
}

void MeterScalePainter::readStyle(const Zyk::VisualStyle* style)
{
    if (!style)
        return;
    font = style->getFont("textfont", font);
    tickColor = style->getColor("scale.tickcolor", tickColor);
    textColor = style->getColor("scale.textcolor", textColor);
    // Comes after the colours because it replaces the alpha of both; a style without "opacity"
    // makes them opaque.
    setOpacity(style->getMetric("opacity", 1.f));
}

void MeterScalePainter::setOpacity(float opacity)
{
    tickColor.alpha = textColor.alpha = alphaFromOpacity(opacity);
}

double MeterScalePainter::directed(double position) const
{
    // With direction -1 the scale is mirrored: 0.25 becomes 0.75.
    return direction < 0 ? 1.0 + direction * position : direction * position;
}

void MeterScalePainter::drawKind(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode, int32 kind,
                                 float width)
{
    const bool vertical = mode == kVertical;
    const int32 extent = (vertical ? rect.getHeight() : rect.getWidth()) - 1;
    const int32 low = vertical ? rect.top : rect.left;
    const int32 high = vertical ? rect.bottom : rect.right;
    LineBatch batch(256, Zyk::Pen{tickColor, width});
    bool first = true;
    int32 last = 0;
    for (int32 i = scale->countMarks(kind) - 1; i >= 0; i--)
    {
        double position = 0;
        if (!scale->getMark(position, nullptr, 0, kind, i))
            continue;
        const double p = directed(position);
        // Vertical positions grow upwards while y grows downwards, hence 1 - p. In a rect 101
        // high, extent is 100 and p = 0.25 lands 75 pixels below the top.
        const int32 c = low + int32(std::lround(vertical ? (1.0 - p) * extent : p * extent));
        if (c < low || c >= high)
            continue;
        // Unevenly spaced marks can pass the average test and still crowd here. The first flag is
        // needed because last starts at 0, which would reject a mark close to that coordinate.
        if (!first && std::abs(c - last) <= kMinTickSpacingPixels)
            continue;
        first = false;
        last = c;
        // Lines cover whole pixels: width 1 the pixel at c, width 2 also the next one.
        const float at = float(c) + width * 0.5f;
        if (vertical)
            batch.addLine(port, {float(rect.left), at}, {float(rect.right), at});
        else
            batch.addLine(port, {at, float(rect.top)}, {at, float(rect.bottom)});
    }
    batch.flush(port);
}

void MeterScalePainter::drawTicks(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode)
{
    if (!scale || Zyk::rectIsEmpty(rect))
        return;
    // The low byte of mode holds the orientation; flags such as kLeftLabels lie outside it and are
    // masked off.
    const bool vertical = (mode & 0xFF) == kVertical;
    const int32 extent = (vertical ? rect.getHeight() : rect.getWidth()) - 1;
    for (int32 kind = 1; kind <= 3; kind++)
    {
        if (!spacingFits(extent, scale->countMarks(kind)))
            continue;
        drawKind(port, rect, vertical ? kVertical : kHorizontal, kind, 1.f);
        // Kind 2 goes over the kind 1 lines at double width, so its marks stand out. Kind 3 is
        // reached only when neither 1 nor 2 fits, and if it does not fit either, no ticks appear.
        if (kind == 1 && spacingFits(extent, scale->countMarks(2)))
            drawKind(port, rect, vertical ? kVertical : kHorizontal, 2, 2.f);
        return;
    }
}

void MeterScalePainter::drawLabels(Zyk::Graphics& port, const Zyk::Rect& rect, int32 mode)
{
    if (!scale || Zyk::rectIsEmpty(rect))
        return;
    const bool vertical = (mode & 0xFF) == kVertical;
    const int32 fullExtent = vertical ? rect.getHeight() : rect.getWidth();
    // Kind 3 is taken without a spacing test; the overlap check below thins out its labels.
    const int32 kind = spacingFits(fullExtent, scale->countMarks(2)) ? 2 : 3;
    const int32 count = scale->countMarks(kind);
    const int32 f = int32(std::lround(font.size));
    const int32 alignment =
        vertical ? ((mode & kLeftLabels) ? Zyk::kAlignLeft : Zyk::kAlignRight) : Zyk::kAlignLeft;
    bool havePrevious = false;
    Zyk::Rect previous;
    for (int32 i = count - 1; i >= 0; i--)
    {
        double position = 0;
        char label[kLabelBytes] = {};
        if (!scale->getMark(position, label, kLabelBytes, kind, i))
            continue;
        const double p = directed(position);
        Zyk::Rect box;
        if (vertical)
        {
            int32 top = rect.top + int32(std::lround((1.0 - p) * (rect.getHeight() - 1) - f / 2.0));
            // Keeps the end labels whole: at p = 1 with a font size of 12 the centred top would be
            // 6 pixels above the rect and moves down to its edge. If the rect is lower than the
            // text, the top edge wins.
            top = std::max(rect.top, std::min(top, rect.bottom - f));
            box = {rect.left, top, rect.right, top + f};
        }
        else
        {
            const int32 textWidth = Zyk::measureTextWidth(label, font);
            int32 left = rect.left + int32(std::lround((rect.getWidth() - 1) * p - textWidth / 2.0));
            left = std::max(rect.left, std::min(left, rect.right - textWidth));
            box = {left, rect.top, left + textWidth, rect.bottom};
        }
        if (Zyk::rectIsEmpty(Zyk::rectIntersect(box, rect)))
            continue;
        // Compares with the last label drawn, not the last mark, so a skipped label blocks
        // nothing. This relies on marks being ordered by position.
        if (havePrevious && !Zyk::rectIsEmpty(Zyk::rectIntersect(box, previous)))
            continue;
        port.drawText(box, label, font, Zyk::SolidBrush{textColor}, alignment | Zyk::kAlignVCenter, false);
        havePrevious = true;
        previous = box;
    }
}

} // namespace DSPKit
