// SpectrumMeterDisplay: the view of a SpectrumComponent in any mode (bands, FFT, curve,
// waterfall, sonogram) with its grid and labels, an optional crosshair that follows the mouse
// and a tooltip reading out frequency, note, level or time under it. The drawing is done by a
// SonogramPainter; grid, frame and labels are rendered once per configuration and replayed.
// Crosshair repaints and tooltip texts are limited to one per 20 ms each (main loop clock).
//
// SpectrumColorDisplay: the colour legend of the waterfall and sonogram modes.
//
// Made by the component's view factory; the host view holds them. Main thread only.
#pragma once

#include "dspkit/spectrumcomponent.h"
#include "dspkit/spectrumoutput.h"
#include "dspkit/views/sonogrampainter.h"

#include "framework/components/gui/usercontrol.h"

#include <memory>

namespace DSPKit
{

class SpectrumMeterDisplay : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(SpectrumMeterDisplay, Zyk::UserControl)

    enum Options : int32
    {
        kCompact = 2,    // a small "micro" display
        kSecondary = 4,  // plain FFT points, no averaging, hold or release
        kTransparent = 8 // no background, no scale, no crosshair
    };
    // The repaint limit of crosshair and tooltip.
    static constexpr Zyk::int64 kMouseIntervalMs = 20;

    // A null component gives a view that shows nothing.
    SpectrumMeterDisplay(SpectrumComponent* component = nullptr, const Zyk::Rect& bounds = {},
                         int32 viewStyle = 0, int32 options = 0);
    ~SpectrumMeterDisplay() override;

    void update();
    SonogramPainter& getPainter() { return *painter; }
    Zyk::Bitmap* getScaleDrawing() const { return scaleDrawing.get(); }
    SpectrumOutput& getOutput() { return *output; }
    bool isMouseInside() const { return mouseInside; }
    bool isAttached() const { return attached; }
    // The options it was made with (Options bits).
    int32 getOptions() const
    {
        return (compact ? kCompact : 0) | (secondary ? kSecondary : 0) | (transparent ? kTransparent : 0);
    }

    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onRemoved() override;
    void onSize(Zyk::Point size) override;
    void onScaleChanged(int32 kind, float scale) override;
    bool draw(Zyk::GUIViewEvent& event) override;
    bool onMouseDown(Zyk::GUIMouseEvent& event) override;
    bool onMouseEnter(Zyk::GUIMouseEvent& event) override;
    bool onMouseMove(Zyk::GUIMouseEvent& event) override;
    bool onMouseLeave(Zyk::GUIMouseEvent& event) override;

private:
    Zyk::SharedPtr<SpectrumComponent> component;
    std::unique_ptr<SpectrumOutput> output;
    std::unique_ptr<SonogramPainter> painter;
    Zyk::SharedPtr<Zyk::Bitmap> scaleDrawing;
    Zyk::int64 lastCrosshairPaint = 0;
    Zyk::int64 lastTooltip = 0;
    Zyk::int64 lastSeenFrame = 0;
    bool compact = false;
    bool secondary = false;
    bool transparent = false;
    bool fftMode = false;
    bool timedMode = false;
    bool mouseInside = false;
    bool crosshairEnabled = false;
    bool attached = false;
    int32 mouseX = 0;
    int32 mouseY = 0;

    Zyk::VisualStyle* style() const;
    Zyk::Rect clientRect() const;
    void invalidate();
    // Grid, frame and labels at the window's content scale.
    void renderScale();
};

class SpectrumColorDisplay : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(SpectrumColorDisplay, Zyk::UserControl)

    SpectrumColorDisplay(SpectrumComponent* component = nullptr, const Zyk::Rect& bounds = {},
                         int32 viewStyle = 0);
    ~SpectrumColorDisplay() override;

    void update();
    Zyk::Bitmap* getLegend() const { return legend.get(); }
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onSize(Zyk::Point size) override;
    void onScaleChanged(int32 kind, float scale) override;
    bool draw(Zyk::GUIViewEvent& event) override;

private:
    Zyk::SharedPtr<SpectrumComponent> component;
    Zyk::SharedPtr<Zyk::Bitmap> legend;
    bool attached = false;
};

} // namespace DSPKit
