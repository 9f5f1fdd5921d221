// SonogramPainter: the spectrum painter of the timed modes. It keeps a picture of the recent
// spectra: each frame scrolls it by the scroll step and writes one new line of colours from the
// colour map (waterfall: frequency across, time upwards; sonogram: time across, frequency up).
// The other modes go to SpectrumDisplay. Every change of size starts the picture afresh.
//
// Owned by its view; main thread only.
#pragma once

#include "dspkit/views/spectrumdisplay.h"
#include "dspkit/views/waterfallcolormap.h"

#include <vector>

namespace DSPKit
{

class SonogramPainter : public SpectrumDisplay
{
public:
    // The time axis: whole seconds from the oldest end (span, negative) to now at 0.
    class TimeCurve : public Zyk::RefCounted<IScale>
    {
    public:
        void setSpan(float seconds);
        float getSpan() const { return span; }
        int32 countMarks(int32 kind) override;
        bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) override;

    private:
        float span = 0.f;
        float spanInverse = 1.f;
        int32 markCount = 2;
        int32 ceilSpan = 0;
    };

    explicit SonogramPainter(const Zyk::Rect& rect);
    ~SonogramPainter() override;

    void setSize(const Zyk::Rect& area) override;
    void paint(Zyk::Graphics& port, const SpectrumData& data) override;
    void paintScale(Zyk::Graphics& port) override;
    void paintXLabels(Zyk::Graphics& port) override;
    void applyStyle(const Zyk::VisualStyle* style) override;
    void applyConfig(const SpectrumConfig& config) override;
    void drawImage(Zyk::Graphics& port, const SpectrumData& data) override;
    std::string readout(int32 x, int32 y) const override;

    void setScrollStep(int32 pixels);
    // The content scale of the window it paints into: the picture is kept at that density and
    // starts afresh when it changes.
    void setContentScale(float scale);
    float getContentScale() const { return contentScale; }
    // The colour bar of the colour map with the level labels, across or up the rectangle.
    void paintLegend(Zyk::Graphics& port, const Zyk::Rect& rect);

    Zyk::Bitmap* getImage() const { return image.get(); }
    WaterfallColorMap* getColorMap() const { return colorMap.get(); }
    TimeCurve* getTimeCurve() const { return timeCurve.get(); }
    bool isTimed() const;

private:
    Zyk::SharedPtr<WaterfallColorMap> colorMap;
    Zyk::SharedPtr<Zyk::Bitmap> image;
    Zyk::SharedPtr<TimeCurve> timeCurve;
    float timeStep = 1.f;
    float contentScale = 1.f;
    int32 scrollStep = 1;
    float scrollStepInverse = 1.f;
    bool horizontal = true;
    float tiltPerPixel = 1.f;

    void updateTilt();
    void makeImage();
    // The new line's colours, from the oldest (left, or bottom) end; length device pixels.
    void buildLine(std::vector<Zyk::Color>& line, const SpectrumData& data, int32 length) const;
    void scrollIn(const std::vector<Zyk::Color>& line);
};

} // namespace DSPKit
