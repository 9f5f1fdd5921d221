/*
 * Draws a single spectrum as bars, columns or a tilted curve, and tells which frequency and level
 * lie under a point. applyConfig() turns the level and frequency ranges into factors, and levelY()
 * and frequencyX() use these to map values to pixels; readout() goes the other way. setSize()
 * should come before applyConfig(), whose slope per pixel is worked out from the current width and
 * height. paint() checks the data once and picks the painter for the mode, so the private painters
 * rely on having at least one value and a non-empty area.
 */
#include "dspkit/views/spectrumdisplay.h"

#include "dspkit/views/linebatch.h"

#include "framework/core/text/localstring.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zyktext/cstring.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace DSPKit
{

ZYK_BEGIN_LOCAL_STRINGS("SpectrumDisplay")
const Zyk::LocalString kFreq("Freq");
const Zyk::LocalString kTime("Time");
const Zyk::LocalString kLevel("Level");
const Zyk::LocalString kNote("Note");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr int32 kBatchPoints = 16384;
// Below the lowest note the read-out names (A at 13.75 Hz).
constexpr double kLowestNoteHz = 13.75;
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The FFT mode's batches, made on first use and kept for the life of the process.
LineBatch& fftBatch(int32 which)
{
    // Shared by every display in the process, so a painter sets its pen colours before adding
    // lines and flushes before it returns; otherwise its lines would come out in another view's
    // colours.
    static LineBatch* batches[3] = {new LineBatch(kBatchPoints, {{}, 1.f}),
                                    new LineBatch(kBatchPoints, {{}, 1.f}),
                                    new LineBatch(kBatchPoints, {{}, 3.f})};
    return *batches[which];
}

int32 roundAway(double v)
{
    // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return int32(std::lround(v));
}

} // namespace

std::string readoutLabel(int32 which)
{
    // The order must match the ReadoutLabel enum, as which is used directly as the index and is
    // not checked.
    const Zyk::LocalString* labels[] = {&kFreq, &kTime, &kLevel, &kNote};
    return Zyk::MutableCString(labels[which]->getText(), Zyk::kEncodingUTF8).str();
}

std::string formatFixed(double value, int32 decimals)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

SpectrumDisplay::SpectrumDisplay(const Zyk::Rect& area)
    : GraphPainter(area, nullptr, nullptr), frequencyScale(Zyk::makeShared<FrequencyScale>()),
      levelScale(Zyk::makeShared<LevelScale>()), log2MinFreq(std::log2(20.f)),
      log2MaxFreq(std::log2(20000.f)), logFactor(1.f / (std::log2(20000.f) - std::log2(20.f)))
{
    // The base class was built with null axes because the scales are members and did not exist yet
    // at that point.
    setXScale(frequencyScale.get());
    setYScale(levelScale.get());
    SpectrumDisplay::setSize(area);
}

SpectrumDisplay::~SpectrumDisplay() = default;

void SpectrumDisplay::setSize(const Zyk::Rect& area)
{
    rect = area;
    // An inverted rectangle counts as empty, which the painters test for, while rect keeps the
    // area as given.
    width = std::max(0, area.getWidth());
    height = std::max(0, area.getHeight());
}

void SpectrumDisplay::applyStyle(const Zyk::VisualStyle* style)
{
    if (!style)
        return;
    fillColor = style->getColor("fft.fillColor", fillColor);
    frameColor = style->getColor("fft.frameColor", frameColor);
    displayback = style->getColor("displayback", displayback);
    // The order matters from here: peak, average and curve colours fall back to the frame colour
    // just read, and the side colour to the curve colour.
    peakColor = style->getColor("fft.peakColor", frameColor);
    avgColor = style->getColor("fft.avgColor", frameColor);
    curveColor = style->getColor("fft.curveColor", frameColor);
    sideColor = style->getColor("fft.sideColor", curveColor);
    backImage = style->getImage("backimage", 1.f);
    readStyle(style);
}

void SpectrumDisplay::applyConfig(const SpectrumConfig& config)
{
    mode = config.mode;
    // With this flag the new range reaches only the axis labels; drawing and read-out keep the old
    // levels.
    if (!(config.flags & SpectrumConfig::kFlagLevelAxisOnly))
    {
        minLevel = config.minLevel;
        maxLevel = config.maxLevel;
        // Negative, because rows count downwards as levels fall: -96 to 0 dB gives -1/96. An empty
        // range gives 0, which puts each level on row 0.
        levelFactor = minLevel != maxLevel ? 1.f / (minLevel - maxLevel) : 0.f;
    }
    levelScale->setRange(config.minLevel, config.maxLevel);
    if (config.minFreq != minFreq || config.maxFreq != maxFreq)
    {
        minFreq = config.minFreq;
        maxFreq = config.maxFreq;
        // A range that is empty or not above 0 Hz keeps the old factors: no log(0), no 1/0.
        if (maxFreq > minFreq && minFreq > 0)
        {
            log2MinFreq = std::log2(minFreq);
            log2MaxFreq = std::log2(maxFreq);
            logFactor = 1.f / (log2MaxFreq - log2MinFreq);
            linearFactor = 1.f / (maxFreq - minFreq);
        }
        frequencyScale->setRange(minFreq, maxFreq);
    }
    if (width > 0)
        slopePerPixel = height * (levelFactor * -3.f) / (width * logFactor);
}

int32 SpectrumDisplay::levelY(float level) const
{
    // maxLevel maps to row 0 and minLevel to height: with -96 to 0 dB on 200 rows, -24 dB falls on
    // row 50.
    return roundAway(double(level - maxLevel) * levelFactor * height);
}

int32 SpectrumDisplay::clampY(int32 y) const
{
    // The inner max keeps the upper bound from dropping below 0 on an empty view, which std::clamp
    // does not allow.
    return std::clamp(y, 0, std::max(0, height - 1));
}

float SpectrumDisplay::frequencyX(float hz) const
{
    // hz must be above zero for the logarithm; paintBars() clamps its band edges to the frequency
    // range first.
    return (std::log2(hz) - log2MinFreq) * width * logFactor;
}

void SpectrumDisplay::drawBackground(Zyk::Graphics& port)
{
    const Zyk::Rect area{0, 0, width, height};
    // Relies on the order of the mode constants: the back image is used only for modes numbered
    // below kModeWaterfall.
    if (mode < SpectrumConfig::kModeWaterfall && backImage)
        port.drawImage(*backImage, area);
    else
        port.fillRect(area, Zyk::SolidBrush{displayback});
}

void SpectrumDisplay::paint(Zyk::Graphics& port, const SpectrumData& data)
{
    if (!data.values || data.count < 1 || width < 1 || height < 1)
        return;
    switch (mode)
    {
    case SpectrumConfig::kModeOctave:
    case SpectrumConfig::kModeThirdOctave:
        paintBars(port, data);
        break;
    case SpectrumConfig::kModeFFT:
        paintFFT(port, data);
        break;
    case SpectrumConfig::kModeFFTCurve:
        paintCurve(port, data);
        break;
    default:
        break;
    }
}

void SpectrumDisplay::paintBars(Zyk::Graphics& port, const SpectrumData& data)
{
    const bool third = mode == SpectrumConfig::kModeThirdOctave;
    const float* edges = third ? kThirdOctaveBandEdges : kOctaveBandEdges;
    // Limited by both the data and the edge table, so neither is read past its end.
    const int32 bands = std::min(data.count, third ? kThirdOctaveBandCount : kOctaveBandCount);
    const int32 gap = compact ? 1 : 2;
    int32 xStart = 0;
    for (int32 i = 0; i < bands; i++)
    {
        const int32 y = clampY(levelY(data.values[i]));
        int32 xEnd = width;
        // edges[i] is the upper edge of band i, and the last band drawn runs to the right border
        // whatever its edge. Bands wholly below minFreq end at column 0 and get no bar.
        if (i != bands - 1)
            xEnd = int32(std::max(0.f, frequencyX(std::clamp(edges[i], minFreq, maxFreq))) + 0.5f);
        if (xEnd > 1)
            port.fillRect({xStart + gap, y, xEnd, height}, Zyk::SolidBrush{fillColor});
        auto levelLine = [&](float value, Zyk::Color color, float lineWidth)
        {
            // The half pixel puts the line in the middle of a pixel row.
            const float at = float(clampY(levelY(value))) + 0.5f;
            port.drawLine(float(xStart + gap), at, float(xEnd), at, Zyk::Pen{color, lineWidth});
        };
        // Hold and average marks at or beyond the ends of the range are left out here, not moved
        // to the border.
        if (data.hold && data.hold[i] > minLevel && data.hold[i] < maxLevel && xEnd > 1)
            levelLine(data.hold[i], peakColor, 1.f);
        if (data.average && data.average[i] > minLevel && data.average[i] < maxLevel)
            levelLine(data.average[i], avgColor, 3.f);
        xStart = xEnd;
    }
}

void SpectrumDisplay::paintFFT(Zyk::Graphics& port, const SpectrumData& data)
{
    LineBatch& columns = fftBatch(0);
    LineBatch& holds = fftBatch(1);
    LineBatch& averages = fftBatch(2);
    columns.getPen().color = frameColor;
    holds.getPen().color = peakColor;
    averages.getPen().color = avgColor;
    // Hold and average lines on whole pixel rows: below the range at the bottom edge, above it
    // on the top row.
    auto lineY = [&](float value)
    {
        if (value < minLevel)
            return float(height) + 0.5f;
        if (value > maxLevel)
            return 0.5f;
        return float(levelY(value)) + 0.5f;
    };
    const double step = double(width) / data.count;
    double edge = 0;
    for (int32 i = 0; i < data.count; i++)
    {
        const int32 y = clampY(levelY(data.values[i]));
        const int32 x0 = roundAway(edge);
        // The right end is rounded exactly like the next bin's left end, so columns neither
        // overlap nor leave gaps. With 600 bins on 300 pixels the step is 0.5: bin 0 covers column
        // 0, bin 1 covers none and bin 2 covers column 1. The min catches rounding errors that add
        // up in edge.
        const int32 x1 = std::min(roundAway(edge + step), width);
        for (int32 c = x0; c < x1; c++)
            columns.addLine(port, {float(c) + 0.5f, float(y)}, {float(c) + 0.5f, float(height)});
        if (data.hold)
            holds.addLine(port, {float(x0), lineY(data.hold[i])}, {float(x1), lineY(data.hold[i])});
        if (data.average)
            averages.addLine(port, {float(x0), lineY(data.average[i])}, {float(x1), lineY(data.average[i])});
        edge += step;
    }
    columns.flush(port);
    if (data.hold)
        holds.flush(port);
    if (data.average)
        averages.flush(port);
}

void SpectrumDisplay::paintCurve(Zyk::Graphics& port, const SpectrumData& data)
{
    if (!data.average)
        return;
    // Holds two points for each of the count + 1 lines added below, with one pair to spare.
    LineBatch batch(2 * (data.count + 2), {curveColor, 1.f});
    batch.setSmoothing(true);
    const double step = double(width) / data.count;
    float previousX = 0;
    float previousY = float(clampY(levelY(data.average[0])));
    for (int32 i = 0; i < data.count; i++)
    {
        // Each point sits at the middle of its bin: with a step of 10, bin 0 is at column 5.
        const int32 x = std::min(int32((i + 0.5) * step + 0.5), width);
        // Tilted up by 3 dB per octave, so pink noise lies flat.
        const int32 y = clampY(
            roundAway(double(data.average[i] - maxLevel) * levelFactor * height - x * double(slopePerPixel)));
        batch.addLine(port, {previousX, previousY}, {float(x), float(y)});
        previousX = float(x);
        previousY = float(y);
    }
    // The last bin's middle lies short of the border, so the curve is carried on level to the
    // right edge.
    batch.addLine(port, {previousX, previousY}, {float(width), previousY});
    batch.flush(port);
}

void SpectrumDisplay::paintSecondary(Zyk::Graphics& port, const SpectrumData& data)
{
    const Zyk::Color curve = curveColor;
    // Among the painters here paintCurve() is the one that reads curveColor; the swap lasts only
    // for this call.
    curveColor = sideColor;
    paint(port, data);
    curveColor = curve;
}

void SpectrumDisplay::paintScale(Zyk::Graphics& port)
{
    drawXGrid(port, compact);
    // The curve mode gets no level grid: its curve is tilted, so a row stands for a different
    // level at each column.
    if (mode < SpectrumConfig::kModeFFTCurve)
        drawYGrid(port, compact);
    port.drawRect({0, 0, width, height}, Zyk::Pen{gridColor, 1.f});
}

void SpectrumDisplay::drawSlopeLine(Zyk::Graphics& port, Zyk::Point point)
{
    if (mode != SpectrumConfig::kModeFFT)
        return;
    LineBatch batch(2, {peakColor, 2.f});
    batch.setSmoothing(true);
    // Both ends are worked out from the point, and the line falls to the right. A slope of 0.06
    // through (500, 100) on a width of 1000 runs from row 70 to row 130.
    batch.addLine(port, {0.f, float(point.y - roundAway(point.x * double(slopePerPixel)))},
                  {float(width), float(point.y + roundAway((width - point.x) * double(slopePerPixel)))});
    batch.flush(port);
}

ZYK_BEGIN_GCC12_STRING_BUILDING
std::string SpectrumDisplay::notePart(double hz)
{
    // The negated test also returns an empty text for NaN, before the logarithm is taken.
    if (!(hz >= kLowestNoteHz))
        return {};
    // Semitones counted so that A4 at 440 Hz is 69; the lowest note allowed, 13.75 Hz, is 9. k is
    // the nearest whole note, and 69 gives name index 9 (A) and octave 69 / 12 - 1 = 4.
    const double n = 12.0 * std::log2(hz / 440.0) + 69.0;
    const int32 k = int32(n + 0.5);
    std::string text = " | " + readoutLabel(kReadoutNote) + ": ";
    text += kNoteNames[(k + 12) % 12];
    text += std::to_string(k / 12 - 1);
    // Cents are offset by 50 so that the remainder stays positive, and 50 means exactly in tune.
    // For 452 Hz n is about 69.466, which gives 97 and thus 47ct.
    const int32 cents = int32(n * 100.0 + 50.5) % 100;
    if (cents != 50)
        text += " " + std::to_string(cents - 50) + "ct";
    return text;
}
ZYK_END_GCC12_STRING_BUILDING

std::string SpectrumDisplay::frequencyPart(double hz)
{
    return readoutLabel(kReadoutFreq) + ": " + formatFixed(hz, 1) + " Hz" + notePart(hz);
}

std::string SpectrumDisplay::readout(int32 x, int32 y) const
{
    if (width < 1 || height < 1)
        return {};
    const double hz = std::exp2(log2MinFreq + double(x) / width * (log2MaxFreq - log2MinFreq));
    std::string text;
    if (mode == SpectrumConfig::kModeOctave || mode == SpectrumConfig::kModeThirdOctave)
    {
        const bool third = mode == SpectrumConfig::kModeThirdOctave;
        const float* edges = third ? kThirdOctaveBandEdges : kOctaveBandEdges;
        const int32 bands = third ? kThirdOctaveBandCount : kOctaveBandCount;
        int32 band = 0;
        // Stops at the first band whose upper edge reaches hz, or at the last band if none does.
        // Band 0 is shown as starting from 0 Hz.
        while (band < bands - 1 && edges[band] < hz)
            band++;
        text = readoutLabel(kReadoutFreq) + ": " + formatFixed(band > 0 ? edges[band - 1] : 0.0, 0) + " - " +
               formatFixed(edges[band], 0) + " Hz";
    }
    else
        text = frequencyPart(hz);
    double atY = y;
    if (mode == SpectrumConfig::kModeFFTCurve)
        atY += x * double(slopePerPixel);
    // The inverse of levelY(): with -96 to 0 dB on 200 rows, row 50 gives 96 * 150 / 200 - 96 =
    // -24 dB.
    const double level = double(maxLevel - minLevel) * (height - atY) / height + minLevel;
    return text + " | " + readoutLabel(kReadoutLevel) + ": " + formatFixed(level, 1) + " dB";
}

} // namespace DSPKit
