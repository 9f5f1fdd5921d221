// SonalyxTraceDisplay: the room-analysis trace view of the measurement wizard. It draws the
// traces of its model: the live transfer-function trace and up to three stored traces; once
// three are stored it draws them faded and their average instead of the live trace. One grid
// index is one pixel column; a value of +1 touches the top, -1 the bottom; segments touching a
// missing or low-coherence point are left out.
//
// Created by the measurement client for its view "TraceDisplay" over the client's trace model;
// the view holds it, and it holds the model. Main thread only.
#pragma once

#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"
#include "framework/components/gui/usercontrol.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/graphics.h"

#include <array>
#include <vector>

namespace Vantorin::Quillon
{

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

    // Shows the model and redraws as it changes; without one it draws nothing.
    explicit SonalyxTraceDisplay(SonalyxTraceModel* model = nullptr,
                                 const Zyk::Rect& size = {0, 0, 820, 286});
    ~SonalyxTraceDisplay() override;
    SonalyxTraceModel* getModel() const { return model.get(); }

    // The segments the view draws at the given height, in drawing order.
    void collectLines(Zyk::int32 height, std::vector<Line>& lines) const;
    const Zyk::Pen& getPen(PenIndex index) const { return pens[index]; }

    // The model's "changed": the view is drawn again.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    bool draw(Zyk::GUIViewEvent& event) override;
    // The pens from the view's style: "curve" and "curvewidth" for the live trace, "curve" and
    // "averagewidth" for the average, "shade" for the stored traces; each keeps its default
    // where the style is silent.
    void onAttached(const Zyk::GUIViewEvent& event) override;

private:
    Zyk::SharedPtr<SonalyxTraceModel> model;
    std::array<Zyk::Pen, kPenCount> pens;

    void applyStyle(const Zyk::VisualStyle& style);
    void collectTrace(Zyk::int32 height, const SonalyxTraceModel::Trace& trace, const Zyk::Pen& pen,
                      std::vector<Line>& lines) const;
};

} // namespace Vantorin::Quillon
