/*
 * Converts the model's traces into coloured line segments and draws them. A "changed" message from
 * the model only invalidates the view; the next draw() collects the segments afresh through
 * collectLines(), which picks traces and pens and calls collectTrace() for each. Nothing is cached
 * between draws, so the picture follows the model's state at that moment. The pens start from
 * defaults and are restyled when the view is attached.
 */
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"

#include "framework/core/messaging/message.h"
#include "platform/zykgui/views/view.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxTraceDisplay, UserControl)

namespace
{

// 102 of 255 makes the stored traces 40 percent opaque behind their average.
constexpr uint8 kFadedAlpha = 102;
// The pens' colours and widths where the style names none.
const Pen kDefaultPens[SonalyxTraceDisplay::kPenCount] = {
    {Color(134, 134, 134, 255), 1.f}, // live
    {Color(255, 255, 0, 255), 1.f},   // stored 1
    {Color(0, 0, 255, 255), 1.f},     // stored 2
    {Color(0, 255, 0, 255), 1.f},     // stored 3
    {Color(255, 255, 255, 255), 2.f}, // average
};

} // namespace

SonalyxTraceDisplay::SonalyxTraceDisplay(SonalyxTraceModel* model, const Rect& size)
    : UserControl(size), model(model)
{
    // Gives every pen a usable value before the view is attached, and for a host without a style.
    std::copy(std::begin(kDefaultPens), std::end(kDefaultPens), pens.begin());
    if (model)
        model->addObserver(static_cast<IObserver*>(this));
}

SonalyxTraceDisplay::~SonalyxTraceDisplay()
{
    if (model)
        model->removeObserver(static_cast<IObserver*>(this));
}

void SonalyxTraceDisplay::onAttached(const GUIViewEvent& event)
{
    UserControl::onAttached(event);
    if (View* host = View::fromIView(getView()); host && host->getStyle())
        applyStyle(*host->getStyle());
}

void SonalyxTraceDisplay::applyStyle(const VisualStyle& style)
{
    pens[kLivePen] = {style.getColor("curve", kDefaultPens[kLivePen].color),
                      style.getMetric("curvewidth", kDefaultPens[kLivePen].width)};
    // The stored traces differ in colour only by default: a style that names "shade" gives all
    // three the same one. Their width stays the default.
    for (int32 i = kStoredPen1; i <= kStoredPen3; i++)
        pens[size_t(i)] = {style.getColor("shade", kDefaultPens[i].color), kDefaultPens[i].width};
    pens[kAveragePen] = {style.getColor("curve", kDefaultPens[kAveragePen].color),
                         style.getMetric("averagewidth", kDefaultPens[kAveragePen].width)};
}

void SonalyxTraceDisplay::notify(ISubject* subject, IMessage& message)
{
    if (model && subject == static_cast<ISubject*>(model.get()) && isMessage(message, "changed"))
        return ViewBox(getView()).invalidate();
    UserControl::notify(subject, message);
}

void SonalyxTraceDisplay::collectTrace(int32 height, const SonalyxTraceModel::Trace& trace, const Pen& pen,
                                       std::vector<Line>& lines) const
{
    const std::vector<float>& values = trace.values;
    if (values.empty())
        return;
    const std::vector<int32>& gridIndex = model->getGridIndex();
    // The middle of the view is value 0. At height 286, h is 143: value 1 lands at y 0, -1 at 286,
    // and 0.5 at 143 - 71 = 72, since the conversion to int drops the fraction.
    const int32 h = height / 2;
    auto yOf = [h](float value) { return float(h - int32(float(h) * value)); };
    // The first segment starts at the left edge at the first value's height, so a grid beginning
    // at column 5 gets a level line from 0 to 5.
    float prevX = 0.f;
    float prevY = yOf(values[0]);
    // Grid and values arrive in separate payloads and may differ in length; only points present in
    // both are drawn.
    const size_t points = std::min(gridIndex.size(), values.size());
    for (size_t k = 0; k < points; k++)
    {
        const float x = float(gridIndex[k]);
        // The grid's -1 ends the trace.
        if (x < prevX)
            break;
        const float y = yOf(values[k]);
        const float previous = values[k ? k - 1 : 0];
        if (!trace.isMarker(values[k]) && !trace.isMarker(previous))
            lines.push_back({prevX, prevY, x, y, pen});
        // The previous point advances even when a segment was left out. A marker at point 4 drops
        // segments 3-4 and 4-5, and drawing resumes with 5-6.
        prevX = x;
        prevY = y;
    }
}

void SonalyxTraceDisplay::collectLines(int32 height, std::vector<Line>& lines) const
{
    if (!model)
        return;
    const bool averaging = model->isAveraging();
    if (!averaging)
        collectTrace(height, model->getLiveTrace(), pens[kLivePen], lines);
    const std::vector<SonalyxTraceModel::Trace>& stored = model->getStoredTraces();
    for (size_t i = 0; i < stored.size(); i++)
    {
        // The limit of 3 keeps the index within the stored pens; a further trace would otherwise
        // take the average's pen or run past the array. The pen is a copy, so fading it leaves the
        // member as it was.
        Pen pen = i < 3 ? pens[kStoredPen1 + i] : pens[kLivePen];
        if (averaging)
            pen.color.alpha = kFadedAlpha;
        collectTrace(height, stored[i], pen, lines);
    }
    // Collected last so that the average is drawn on top of the faded traces.
    if (averaging)
        collectTrace(height, model->average(), pens[kAveragePen], lines);
}

bool SonalyxTraceDisplay::draw(GUIViewEvent& event)
{
    if (!event.graphics)
        return true;
    std::vector<Line> lines;
    collectLines(getClientRect().getHeight(), lines);
    for (const Line& line : lines)
        event.graphics->drawLine(line.x0, line.y0, line.x1, line.y1, line.pen);
    return true;
}

} // namespace Vantorin::Quillon
