// LevelMeterDisplay: the view of a MeterDisplayModel: one or two vertical or horizontal meter
// strips with coloured bands, a peak-hold line, an optional marker, a tick scale with dB labels,
// a mouse read-out line and a tooltip naming the level under the mouse.
//
// It draws from two images rendered once per distinct look: the background (skin image or
// colour, ticks, labels) and the bar image (the fully lit meter: bands, dot colours, grid).
// Equal views (same size, style, channel count, meter scale and content scale) share them; both
// are made at the window's content scale and made again when it changes. A repaint copies from the
// bar image only what is lit, and a change of the values invalidates only the pixels that
// change (the span between the old and the new level, the old and new hold line and marker).
//
// Made by its owner with the model; the host view holds it. Main thread only.
#pragma once

#include "dspkit/meterdisplaymodel.h"
#include "dspkit/views/meterscalepainter.h"

#include "framework/components/gui/usercontrol.h"

#include <string>
#include <vector>

namespace Zyk
{
class Bitmap;
class VisualStyle;
} // namespace Zyk

namespace DSPKit
{

class LevelMeterDisplay : public Zyk::UserControl, public IMeterListener
{
    ZYK_DECLARE_CLASS(LevelMeterDisplay, Zyk::UserControl)

    // With transparent true the host view's style flag 0x10 is set.
    LevelMeterDisplay(MeterDisplayModel* model, const Zyk::Rect& size, bool transparent);
    ~LevelMeterDisplay() override;

    MeterDisplayModel* getModel() const { return model.get(); }
    bool isAttached() const { return attached; }
    bool isVertical() const { return vertical; }
    int32 getStripSize() const { return stripSize; }
    int32 getTickSize() const { return tickSize; }
    int32 getScaleSize() const { return scaleSize; }
    int32 getLabelWidth() const { return labelWidth; }
    Zyk::Bitmap* getBarImage() const { return barImage.get(); }
    Zyk::Bitmap* getBackgroundImage() const { return backgroundImage.get(); }

    // The level under a point, and the held peaks: "-12.5 dB | Peak Hold: -3.0 dB".
    std::string tooltipText(Zyk::Point where) const;
    // Asks the model's controller (as IObserver) to reset the levels: message "resetLevels".
    void resetLevels();
    Zyk::IUnknown* getController() const { return model->getController(); }

    // IMeterListener: 0 (or 3) values changed, 1 channel count, 2 thresholds.
    void meterChanged(int32 code) override;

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
    // What one channel shows, in view coordinates, with the bar image's source origin of each.
    struct Lit
    {
        Zyk::Rect level;
        Zyk::Point levelSource;
        Zyk::Rect hold;
        Zyk::Point holdSource;
        Zyk::Rect marker;
        Zyk::Point markerSource;
        bool operator==(const Lit&) const = default;
    };

    Zyk::SharedPtr<MeterDisplayModel> model;
    Zyk::SharedPtr<Zyk::Bitmap> barImage;
    Zyk::SharedPtr<Zyk::Bitmap> backgroundImage;
    std::vector<Lit> drawn; // what the last paint showed (or the next one will)
    bool attached = false;
    bool mouseInside = false;
    int32 mouseX = 0;
    int32 mouseY = 0;
    bool vertical = false;
    int32 labelWidth = 0;
    int32 scaleSize = 0;
    int32 tickSize = 0;
    int32 stripSize = 0;

    Zyk::VisualStyle* style() const;
    Zyk::Point viewSize() const;
    void layoutScale();
    void updateImages();
    bool canShareImages(const LevelMeterDisplay& other) const;
    void buildBackground();
    void buildBarImage();
    void setUpScalePainter(MeterScalePainter& painter) const;
    Zyk::Rect stripRect(int32 channel) const;
    Lit litOf(int32 channel) const;
    void invalidateChanges();
    Zyk::Rect mouseLine() const;
    // Takes the mouse position: the tooltip text and the read-out line (the old line repainted
    // when it was shown).
    void track(Zyk::Point where, bool lineShown);
    void invalidate(const Zyk::Rect& rect);
};

} // namespace DSPKit
