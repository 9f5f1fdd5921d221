/*
 * Draws a two-axis graph's grid and labels from marks that the axis scales place at positions 0 to
 * 1. The grid methods choose a kind of mark by the spacing it leaves, then draw the next finer
 * kind in the fine colour and the chosen kind over it. The label methods make their own choice
 * between kinds 1 and 0, so labels and lines need not come from the same kind. Both grids borrow
 * one shared batch, so each sets the pen before adding lines and flushes before the pen changes
 * again. Vertical places go through one conversion that also applies the flip.
 */
#include "dspkit/views/graphpainter.h"

#include "dspkit/views/linebatch.h"

#include "platform/zykgui/themes/visualstyle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace DSPKit
{

namespace
{

// Grid lines closer than this are too dense, unless the style names its own spacing.
constexpr int32 kMinGridSpacingPixels = 6;
// The kinds a scale is asked for, from the main marks down to ever finer ones.
constexpr int32 kLastTriedKind = 3;
constexpr int32 kLabelBytes = 64;

// The negated test sends NaN to 0 as well, which must not reach the cast. An opacity of 0.5 gives
// 127, and values above 1 stop at 255.
uint8_t alphaFromOpacity(float opacity)
{
    if (!(opacity > 0.f))
        return 0;
    return uint8_t(std::min(opacity * 255.f, 255.f));
}

// The first kind whose marks stand more than minSpacing apart over extent; -1 when a kind that
// is tried lists nothing (nothing to draw).
int32 chooseKind(IScale& scale, int32 extent, int32 minSpacing)
{
    for (int32 kind = 0; kind <= kLastTriedKind; kind++)
    {
        const int32 count = scale.countMarks(kind);
        // Also keeps the division below from dividing by zero.
        if (count < 1)
            return -1;
        // The division truncates and the test is strict: over 300 pixels with a minimum of 6, 43
        // marks give 6 and are refused, while 42 give 7 and are taken.
        if (extent / count > minSpacing)
            return kind;
    }
    return kLastTriedKind + 1;
}

// Tries the words first, then a number. "2" means right, while "2px" or "3" gives the fallback.
int32 parseAlignment(const std::string& text, int32 fallback)
{
    if (text == "left")
        return kGraphLabelLeft;
    if (text == "right")
        return kGraphLabelRight;
    if (text == "center" || text == "centre" || text == "hcenter")
        return kGraphLabelCentred;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The first test refuses text without digits, the second refuses anything left over after the
    // number.
    if (end != text.c_str() && *end == 0 && value >= 0 && value <= 2)
        return int32(value);
    return fallback;
}

// The label alignment codes of the painters: 1 left, 2 right.
int32 textAlignment(int32 code)
{
    return (code == kGraphLabelRight ? Zyk::kAlignRight : Zyk::kAlignLeft) | Zyk::kAlignVCenter;
}

} // namespace

GraphPainter::GraphPainter(const Zyk::Rect& area, IScale* x, IScale* y) : rect(area), xScale(x), yScale(y) {}

GraphPainter::~GraphPainter() = default;

void GraphPainter::readStyle(const Zyk::VisualStyle* style)
{
    if (!style)
        return;
    font = style->getFont("textfont", font);
    textColor = style->getColor("textColor", textColor);
    // The order of these reads matters: the grid colour falls back to the text colour just read,
    // and the fine colour to the grid colour, so a style that names only "textColor" colours all
    // three.
    gridColor = style->getColor("gridColor", textColor);
    fineColor = style->getColor("fineColor", gridColor);
    labelWidthX = style->getIntMetric("labelWidthX", labelWidthX);
    labelWidthY = style->getIntMetric("labelWidthY", labelWidthY);
    labelMarginX = style->getIntMetric("labelMarginX", labelMarginX);
    labelMarginY = style->getIntMetric("labelMarginY", labelMarginY);
    // Text that is not recognised selects left here, not the alignment set before.
    labelY = parseAlignment(style->getString("labelY"), kGraphLabelLeft);
    // Unlike the widths and margins, this does not fall back to its present value: a style without
    // it returns the painter to its own minimum.
    tickDistance = style->getIntMetric("tickDistance", -1);
    const uint8_t alpha = alphaFromOpacity(style->getMetric("opacity", 1.f));
    // Replaces whatever alpha the three colours came with, so "opacity" alone decides how strongly
    // grid and text show.
    textColor.alpha = gridColor.alpha = fineColor.alpha = alpha;
}

void GraphPainter::setXScale(IScale* scale)
{
    if (scale != xScale.get())
        xScale = Zyk::SharedPtr<IScale>(scale);
}

void GraphPainter::setYScale(IScale* scale)
{
    if (scale != yScale.get())
        yScale = Zyk::SharedPtr<IScale>(scale);
}

void GraphPainter::draw(Zyk::Graphics& port)
{
    // Both grids come before the labels, so that no line runs over the text.
    drawXGrid(port, false);
    drawYGrid(port, false);
    drawXLabels(port);
    drawYLabels(port);
}

int32 GraphPainter::fontHeight() const
{
    return int32(std::lround(font.size));
}

int32 GraphPainter::yPixel(double position) const
{
    // The last row is height - 1. For a height of 101, position 0.25 lands on row 75, or on row 25
    // when flipped.
    const int32 hm = rect.getHeight() - 1;
    const int32 y = int32(std::lround((1.0 - position) * hm));
    // Mirrored inside the rectangle, so a flipped graph stays where it is.
    return flipY ? hm - y : y;
}

void GraphPainter::drawXGrid(Zyk::Graphics& port, bool edges)
{
    if (!xScale)
        return;
    const int32 w = rect.getWidth();
    // A style's own distance wins. Otherwise a grid with edges must leave a label's width between
    // lines, and one without edges only the small built-in minimum.
    const int32 minSpacing = tickDistance >= 1 ? tickDistance : (edges ? labelWidthX : kMinGridSpacingPixels);
    const int32 kind = chooseKind(*xScale, w, minSpacing);
    if (kind < 0)
        return;
    LineBatch& batch = LineBatch::shared();
    auto drawKind = [&](int32 k, Zyk::Color color, bool withEdges)
    {
        batch.getPen() = Zyk::Pen{color, 1.f};
        const int32 count = xScale->countMarks(k);
        for (int32 i = 0; i < count; i++)
        {
            double position = 0;
            // A null label of size 0 asks for the position alone.
            if (!xScale->getMark(position, nullptr, 0, k, i))
                continue;
            const int32 x = int32(std::lround(w * position));
            // Column w is one past the last column inside the rectangle, so it counts as an edge,
            // as column 0 does.
            if ((x > 0 && x < w) || (withEdges && (x == 0 || x == w)))
            {
                // The half pixel puts the line on the centre of its column, so that a pen of width
                // 1 covers one column and does not smear over two.
                const float px = float(rect.left + x) + 0.5f;
                batch.addLine(port, {px, float(rect.top)}, {px, float(rect.bottom)});
            }
        }
        batch.flush(port);
    };
    // The finer kind goes first, so that a main line at the same place covers it.
    drawKind(kind + 1, fineColor, false);
    drawKind(kind, gridColor, edges);
}

void GraphPainter::drawYGrid(Zyk::Graphics& port, bool edges)
{
    if (!yScale)
        return;
    const int32 hm = rect.getHeight() - 1;
    const int32 f = fontHeight();
    int32 kind = 0;
    // With edges, lines need more than two text heights plus 4 pixels: 26 for a font of 11.
    // Without edges or a set distance, the main marks are taken whenever there are some, and
    // crowding is left to the test on each line below.
    if (tickDistance >= 1)
        kind = chooseKind(*yScale, hm, tickDistance);
    else if (edges)
        kind = chooseKind(*yScale, hm, 2 * f + 4);
    else
        kind = yScale->countMarks(0) >= 1 ? 0 : -1;
    if (kind < 0)
        return;
    LineBatch& batch = LineBatch::shared();
    auto drawKind = [&](int32 k, Zyk::Color color, bool withEdges)
    {
        batch.getPen() = Zyk::Pen{color, 1.f};
        const int32 count = yScale->countMarks(k);
        for (int32 i = 0; i < count; i++)
        {
            double position = 0;
            if (!yScale->getMark(position, nullptr, 0, k, i))
                continue;
            // Edge and spacing tests use the unflipped row. Only the drawing goes through yPixel,
            // so flipping never changes which lines are chosen.
            const int32 y = int32(std::lround((1.0 - position) * hm));
            // The bottom row is left out even when edges are asked for.
            if (!((y > 0 && y < hm) || (withEdges && y == 0)))
                continue;
            // A line too close below the next one up would crowd its label.
            double next = 0;
            if (i + 1 < count && yScale->getMark(next, nullptr, 0, k, i + 1))
            {
                const int32 yNext = int32(std::lround((1.0 - next) * hm));
                if (!(y - yNext > f + 3))
                    continue;
            }
            const float py = float(rect.top + yPixel(position)) + 0.5f;
            batch.addLine(port, {float(rect.left), py}, {float(rect.right), py});
        }
        batch.flush(port);
    };
    drawKind(kind + 1, fineColor, false);
    drawKind(kind, gridColor, edges);
}

void GraphPainter::drawXLabels(Zyk::Graphics& port)
{
    if (!xScale)
        return;
    const int32 w = rect.getWidth();
    int32 kind = -1;
    // Kind 1 is preferred and kind 0 is the way back when it is too dense. At 400 pixels and a
    // label width of 30, 13 marks leave 30 each and fail, while 12 leave 33 and pass.
    for (int32 k : {1, 0})
    {
        const int32 count = xScale->countMarks(k);
        if (count > 0 && w / count > labelWidthX)
        {
            kind = k;
            break;
        }
    }
    if (kind < 0)
        return;
    const int32 f = fontHeight();
    const int32 boxBottom = rect.bottom - 2;
    // Far enough left that the first label passes, yet halved so that adding the margin cannot
    // overflow.
    int32 previousRight = INT_MIN / 2;
    const int32 count = xScale->countMarks(kind);
    for (int32 i = 0; i < count; i++)
    {
        double position = 0;
        char label[kLabelBytes] = {};
        if (!xScale->getMark(position, label, kLabelBytes, kind, i))
            continue;
        const int32 left = rect.left + 2 + int32(w * position);
        const int32 right = left + labelWidthX;
        // A refused label leaves previousRight alone, so a later one can still take the space.
        // With 400 pixels, a label width of 30 and a margin of 3, the last possible start is 364
        // from the left edge.
        if (left > previousRight + labelMarginX && right + labelMarginX < rect.left + w - 2)
        {
            port.drawText({left, boxBottom - f, right, boxBottom}, label, font, Zyk::SolidBrush{textColor},
                          textAlignment(kGraphLabelLeft), false);
            previousRight = right;
        }
    }
}

void GraphPainter::drawYLabels(Zyk::Graphics& port)
{
    if (!yScale)
        return;
    const int32 h = rect.getHeight();
    const int32 hm = h - 1;
    const int32 f = fontHeight();
    int32 kind = -1;
    for (int32 k : {1, 0})
    {
        const int32 count = yScale->countMarks(k);
        // Each label needs more than twice its height: over 200 rows with a font of 11, 9 marks
        // fail and 8 pass.
        if (count > 0 && hm / count > 2 * f)
        {
            kind = k;
            break;
        }
    }
    if (kind < 0)
        return;
    int32 left = rect.left;
    if (labelY == kGraphLabelRight)
        left = rect.right - labelWidthY - 3;
    else if (labelY == kGraphLabelCentred)
        left = rect.left + (rect.getWidth() - labelWidthY) / 2;
    bool havePrevious = false;
    int32 previousTop = 0;
    int32 previousBottom = 0;
    const int32 count = yScale->countMarks(kind);
    for (int32 i = 0; i < count; i++)
    {
        double position = 0;
        char label[kLabelBytes] = {};
        if (!yScale->getMark(position, label, kLabelBytes, kind, i))
            continue;
        const int32 top = yPixel(position) + 2; // from the rectangle's top
        const int32 bottom = top + f;
        // Keeps the text off both edges. With a height of 101, a font of 11 and a margin of 3, top
        // may run from 4 to 83.
        if (!(top > 3 && bottom + labelMarginY < h - 3))
            continue;
        // Accepts a label wholly above or wholly below the last one drawn, so it works for either
        // direction, flipped or not. Looking at one label is enough while the marks run in one
        // direction.
        if (havePrevious && !(bottom + labelMarginY <= previousTop || top >= previousBottom + labelMarginY))
            continue;
        // labelY moves only the box. Inside it the text stays right-aligned, so the digits line
        // up.
        port.drawText({left, rect.top + top, left + labelWidthY, rect.top + bottom}, label, font,
                      Zyk::SolidBrush{textColor}, textAlignment(kGraphLabelRight), false);
        havePrevious = true;
        previousTop = top;
        previousBottom = bottom;
    }
}

} // namespace DSPKit
