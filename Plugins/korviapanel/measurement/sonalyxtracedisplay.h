// SonalyxTraceDisplay: the room-analysis trace view of the measurement wizard. It draws the live
// transfer-function trace the server streams ('TrcA' grid, 'TrcD' values) and up to three
// stored traces; once three are stored it draws them faded and their average instead of the
// live trace. One grid index is one pixel column; a value of +1 touches the top, -1 the bottom;
// segments touching a missing or low-coherence point are left out.
//
// Created by the measurement client for its view "TraceDisplay"; the view holds it. Main thread
// only: the client hands payloads on from there.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/graphics.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Vantorin
{

namespace Quillon
{
class SonalyxClientComponent;
}

class SonalyxTraceDisplay : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(SonalyxTraceDisplay, Zyk::UserControl)

    enum PenIndex
    {
        kLivePen,
        kStoredPen1,
        kStoredPen2,
        kStoredPen3,
        kAveragePen,
        kPenCount
    };

    // One segment as drawn, in view pixels.
    struct Line
    {
        float x0, y0, x1, y1;
        Zyk::Pen pen;
    };

    struct StoredTrace
    {
        float markers[2] = {};
        std::vector<float> values;
    };

    // The client hands it the trace payloads until either goes: each tells the other.
    explicit SonalyxTraceDisplay(const Zyk::Rect& size = {0, 0, 820, 286},
                                 Quillon::SonalyxClientComponent* client = nullptr);
    ~SonalyxTraceDisplay() override;
    Quillon::SonalyxClientComponent* getClient() const { return client; }
    void detachClient() { client = nullptr; }

    // 'TrcA' and 'TrcD'; a payload that does not fit its bytes is dropped, other subtypes too.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);
    // Keeps the first n stored traces and appends a copy of the live one.
    void storeTrace(Zyk::int32 n);
    // Forgets every stored trace and the live values.
    void clearTrace();
    Zyk::int32 countStoredTraces() const { return Zyk::int32(stored.size()); }

    // The segments the view draws at the given height, in drawing order.
    void collectLines(Zyk::int32 height, std::vector<Line>& lines) const;
    const Zyk::Pen& getPen(PenIndex index) const { return pens[index]; }

protected:
    bool draw(Zyk::GUIViewEvent& event) override;
    // The pens from the view's style: "curve" and "curvewidth" for the live trace, "curve" and
    // "averagewidth" for the average, "shade" for the stored traces; each keeps its default
    // where the style is silent.
    void onAttached(const Zyk::GUIViewEvent& event) override;

private:
    Quillon::SonalyxClientComponent* client; // not held: the client detaches it when it goes
    std::vector<Zyk::int32> gridIndex;
    std::vector<float> liveValues;
    float liveMarkers[2] = {};
    std::vector<StoredTrace> stored;
    std::array<Zyk::Pen, kPenCount> pens;

    void applyStyle(const Zyk::VisualStyle& style);
    void collectTrace(Zyk::int32 height, const float markers[2], const std::vector<float>& values,
                      const Zyk::Pen& pen, std::vector<Line>& lines) const;
    void redraw();
};

} // namespace Vantorin
