// SpectrumDisplay: the painter of the spectrum views' non-timed modes on top of the graph
// painter: band bars (octave and third octave), the stepped FFT, the tilted average curve, the
// background, the crosshair's -3 dB/octave slope line and the read-out text under the mouse.
// It owns the two axes (frequency across, level up). Level ranges of zero width map every level
// to the top instead of dividing by zero.
//
// Owned by its view (or the EQ display); draws at the port's origin. Main thread only.
#pragma once

#include "dspkit/spectrumconfig.h"
#include "dspkit/spectrumoutput.h"
#include "dspkit/views/axisscales.h"
#include "dspkit/views/graphpainter.h"

#include <string>

namespace DSPKit
{

class SpectrumDisplay : public GraphPainter
{
public:
    explicit SpectrumDisplay(const Zyk::Rect& rect);
    ~SpectrumDisplay() override;

    void setRect(const Zyk::Rect& area) override { setSize(area); }
    virtual void setSize(const Zyk::Rect& area);
    virtual void paint(Zyk::Graphics& port, const SpectrumData& data);
    virtual void paintScale(Zyk::Graphics& port);
    virtual void paintXLabels(Zyk::Graphics& port) { drawXLabels(port); }
    // "fft.fillColor", "fft.frameColor", "displayback", "fft.peakColor", "fft.avgColor",
    // "fft.curveColor", "fft.sideColor", "backimage", then the graph's keys.
    virtual void applyStyle(const Zyk::VisualStyle* style);
    virtual void applyConfig(const SpectrumConfig& config);
    virtual void setSampleRate(float rate) { sampleRate = rate; }

    void drawBackground(Zyk::Graphics& port);
    // The stored picture of the timed modes, else a paint.
    virtual void drawImage(Zyk::Graphics& port, const SpectrumData& data) { paint(port, data); }
    // The FFT mode's -3 dB/octave reference line through the point.
    void drawSlopeLine(Zyk::Graphics& port, Zyk::Point point);
    // A second spectrum over the first, in the side colour.
    void paintSecondary(Zyk::Graphics& port, const SpectrumData& data);
    // What lies under the point: "Freq: 440.0 Hz | Note: A4 | Level: -12.0 dB".
    virtual std::string readout(int32 x, int32 y) const;
    // " | Note: A4 47ct" for a frequency, empty below 13.75 Hz.
    static std::string notePart(double hz);
    // "Freq: 452.0 Hz" and the note part.
    static std::string frequencyPart(double hz);

    int32 getMode() const { return mode; }
    int32 getWidth() const { return width; }
    int32 getHeight() const { return height; }
    float getSlopePerPixel() const { return slopePerPixel; }
    FrequencyScale* getFrequencyScale() const { return frequencyScale.get(); }
    LevelScale* getLevelScale() const { return levelScale.get(); }

    Zyk::Color frameColor{0, 0, 0, 255};
    Zyk::Color fillColor{0, 0, 0, 255};
    Zyk::Color displayback{0, 0, 0, 255};
    Zyk::Color peakColor{0, 0, 0, 255};
    Zyk::Color avgColor{0, 0, 0, 255};
    Zyk::Color curveColor{0, 0, 0, 255};
    Zyk::Color sideColor{0, 0, 0, 255};
    // Compact views: 1-pixel bar gaps, grids with their edges.
    bool compact = false;

protected:
    Zyk::SharedPtr<Zyk::Image> backImage;
    Zyk::SharedPtr<FrequencyScale> frequencyScale;
    Zyk::SharedPtr<LevelScale> levelScale;
    int32 mode = SpectrumConfig::kModeNone;
    float minLevel = -96.f;
    float maxLevel = 0.f;
    float levelFactor = -1.f / 96.f;
    float minFreq = 20.f;
    float maxFreq = 20000.f;
    float linearFactor = 1.f / 19980.f;
    float log2MinFreq;
    float log2MaxFreq;
    float logFactor;
    float sampleRate = 44100.f;
    float slopePerPixel = 0.f;
    int32 width = 0;
    int32 height = 0;

    // Level to a row, rounded halves away from zero (not clamped).
    int32 levelY(float level) const;
    int32 clampY(int32 y) const;
    // Frequency to a column on the logarithmic axis.
    float frequencyX(float hz) const;

private:
    void paintBars(Zyk::Graphics& port, const SpectrumData& data);
    void paintFFT(Zyk::Graphics& port, const SpectrumData& data);
    void paintCurve(Zyk::Graphics& port, const SpectrumData& data);
};

// The translated names of the read-out's parts.
enum ReadoutLabel : int32
{
    kReadoutFreq,
    kReadoutTime,
    kReadoutLevel,
    kReadoutNote
};
std::string readoutLabel(int32 which);

// Fixed-point text of a number, independent of the C locale.
std::string formatFixed(double value, int32 decimals);

} // namespace DSPKit
