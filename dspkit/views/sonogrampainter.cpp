/*
 * Shows spectra over time by keeping a bitmap that scrolls as new spectra arrive. paint() turns a
 * spectrum into one line of colours (buildLine), pushes it into the bitmap (scrollIn) and draws
 * the result, while drawImage() shows the bitmap again without adding a line. applyConfig() sets
 * the mode, and with it the axes, the scroll direction and the time span; setSize() recomputes the
 * span and starts a new bitmap. Width, height and scroll step are logical pixels, but colour lines
 * and bitmap rows are device pixels, so the content scale comes in where the two meet.
 */
#include "dspkit/views/sonogrampainter.h"

#include "platform/zykgui/themes/visualstyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace DSPKit
{

namespace
{

// Mixes channel by channel: 100 towards 200 at t = 0.25 gives 125. The clamp keeps a t outside 0
// to 1 from wrapping the byte, and the result is opaque whatever the alpha of a and b.
Zyk::Color blend(const Zyk::Color& a, const Zyk::Color& b, float t)
{
    auto channel = [t](Zyk::uint8 from, Zyk::uint8 to)
    { return Zyk::uint8(std::clamp(float(from) + (float(to) - float(from)) * t, 0.f, 255.f)); };
    return Zyk::Color(channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255);
}

// The image's pixels as Cairo keeps them: native 32-bit words, alpha in the top byte.
Zyk::uint32 packed(const Zyk::Color& c, Zyk::uint32 old)
{
    // The word keeps its old alpha byte; red 1, green 2, blue 3 over 0xFF000000 give 0xFF010203.
    return (old & 0xFF000000u) | (Zyk::uint32(c.red) << 16) | (Zyk::uint32(c.green) << 8) | c.blue;
}

Zyk::Color unpacked(Zyk::uint32 word)
{
    return Zyk::Color(Zyk::uint8(word >> 16), Zyk::uint8(word >> 8), Zyk::uint8(word), 255);
}

} // namespace

// TimeCurve

void SonogramPainter::TimeCurve::setSpan(float seconds)
{
    span = seconds;
    const float whole = std::trunc(seconds);
    // Rounds up, towards now for a negative span: -4.5 gives -4, the oldest whole second that is
    // still inside the picture.
    ceilSpan = int32(whole) + (seconds > whole ? 1 : 0);
    // A span of zero or more keeps the previous inverse, so nothing is divided by zero.
    if (seconds < 0)
        spanInverse = 1.f / -seconds;
    // One mark per whole second including 0: a span of -4.5 s has the five marks -4 to 0.
    markCount = 1 - ceilSpan;
}

int32 SonogramPainter::TimeCurve::countMarks(int32 kind)
{
    // A span above zero can make the count negative, hence the lower bound of 0.
    return (kind == 0 || kind == 1) ? std::max(0, markCount) : 0;
}

bool SonogramPainter::TimeCurve::getMark(double& position, char* label, int32 labelSize, int32 kind,
                                         int32 index)
{
    if (index < 0 || index >= countMarks(kind))
        return false;
    // Position runs from 0 at the oldest end to 1 at now. With a span of -4.5, index 0 lies at 0.5
    // / 4.5 = 0.11 and index 4 at exactly 1.
    position = (double(std::trunc(span)) - span + index) * spanInverse;
    if (label && labelSize > 0)
        std::snprintf(label, size_t(labelSize), "%ds", ceilSpan + index);
    return true;
}

// SonogramPainter

SonogramPainter::SonogramPainter(const Zyk::Rect& area)
    : SpectrumDisplay(area), colorMap(Zyk::makeShared<WaterfallColorMap>()),
      timeCurve(Zyk::makeShared<TimeCurve>())
{
    // Named with its class because virtual dispatch in a constructor goes no further down than
    // this class anyway. It makes the first bitmap.
    SonogramPainter::setSize(area);
}

SonogramPainter::~SonogramPainter() = default;

bool SonogramPainter::isTimed() const
{
    return mode == SpectrumConfig::kModeWaterfall || mode == SpectrumConfig::kModeSonogram ||
           mode == SpectrumConfig::kModeTiltedWaterfall;
}

// width * logFactor is the number of pixels per octave, so the tilt is 3 dB per octave spread over
// them: at 100 pixels per octave it is 0.03 dB per logical pixel.
void SonogramPainter::updateTilt()
{
    // No width (or no frequency span) gives no tilt rather than an infinite one.
    tiltPerPixel = (width > 0 && logFactor > 0) ? 3.f / (width * logFactor) : 0.f;
}

void SonogramPainter::setSize(const Zyk::Rect& area)
{
    // Must come first: the span, the bitmap and the tilt below are all worked out from the width
    // and height it stores.
    SpectrumDisplay::setSize(area);
    if (mode == SpectrumConfig::kModeWaterfall || mode == SpectrumConfig::kModeTiltedWaterfall)
        timeCurve->setSpan(-height * timeStep);
    else if (mode == SpectrumConfig::kModeSonogram)
        timeCurve->setSpan(-width * timeStep);
    makeImage();
    updateTilt();
}

void SonogramPainter::makeImage()
{
    // An empty view still gets a bitmap of one by one, so the size passed on is not zero.
    image = Zyk::makeShared<Zyk::Bitmap>(std::max(width, 1), std::max(height, 1), contentScale);
    Zyk::Graphics port(*image);
    drawBackground(port);
}

void SonogramPainter::setContentScale(float scale)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // scales.
    if (!(scale > 0.f) || scale == contentScale)
        return;
    contentScale = scale;
    makeImage();
}

void SonogramPainter::setScrollStep(int32 pixels)
{
    // A step below 1 would leave the picture standing still and make the inverse divide by zero.
    scrollStep = std::max(1, pixels);
    scrollStepInverse = 1.f / scrollStep;
}

void SonogramPainter::applyStyle(const Zyk::VisualStyle* style)
{
    if (!style)
        return;
    colorMap->applyStyle(style);
    SpectrumDisplay::applyStyle(style);
    if (isTimed())
    {
        // Read after the base class so that these keys win over the general ones; a missing key
        // leaves the current colour. They are looked up only if applyConfig() has already set a
        // timed mode.
        textColor = style->getColor("wf.text", textColor);
        gridColor = style->getColor("wf.grid", gridColor);
        fineColor = style->getColor("wf.fine", fineColor);
    }
}

void SonogramPainter::applyConfig(const SpectrumConfig& config)
{
    // The base class stores the mode and level range that the rest of this method reads.
    SpectrumDisplay::applyConfig(config);
    timeStep = config.timeStep;
    // Back to the defaults first, since a sonogram set earlier leaves the frequency scale linear
    // and horizontal false.
    frequencyScale->setLogarithmic(true);
    flipY = false;
    horizontal = true;
    float span = timeStep;
    if (mode == SpectrumConfig::kModeWaterfall || mode == SpectrumConfig::kModeTiltedWaterfall)
    {
        flipY = true;
        setXScale(frequencyScale.get());
        setYScale(timeCurve.get());
        // timeStep acts as seconds per logical pixel: 200 rows at 0.02 give a span of -4 s.
        span = -height * timeStep;
    }
    else if (mode == SpectrumConfig::kModeSonogram)
    {
        horizontal = false;
        frequencyScale->setLogarithmic(false);
        setXScale(timeCurve.get());
        setYScale(frequencyScale.get());
        span = -width * timeStep;
    }
    else
    {
        setXScale(frequencyScale.get());
        setYScale(levelScale.get());
    }
    timeCurve->setSpan(span);
    // Uses the stored range, not the one in config: with kFlagLevelAxisOnly set the base class
    // keeps the old levels, and the colours stay with them.
    colorMap->setRange(minLevel, maxLevel);
    updateTilt();
}

void SonogramPainter::buildLine(std::vector<Zyk::Color>& line, const SpectrumData& data, int32 length) const
{
    // Starts as background, so a spectrum without values yields a plain background line.
    line.assign(size_t(std::max(length, 0)), displayback);
    if (length < 1)
        return;
    int32 previous = 0;
    Zyk::Color previousColor = displayback;
    for (int32 i = 0; i < data.count; i++)
    {
        int32 at = 0;
        // Bins are spread evenly over the line: with 4 bins on 8 pixels they land on 0, 2, 4 and
        // 6. With many more bins than pixels the rounding can reach length itself, which the
        // bounds checks below then skip.
        if (horizontal)
            at = std::min(int32(double(i) * length / data.count + 0.5), length);
        else // the row from the bottom: low frequencies at the bottom
            at = (length - 1) - std::max(0, int32(length - 1 + 0.5 - int32(double(i) * length / data.count)));
        float level = data.values[i];
        // at counts device pixels but the tilt is per logical pixel, so the scale is divided out:
        // pixel 200 at scale 2 is tilted as pixel 100.
        if (mode == SpectrumConfig::kModeTiltedWaterfall)
            level += at * tiltPerPixel / contentScale;
        Zyk::Color colour;
        colorMap->colour(colour, level);
        const int32 span = at - previous;
        // Neighbouring or shared pixels are written directly, so of several bins on one pixel the
        // last one wins. Wider gaps are blended: from 2 to 4, pixel 3 is half of each colour and
        // pixel 4 is the new one.
        if (span < 2)
        {
            if (at >= 0 && at < length)
                line[size_t(at)] = colour;
        }
        else
        {
            for (int32 j = 1; j <= span; j++)
                if (previous + j < length)
                    line[size_t(previous + j)] = blend(previousColor, colour, float(j) / span);
        }
        previous = std::max(previous, at);
        previousColor = colour;
    }
    // The last bin starts before the end of the line, so its colour is carried on to the edge.
    for (int32 p = previous + 1; p < length; p++)
        line[size_t(p)] = previousColor;
}

void SonogramPainter::scrollIn(const std::vector<Zyk::Color>& line)
{
    Zyk::Bitmap::PixelAccess pixels(*image);
    Zyk::uint8* data = pixels.getData();
    if (!data)
        return;
    const int32 stride = pixels.getStride();
    const int32 w = pixels.getPixelWidth();
    const int32 h = pixels.getPixelHeight();
    auto pixel = [&](int32 x, int32 y) -> Zyk::uint32&
    { return *reinterpret_cast<Zyk::uint32*>(data + size_t(y) * size_t(stride) + size_t(x) * 4); };
    // The step is in logical pixels: a finer picture scrolls by as many more device pixels.
    const int32 g =
        std::min(std::max(1, int32(std::lround(scrollStep * image->getScale()))), horizontal ? h : w);
    if (horizontal)
    {
        // Upwards by g rows; the new strip is the bottom g rows.
        std::memmove(data, data + size_t(g) * size_t(stride), size_t(h - g) * size_t(stride));
        for (int32 x = 0; x < std::min(w, int32(line.size())); x++)
        {
            // After the move this row holds the line that was newest before, and the strip fades
            // from it to the new line. If the step fills the whole picture there is no such row,
            // and the new colour stands alone.
            const Zyk::Color before = h - g - 1 >= 0 ? unpacked(pixel(x, h - g - 1)) : line[size_t(x)];
            for (int32 s = 0; s < g; s++)
            {
                // The final row gets the pure new colour: with g = 4 the shares are 0.25, 0.5,
                // 0.75 and 1.
                const Zyk::Color c =
                    g >= 2 ? blend(before, line[size_t(x)], float(s + 1) / g) : line[size_t(x)];
                Zyk::uint32& word = pixel(x, h - g + s);
                word = packed(c, word);
            }
        }
    }
    else
    {
        // To the left by g columns; the new strip is the right g columns, low frequencies at the bottom.
        for (int32 y = 0; y < h; y++)
        {
            unsigned char* row = data + size_t(y) * size_t(stride);
            std::memmove(row, row + size_t(g) * 4, size_t(w - g) * 4);
        }
        for (int32 a = 0; a < std::min(h, int32(line.size())); a++)
        {
            // line[0] is the lowest frequency and goes to the bottom row, as bitmap rows count
            // from the top.
            const int32 y = h - 1 - a;
            const Zyk::Color before = w - g - 1 >= 0 ? unpacked(pixel(w - g - 1, y)) : line[size_t(a)];
            for (int32 s = 0; s < g; s++)
            {
                const Zyk::Color c =
                    g >= 2 ? blend(before, line[size_t(a)], float(s + 1) / g) : line[size_t(a)];
                Zyk::uint32& word = pixel(w - g + s, y);
                word = packed(c, word);
            }
        }
    }
}

void SonogramPainter::paint(Zyk::Graphics& port, const SpectrumData& data)
{
    if (!isTimed())
    {
        // Also the end of the path from SpectrumDisplay::drawImage(), which calls the virtual
        // paint(); naming the base class here keeps that from looping.
        SpectrumDisplay::paint(port, data);
        return;
    }
    // Each call with data scrolls the picture once, so a plain repaint belongs in drawImage().
    if (image && data.values && data.count > 0 && width > 0 && height > 0)
    {
        std::vector<Zyk::Color> line;
        buildLine(line, data, horizontal ? image->getPixelWidth() : image->getPixelHeight());
        scrollIn(line);
    }
    drawImage(port, data);
}

void SonogramPainter::drawImage(Zyk::Graphics& port, const SpectrumData& data)
{
    if (!isTimed())
    {
        SpectrumDisplay::drawImage(port, data);
        return;
    }
    if (!image)
        return;
    port.drawBitmap(*image, {0, 0, width, height});
}

void SonogramPainter::paintScale(Zyk::Graphics& port)
{
    if (!isTimed())
    {
        SpectrumDisplay::paintScale(port);
        return;
    }
    // The grid calls take their area from rect, so it is narrowed to a strip along the bottom and
    // then the left edge. The grid thus becomes short ticks beside the picture, and rect is put
    // back afterwards.
    const Zyk::Rect whole = rect;
    rect = {0, 0, width, height};
    drawXLabels(port);
    drawYLabels(port);
    const int32 strip = int32(font.size + 3.5f);
    rect = {0, height - strip, width, height};
    drawXGrid(port, false);
    rect = {0, 0, strip, height};
    drawYGrid(port, false);
    rect = whole;
    port.drawRect({0, 0, width, height}, Zyk::Pen{gridColor, 1.f});
}

void SonogramPainter::paintXLabels(Zyk::Graphics& port)
{
    if (horizontal)
        drawXLabels(port);
}

void SonogramPainter::paintLegend(Zyk::Graphics& port, const Zyk::Rect& area)
{
    const int32 w = area.getWidth();
    const int32 h = area.getHeight();
    if (w < 1 || h < 1)
        return;
    auto legend = Zyk::makeShared<Zyk::Bitmap>(w, h, contentScale);
    {
        Zyk::Graphics bar(*legend);
        const bool upright = w < h;
        const int32 steps = upright ? h : w;
        for (int32 i = 0; i < steps; i++)
        {
            // An upright bar has the top level in its first row; a bar lying across starts with
            // the lowest level at the left.
            const float level = upright ? minLevel + (maxLevel - minLevel) * float(h - i) / h
                                        : minLevel + (maxLevel - minLevel) * float(i) / w;
            Zyk::Color colour;
            colorMap->colour(colour, level);
            bar.fillRect(upright ? Zyk::Rect{0, i, w, i + 1} : Zyk::Rect{i, 0, i + 1, h},
                         Zyk::SolidBrush{colour});
        }
    }
    port.drawBitmap(*legend, area);

    const Zyk::Rect whole = rect;
    // These references keep the current axes alive while the level scale takes their place; axes,
    // flip and rect are all restored at the end.
    Zyk::SharedPtr<IScale> oldX = xScale;
    Zyk::SharedPtr<IScale> oldY = yScale;
    const bool oldFlip = flipY;
    if (w < h)
    {
        setYScale(levelScale.get());
        // A waterfall flips its time axis, but the levels of the bar must rise upwards.
        flipY = false;
        rect = area;
        drawYLabels(port);
        // On a narrow bar the ticks take at most about 0.3 of the width: 6 pixels of 20.
        const int32 strip = std::min(int32(font.size + 1.5f), int32(std::lround(0.3 * w)));
        rect = {area.left, area.top, area.left + strip, area.bottom};
        drawYGrid(port, false);
    }
    else
    {
        setXScale(levelScale.get());
        rect = area;
        drawXLabels(port);
        const int32 strip = int32(font.size + 1.5f);
        rect = {area.left, area.bottom - strip, area.right, area.bottom};
        drawXGrid(port, false);
    }
    rect = whole;
    flipY = oldFlip;
    setXScale(oldX.get());
    setYScale(oldY.get());
    port.drawRect(area, Zyk::Pen{gridColor, 1.f});
}

std::string SonogramPainter::readout(int32 x, int32 y) const
{
    if (!isTimed())
        return SpectrumDisplay::readout(x, y);
    if (width < 1 || height < 1)
        return {};
    auto timePart = [&](double seconds)
    {
        // Less than a second ago reads in milliseconds, such as -250.0 ms; from -1 s back it reads
        // in seconds, such as -2.50 s.
        if (seconds > -1.0)
            return readoutLabel(kReadoutTime) + ": " + formatFixed(seconds * 1000.0, 1) + " ms";
        return readoutLabel(kReadoutTime) + ": " + formatFixed(seconds, 2) + " s";
    };
    if (mode == SpectrumConfig::kModeSonogram)
    {
        // A one-row picture has no frequency span: it reads as the lowest frequency.
        const double fraction = height > 1 ? double(y) / (height - 1) : 1.0;
        // Linear to match the sonogram's axis: row 0 gives maxFreq and the last row minFreq.
        const double hz = (1.0 - fraction) * (maxFreq - minFreq) + minFreq;
        return frequencyPart(hz) + " | " + timePart(-(width - x) * double(timeStep));
    }
    // Equal steps in x are equal ratios: halfway between 20 and 20000 Hz lies about 632 Hz.
    const double hz = std::exp2(log2MinFreq + double(x) / width * (log2MaxFreq - log2MinFreq));
    std::string text = frequencyPart(hz) + " | ";
    if (mode == SpectrumConfig::kModeWaterfall)
        text += timePart(-(height - y) * double(timeStep));
    return text;
}

} // namespace DSPKit
