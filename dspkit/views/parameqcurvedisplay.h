// ParamEqCurveDisplay: the curve view of an EQ. It draws one response curve per band (the
// current, hovered or every band, as the EQ asks), the sum of the active bands, a handle per
// band and, in the micro mode, a read-out of the hovered band. A drag moves a band's handle
// (frequency across, gain up; one twentieth of the speed with the fine modifier), a click on a
// handle switches its band on or off, and the wheel over an active band's handle changes its Q.
// Everything goes through the component's IEqEditor, so the view serves any EQ component.
//
// Curves are computed once per band and width (one value per pixel column); a band's change
// recomputes only that band. The grid is rendered once per size. A display range of zero width
// draws only the background.
//
// When the component is also an IEqSpectrumHost, the live spectrum of its channel is drawn
// behind the grid and the curves; the view starts the spectrum feed while it is shown. The
// curves are then kept in a bitmap that is repainted only when a band, the hover or the current
// band changed, so the spectrum can be redrawn at its own pace without recomputing them.
//
// EqBandDragHandler: the drag of one band's handle.
//
// Made by the EQ component's view factory; the host view holds it. Main thread only.
#pragma once

#include "dspkit/ieqeditor.h"
#include "dspkit/ieqspectrumhost.h"
#include "dspkit/views/handledraghandler.h"
#include "dspkit/views/handlepainter.h"
#include "dspkit/views/paramdisplay.h"

#include "framework/core/portable/interpolator.h"

#include <memory>
#include <string>
#include <vector>

namespace Zyk
{
class Bitmap;
}

namespace DSPKit
{

class SonogramPainter;

class ParamEqCurveDisplay : public ParamDisplay
{
    ZYK_DECLARE_CLASS(ParamEqCurveDisplay, ParamDisplay)

    // The grab offset of the hit test: where the pointer is relative to the band's point.
    struct Hit
    {
        int32 band = -1;
        Zyk::Point offset;
    };

    ParamEqCurveDisplay(const Zyk::Rect& size, IEqEditor* eq, int32 viewStyle, int32 mode);
    ~ParamEqCurveDisplay() override;

    IEqEditor* getEq() const { return eq.get(); }
    int32 getHoverBand() const { return hoverBand; }
    void setHoverBand(int32 band);
    // The band whose handle is under the point.
    Hit hitTest(Zyk::Point where) const;
    // The band's point in view coordinates, unrounded.
    float xOf(float frequency) const;
    float yOf(float gain) const;
    // The frequency and gain at a point.
    float frequencyAt(float x) const;
    float gainAt(float y) const;
    // The micro read-out: "999.9Hz", "1.0k | 3.0dB".
    static std::string labelText(float frequency, float gain);
    const std::vector<float>& getSumCurve() const { return sumCurve; }
    bool hasUsableRange() const;
    Zyk::Bitmap* getGridBitmap() const { return grid.get(); }
    Zyk::Bitmap* getCurveBitmap() const { return curveBitmap.get(); }
    IEqSpectrumHost* getSpectrumHost() const { return spectrumHost.get(); }
    SonogramPainter* getPainter() const { return painter.get(); }

    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    Zyk::IMouseHandler* createMouseHandler(const Zyk::GUIMouseEvent& event) override;

protected:
    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onRemoved() override;
    void onSize(Zyk::Point size) override;
    void onScaleChanged(int32 kind, float scale) override;
    bool draw(Zyk::GUIViewEvent& event) override;
    bool onMouseMove(Zyk::GUIMouseEvent& event) override;
    bool onMouseLeave(Zyk::GUIMouseEvent& event) override;
    bool onMouseWheel(Zyk::GUIMouseEvent& event) override;

private:
    struct Band
    {
        float frequency = 0.f;
        float gain = 0.f;
        bool active = false;
        bool valid = false;
        std::vector<float> curve;
    };

    Zyk::SharedPtr<IEqEditor> eq;
    Zyk::SharedPtr<IEqSpectrumHost> spectrumHost; // none when the EQ has no spectrum
    Core::LinearInterpolator levelAxis;
    Core::LinearInterpolator yPixelAxis;
    Core::LogInterpolator frequencyAxis;
    Core::LinearInterpolator xPixelAxis;
    CurvePainter bandPen;
    CurvePainter sumPen;
    HandlePainter handlePainter;
    std::unique_ptr<SonogramPainter> painter;
    Zyk::SharedPtr<Zyk::Bitmap> grid;
    Zyk::SharedPtr<Zyk::Bitmap> curveBitmap; // only with a spectrum host
    bool curvesDirty = true;
    float contentScale = 1.f; // the window's, taken on attach; the grid is made at it
    std::vector<Band> bands;
    std::vector<float> sumCurve;
    int32 hoverBand = -1;
    bool observing = false;

    void readStyle();
    void updateOpacity();
    void updateCurves();
    void refreshBand(int32 band);
    void prepareGrid();
    void createCurveBitmap();
    void configureSpectrum();
    // The EQ's display range as a spectrum configuration that sets the axes only.
    SpectrumConfig rangeConfig() const;
    void drawSpectrum(Zyk::Graphics& port);
    void markCurvesDirty();
    void drawZeroLine(Zyk::Graphics& port) const;
    void drawCurves(Zyk::Graphics& port);
    void drawLabel(Zyk::Graphics& port, float frequency, float gain);
    Zyk::Color bandColor(int32 band, Zyk::Color fallback) const;
    float styleMetric(const char* key, float fallback) const;
};

class EqBandDragHandler : public HandleDragHandler
{
    ZYK_DECLARE_CLASS(EqBandDragHandler, HandleDragHandler)

    EqBandDragHandler(ParamEqCurveDisplay* view = nullptr, int32 band = -1, Zyk::Point offset = {});
    Zyk::Object* clone() const override { return new EqBandDragHandler(*this); }

protected:
    bool canEdit() const override;
    void beginDrag() override;
    void dragTo(float x, float y) override;
    void endDrag() override;

private:
    ParamEqCurveDisplay* view; // the control, held by the gesture's host view
    int32 band;
    bool moved = false;
};

} // namespace DSPKit
