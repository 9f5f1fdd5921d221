// The spectrum painters drawn headless into a bitmap: bars, FFT columns, the tilted curve, the
// scrolling waterfall, and the read-out texts.
#include "dspkit/views/sonogrampainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DSPKit;
using Zyk::Color;

namespace
{

// The pixels read as alpha, red, green, blue from the highest byte down. The green and red here
// match the fill and peak colours set by colourPainter.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kFill = 0xFF00FF00;
constexpr uint32_t kPeak = 0xFFFF0000;

// The default range of 96 dB makes rows easy to work out: on 100 rows, -24 dB lies at row 25. The
// flags are cleared so that no option alters the drawing.
SpectrumConfig configFor(int32 mode, float minLevel = -96, float maxLevel = 0)
{
    SpectrumConfig config;
    config.mode = mode;
    config.minLevel = minLevel;
    config.maxLevel = maxLevel;
    config.flags = 0;
    return config;
}

// A black bitmap with a port drawing into it. The bitmap must stay declared before the port,
// because members are built in that order and the port is made from it. Pixels no painter touched
// read as kBlack.
struct Canvas
{
    Zyk::SharedPtr<Zyk::Bitmap> bitmap;
    Zyk::Graphics port;
    Canvas(int32 w, int32 h) : bitmap(Zyk::makeShared<Zyk::Bitmap>(w, h)), port(*bitmap)
    {
        port.fillRect({0, 0, w, h}, Zyk::SolidBrush{Color(0, 0, 0)});
    }
    uint32_t at(int32 x, int32 y) const { return bitmap->getPixel(x, y); }
};

// Bars, peaks and averages each get a pure primary colour, so a test can recognise one of them by
// a single colour channel.
void colourPainter(SpectrumDisplay& painter)
{
    painter.fillColor = Color(0, 255, 0);
    painter.frameColor = Color(0, 255, 0);
    painter.peakColor = Color(255, 0, 0);
    painter.avgColor = Color(0, 0, 255);
    painter.curveColor = Color(255, 255, 255);
}

} // namespace

// Each bar leaves two columns free at its left: the first starts at column 2, and the second,
// whose band begins at 47, at column 49.
TEST(SpectrumDisplay, OctaveBarsStartAfterTheGapAndTheLastEndsAtTheRightEdge)
{
    SpectrumDisplay painter({0, 0, 400, 100});
    painter.applyConfig(configFor(SpectrumConfig::kModeOctave));
    colourPainter(painter);
    std::vector<float> values(kOctaveBandCount, -48.f);
    Canvas canvas(400, 100);
    painter.paint(canvas.port, {values.data(), nullptr, nullptr, kOctaveBandCount});
    // The 45 Hz edge: (log2 45 - log2 20) / (log2 20000 - log2 20) * 400 = 46.96.
    EXPECT_EQ(canvas.at(1, 99), kBlack);
    EXPECT_EQ(canvas.at(2, 99), kFill);
    EXPECT_EQ(canvas.at(46, 99), kFill);
    EXPECT_EQ(canvas.at(47, 99), kBlack);
    EXPECT_EQ(canvas.at(48, 99), kBlack);
    EXPECT_EQ(canvas.at(49, 99), kFill);
    EXPECT_EQ(canvas.at(399, 99), kFill);
    // -48 dB of a -96 .. 0 range: the bars start at row 50.
    EXPECT_EQ(canvas.at(10, 50), kFill);
    EXPECT_EQ(canvas.at(10, 49), kBlack);
}

// The two kinds of drawing treat the top differently: a bar's hold line at exactly the highest
// level is left out, while the FFT moves a hold above the range to row 0.
TEST(SpectrumDisplay, HoldAtTheTopOfTheRangeDrawsNoBarLineButTheFFTDrawsAboveItAtTheTop)
{
    SpectrumDisplay bars({0, 0, 400, 100});
    bars.applyConfig(configFor(SpectrumConfig::kModeOctave));
    colourPainter(bars);
    std::vector<float> values(kOctaveBandCount, -90.f);
    std::vector<float> holds(kOctaveBandCount, 0.f); // exactly maxLevel
    // The one hold inside the range: 24 / 96 * 100 puts its line at row 25.
    holds[5] = -24.f;
    Canvas canvas(400, 100);
    bars.paint(canvas.port, {values.data(), holds.data(), nullptr, kOctaveBandCount});
    EXPECT_EQ(canvas.at(10, 0), kBlack);
    const int32 x = 230; // within band 5 (710 .. 1400 Hz: columns 209 .. 246)
    EXPECT_EQ(canvas.at(x, 25), kPeak);

    SpectrumDisplay fft({0, 0, 100, 100});
    fft.applyConfig(configFor(SpectrumConfig::kModeFFT));
    colourPainter(fft);
    std::vector<float> points(10, -90.f);
    std::vector<float> high(10, 6.f); // above maxLevel
    Canvas fftCanvas(100, 100);
    fft.paint(fftCanvas.port, {points.data(), high.data(), nullptr, 10});
    // Only the red channel is compared, so a line blended with what lies under it still passes.
    EXPECT_EQ(fftCanvas.at(50, 0) & 0x00FF0000, 0x00FF0000u) << std::hex << fftCanvas.at(50, 0);
    EXPECT_EQ(fftCanvas.at(50, 99), kFill); // the columns
    EXPECT_EQ(fftCanvas.at(50, 50), kBlack);
}

// The curve view raises levels by 3 dB per octave from the lowest frequency on, so a signal
// falling at that rate must come out level.
TEST(SpectrumDisplay, PinkNoiseCurveIsHorizontal)
{
    const int32 width = 400;
    const int32 height = 200;
    SpectrumDisplay painter({0, 0, width, height});
    painter.applyConfig(configFor(SpectrumConfig::kModeFFTCurve));
    colourPainter(painter);
    const int32 count = 100;
    // The main curve is kept at the bottom of the range, well below the average line that is
    // measured.
    std::vector<float> values(count, -96.f);
    std::vector<float> average(count);
    // The reciprocal of the octaves shown: log2(20000 / 20) = 9.97. Below, x / (width * logFactor)
    // is therefore the distance from the left edge in octaves.
    const double logFactor = 1.0 / (std::log2(20000.0) - std::log2(20.0));
    for (int32 i = 0; i < count; i++)
    {
        // The pixel column of the point's centre, rounded to the nearest: 100 points on 400
        // columns put point 0 at column 2.
        const double x = std::floor((i + 0.5) * width / count + 0.5);
        average[size_t(i)] = float(-30.0 - 3.0 * x / (width * logFactor)); // -3 dB per octave
    }
    Canvas canvas(width, height);
    painter.paint(canvas.port, {values.data(), nullptr, average.data(), count});
    auto brightestRow = [&](int32 x)
    {
        int32 best = -1;
        uint32_t bestValue = 0;
        for (int32 y = 0; y < height; y++)
        {
            const uint32_t v = canvas.at(x, y) & 0xFF;
            // The comparison is strict, so among equally bright rows the topmost wins. The white
            // main curve also has full blue, but it runs lower and can't displace the average
            // line.
            if (v > bestValue)
                bestValue = v, best = y;
        }
        return best;
    };
    const int32 row = brightestRow(20);
    // 30 / 96 * 200 = 62.5, rounded to row 63: the level at the left edge, where the tilt is still
    // zero.
    EXPECT_EQ(row, int32(std::lround(30.0 / 96 * height)));
    for (int32 x : {100, 200, 300, 380})
        EXPECT_EQ(brightestRow(x), row) << x;
}

// Equal limits make both the level span and the frequency span zero. The slope and the texts must
// stay finite all the same.
TEST(SpectrumDisplay, ZeroWidthRangesDrawWithoutDividingByZero)
{
    SpectrumDisplay painter({0, 0, 100, 50});
    SpectrumConfig config = configFor(SpectrumConfig::kModeFFT, -20, -20);
    config.minFreq = config.maxFreq = 1000;
    painter.applyConfig(config);
    colourPainter(painter);
    std::vector<float> values(10, -20.f);
    Canvas canvas(100, 50);
    painter.paint(canvas.port, {values.data(), nullptr, nullptr, 10});
    EXPECT_TRUE(std::isfinite(painter.getSlopePerPixel()));
    const std::string text = painter.readout(50, 25);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;

    // A painter without any area has no position to read and returns an empty text.
    SonogramPainter sonogram({0, 0, 0, 0});
    sonogram.applyConfig(configFor(SpectrumConfig::kModeSonogram));
    EXPECT_EQ(sonogram.readout(0, 0), "");
    // With a single row, top and bottom coincide; it must read as the lowest frequency.
    sonogram.setSize({0, 0, 10, 1});
    EXPECT_EQ(sonogram.readout(5, 0).rfind("Freq: 20.0 Hz", 0), 0u) << sonogram.readout(5, 0);
}

TEST(SpectrumReadout, NotesAndCents)
{
    struct Case
    {
        double hz;
        const char* text;
    };
    // Cents are the distance to the nearest note, 1200 * log2(452 / 440) = 46.6, shown as 47, and
    // are left out for an exact hit. A frequency as low as 13.7 Hz gets no note part at all.
    const Case cases[] = {
        {440.0, " | Note: A4"}, {452.0, " | Note: A4 47ct"},  {261.6255653, " | Note: C4"}, {13.7, ""},
        {27.5, " | Note: A0"},  {430.0, " | Note: A4 -40ct"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpectrumDisplay::notePart(c.hz), c.text) << c.hz;
}

TEST(SpectrumReadout, TextsOfEachMode)
{
    struct Case
    {
        int32 mode;
        int32 x;
        int32 y;
        std::string text;
    };
    const double timeStep = 512.0 / 44100.0;
    // The times count back from the newest line. In the waterfall, y = 90 is 10 lines above the
    // bottom edge at 100, or -116.1 ms. In the sonogram, x = 559 is 441 columns from the right
    // edge: 441 * 512 / 44100 = 5.12 s. The tilted waterfall ends after the separator.
    const Case cases[] = {
        {SpectrumConfig::kModeOctave, 0, 50, "Freq: 0 - 45 Hz | Level: -48.0 dB"},
        {SpectrumConfig::kModeThirdOctave, 0, 0, "Freq: 0 - 22 Hz | Level: 0.0 dB"},
        {SpectrumConfig::kModeFFT, 0, 100,
         "Freq: 20.0 Hz" + SpectrumDisplay::notePart(20.0) + " | Level: -96.0 dB"},
        {SpectrumConfig::kModeWaterfall, 0, 90,
         "Freq: 20.0 Hz" + SpectrumDisplay::notePart(20.0) +
             " | Time: " + formatFixed(-10 * timeStep * 1000, 1) + " ms"},
        {SpectrumConfig::kModeTiltedWaterfall, 0, 90,
         "Freq: 20.0 Hz" + SpectrumDisplay::notePart(20.0) + " | "},
        {SpectrumConfig::kModeSonogram, 1000 - 441, 99,
         "Freq: 20.0 Hz" + SpectrumDisplay::notePart(20.0) + " | Time: -5.12 s"},
    };
    for (const Case& c : cases)
    {
        SonogramPainter painter({0, 0, 1000, 100});
        SpectrumConfig config = configFor(c.mode);
        config.timeStep = float(timeStep);
        painter.applyConfig(config);
        EXPECT_EQ(painter.readout(c.x, c.y), c.text) << c.mode;
    }
}

TEST(SonogramPainter, WaterfallWithScrollStepTwoAddsAnIntermediateRow)
{
    SonogramPainter painter({0, 0, 4, 6});
    painter.applyConfig(configFor(SpectrumConfig::kModeWaterfall, -100, 0));
    painter.setSize({0, 0, 4, 6});
    painter.setScrollStep(2);
    Canvas canvas(4, 6);
    std::vector<float> quiet(4, -100.f);
    std::vector<float> loud(4, 0.f);
    painter.paint(canvas.port, {quiet.data(), nullptr, nullptr, 4});
    painter.paint(canvas.port, {loud.data(), nullptr, nullptr, 4});
    Zyk::Bitmap& image = *painter.getImage();
    for (int32 x = 0; x < 4; x++)
    {
        EXPECT_EQ(image.getPixel(x, 5), 0xFFFF0000u) << x; // the new line
        // Each colour channel is the mean of both lines: red between 0 and 255 gives 127, or 7F.
        // The colours are blended, not the levels.
        EXPECT_EQ(image.getPixel(x, 4), 0xFF7F0000u) << x; // halfway from the line before
        EXPECT_EQ(image.getPixel(x, 3), kBlack) << x;      // the previous frame, scrolled up
        EXPECT_EQ(canvas.at(x, 5), 0xFFFF0000u) << x;      // and drawn
    }
    painter.setSize({0, 0, 4, 6}); // a new size starts afresh
    // The picture is fetched again, as the reference above may belong to one that setSize
    // replaced. The size given was the same as before, and it still clears the picture.
    EXPECT_EQ(painter.getImage()->getPixel(0, 5), kBlack);
}

TEST(SonogramPainter, SonogramWritesTheRightColumnLowFrequenciesAtTheBottom)
{
    SonogramPainter painter({0, 0, 5, 4});
    painter.applyConfig(configFor(SpectrumConfig::kModeSonogram, -100, 0));
    painter.setSize({0, 0, 5, 4});
    Canvas canvas(5, 4);
    // One value per row: value i lands in row 3 - i, so the two loud low values colour rows 3 and
    // 2.
    std::vector<float> values = {0.f, 0.f, -100.f, -100.f};
    painter.paint(canvas.port, {values.data(), nullptr, nullptr, 4});
    Zyk::Bitmap& image = *painter.getImage();
    EXPECT_EQ(image.getPixel(4, 3), 0xFFFF0000u);
    EXPECT_EQ(image.getPixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(image.getPixel(4, 1), kBlack);
    EXPECT_EQ(image.getPixel(4, 0), kBlack);
    EXPECT_EQ(image.getPixel(3, 3), kBlack); // only the newest column
}

TEST(SonogramTimeCurve, MarksOfASpan)
{
    struct Case
    {
        float span;
        std::vector<double> positions;
        std::vector<std::string> labels;
    };
    // Marks stand at whole seconds, placed as a fraction of the span: for -3.7 s, the mark at -3 s
    // lies at 0.7 / 3.7 = 0.189. A span under a second keeps just the mark at 0, a zero span puts
    // that mark at the start, and a positive span has none.
    const Case cases[] = {
        {-3.7f, {0.189, 0.459, 0.730, 1.0}, {"-3s", "-2s", "-1s", "0s"}},
        {-0.5f, {1.0}, {"0s"}},
        {-2.f, {0.0, 0.5, 1.0}, {"-2s", "-1s", "0s"}},
        {0.f, {0.0}, {"0s"}},
        {2.f, {}, {}},
    };
    for (const Case& c : cases)
    {
        auto curve = Zyk::makeShared<SonogramPainter::TimeCurve>();
        curve->setSpan(c.span);
        ASSERT_EQ(curve->countMarks(0), int32(c.positions.size())) << c.span;
        EXPECT_EQ(curve->countMarks(2), 0);
        for (int32 i = 0; i < int32(c.positions.size()); i++)
        {
            // Starts outside the valid range, so a position that getMark failed to write would be
            // noticed.
            double position = -1;
            char label[8] = {};
            ASSERT_TRUE(curve->getMark(position, label, sizeof(label), 1, i));
            EXPECT_NEAR(position, c.positions[size_t(i)], 1e-3) << c.span << " " << i;
            // The right side is a std::string, so the characters are compared and not the
            // addresses.
            EXPECT_EQ(label, c.labels[size_t(i)]);
        }
    }
}

TEST(SonogramPainter, LegendRunsFromTheLowestLevelToTheHighest)
{
    SonogramPainter painter({0, 0, 100, 100});
    painter.applyConfig(configFor(SpectrumConfig::kModeWaterfall, -100, 0));
    Canvas canvas(20, 120);
    // Grid, text and fine marks are made invisible, so that the pixels read below are those of the
    // colour bar alone.
    painter.gridColor = Color(0, 0, 0, 0);
    painter.textColor = Color(0, 0, 0, 0);
    painter.fineColor = Color(0, 0, 0, 0);
    // The bar covers rows 10 to 109 of a canvas of 120, which leaves rows outside it to check. Its
    // 100 rows span 100 dB, so each row is 1 dB.
    painter.paintLegend(canvas.port, {0, 10, 20, 110});
    EXPECT_EQ(canvas.at(15, 10), 0xFFFF0000u) << std::hex << canvas.at(15, 10); // top row: 0 dB, red
    EXPECT_LT(canvas.at(15, 109) & 0xFF, 8u)
        << std::hex << canvas.at(15, 109); // bottom row: -99 dB, near black
    EXPECT_EQ(canvas.at(15, 9), kBlack);   // nothing outside
}
