#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxpayload.h"

#include "platform/zykgui/views/view.h"

#include <algorithm>

namespace Vantorin
{

using namespace Zyk;
using Quillon::SonalyxPayload;

ZYK_DEFINE_CLASS(SonalyxTraceDisplay, UserControl)

namespace
{

constexpr uint8 kFadedAlpha = 102;
// The pens' colours and widths where the style names none.
const Pen kDefaultPens[SonalyxTraceDisplay::kPenCount] = {
    {Color(134, 134, 134, 255), 1.f}, // live
    {Color(255, 255, 0, 255), 1.f},   // stored 1
    {Color(0, 0, 255, 255), 1.f},     // stored 2
    {Color(0, 255, 0, 255), 1.f},     // stored 3
    {Color(255, 255, 255, 255), 2.f}, // average
};

bool isMarker(float value, const float markers[2])
{
    return value == markers[0] || value == markers[1];
}

} // namespace

SonalyxTraceDisplay::SonalyxTraceDisplay(const Rect& size, Quillon::SonalyxClientComponent* client)
    : UserControl(size), client(client)
{
    std::copy(std::begin(kDefaultPens), std::end(kDefaultPens), pens.begin());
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
    for (int32 i = kStoredPen1; i <= kStoredPen3; i++)
        pens[size_t(i)] = {style.getColor("shade", kDefaultPens[i].color), kDefaultPens[i].width};
    pens[kAveragePen] = {style.getColor("curve", kDefaultPens[kAveragePen].color),
                         style.getMetric("averagewidth", kDefaultPens[kAveragePen].width)};
}

SonalyxTraceDisplay::~SonalyxTraceDisplay()
{
    if (client)
        client->traceDisplayGone(this);
}

void SonalyxTraceDisplay::receivePayload(uint32 subtype, const void* payload, std::size_t length)
{
    if (subtype == SonalyxPayload::kTraceGridCode)
        Quillon::decodeTraceGrid(payload, length, gridIndex);
    else if (subtype == SonalyxPayload::kTraceDataCode)
    {
        if (Quillon::decodeTraceData(payload, length, liveMarkers, liveValues))
            redraw();
    }
}

void SonalyxTraceDisplay::storeTrace(int32 n)
{
    if (n >= 0 && size_t(n) < stored.size())
        stored.resize(size_t(n));
    StoredTrace trace;
    std::copy(std::begin(liveMarkers), std::end(liveMarkers), trace.markers);
    trace.values = liveValues;
    stored.push_back(std::move(trace));
    redraw();
}

void SonalyxTraceDisplay::clearTrace()
{
    stored.clear();
    liveValues.clear();
    redraw();
}

void SonalyxTraceDisplay::collectTrace(int32 height, const float markers[2], const std::vector<float>& values,
                                       const Pen& pen, std::vector<Line>& lines) const
{
    if (values.empty())
        return;
    const int32 h = height / 2;
    auto yOf = [h](float value) { return float(h - int32(float(h) * value)); };
    float prevX = 0.f;
    float prevY = yOf(values[0]);
    const size_t points = std::min(gridIndex.size(), values.size());
    for (size_t k = 0; k < points; k++)
    {
        const float x = float(gridIndex[k]);
        // The grid's -1 ends the trace.
        if (x < prevX)
            break;
        const float y = yOf(values[k]);
        const float previous = values[k ? k - 1 : 0];
        if (!isMarker(values[k], markers) && !isMarker(previous, markers))
            lines.push_back({prevX, prevY, x, y, pen});
        prevX = x;
        prevY = y;
    }
}

void SonalyxTraceDisplay::collectLines(int32 height, std::vector<Line>& lines) const
{
    const bool averaging = stored.size() == 3;
    if (!averaging)
        collectTrace(height, liveMarkers, liveValues, pens[kLivePen], lines);
    for (size_t i = 0; i < stored.size(); i++)
    {
        Pen pen = i < 3 ? pens[kStoredPen1 + i] : pens[kLivePen];
        if (averaging)
            pen.color.alpha = kFadedAlpha;
        collectTrace(height, stored[i].markers, stored[i].values, pen, lines);
    }
    if (!averaging)
        return;
    const float* markers = stored[0].markers;
    std::vector<float> average(gridIndex.size());
    for (size_t k = 0; k < average.size(); k++)
    {
        float result = 0.f;
        for (const StoredTrace& trace : stored)
        {
            // A trace stored with fewer values than the grid has no value here.
            const float value = k < trace.values.size() ? trace.values[k] : trace.markers[0];
            if (value == trace.markers[0])
                result = markers[0];
            else if (value == trace.markers[1])
                result = markers[1];
            else if (!isMarker(result, markers))
                result += value;
        }
        average[k] = isMarker(result, markers) ? result : result / 3.f;
    }
    collectTrace(height, markers, average, pens[kAveragePen], lines);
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

void SonalyxTraceDisplay::redraw()
{
    ViewBox(getView()).invalidate();
}

} // namespace Vantorin
