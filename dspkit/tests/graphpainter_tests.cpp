// The axis painters, scales and colour map drawn headless into a bitmap and probed by pixel.
#include "dspkit/views/axisscales.h"
#include "dspkit/views/graphpainter.h"
#include "dspkit/views/handlepainter.h"
#include "dspkit/views/meterscalepainter.h"
#include "dspkit/views/waterfallcolormap.h"

#include "framework/core/portable/interpolator.h"
#include "platform/zykgui/themes/visualstyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DSPKit;
using Zyk::Color;
using Zyk::Rect;

namespace
{

// Pixels read back as alpha, red, green, blue from the top byte down. The alpha byte is FF in all
// three constants, so a comparison also fails for a pixel that is not fully opaque.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

// A scale with fixed marks per kind.
struct FixedScale final : Zyk::RefCounted<IScale>
{
    // The outer index is the kind, the inner one the mark. Positions are normalized, 0 at one end
    // of the axis and 1 at the other.
    std::vector<std::vector<double>> kinds;
    explicit FixedScale(std::vector<std::vector<double>> marks) : kinds(std::move(marks)) {}
    int32 countMarks(int32 kind) override
    {
        // An unknown kind counts as having no marks. getMark() relies on this: with a count of 0
        // every index is refused before kinds is read.
        return kind >= 0 && kind < int32(kinds.size()) ? int32(kinds[size_t(kind)].size()) : 0;
    }
    bool getMark(double& position, char* label, int32 labelSize, int32 kind, int32 index) override
    {
        if (index < 0 || index >= countMarks(kind))
            return false;
        position = kinds[size_t(kind)][size_t(index)];
        // The label is optional. "88" needs three bytes with its terminator, so a smaller buffer
        // stays untouched while the position is still delivered.
        if (label && labelSize > 2)
            std::snprintf(label, size_t(labelSize), "88");
        return true;
    }
};

// Spreads count marks over 0 to 1 with both ends included: 5 gives 0, 0.25, 0.5, 0.75 and 1. A
// count of 1 would divide zero by zero, so callers pass at least 2.
std::vector<double> evenMarks(int32 count)
{
    std::vector<double> marks;
    for (int32 i = 0; i < count; i++)
        marks.push_back(double(i) / (count - 1));
    return marks;
}

struct Canvas
{
    // Must stay declared before port: members are initialized in declaration order, and port is
    // built on *bitmap.
    Zyk::SharedPtr<Zyk::Bitmap> bitmap;
    Zyk::Graphics port;
    Canvas(int32 w, int32 h) : bitmap(Zyk::makeShared<Zyk::Bitmap>(w, h)), port(*bitmap)
    {
        // Starts from opaque black, which makes "nothing was drawn here" the same as "equals
        // kBlack".
        port.fillRect({0, 0, w, h}, Zyk::SolidBrush{Color(0, 0, 0)});
    }
    uint32_t at(int32 x, int32 y) const { return bitmap->getPixel(x, y); }
    // True when any pixel of the rectangle differs from black.
    bool anyDrawn(const Rect& r) const
    {
        // Right and bottom are exclusive, so adjoining rectangles share no pixel and an empty one
        // reports false. Black paint on the black canvas goes unnoticed, which is why the tests
        // draw in other colours.
        for (int32 y = r.top; y < r.bottom; y++)
            for (int32 x = r.left; x < r.right; x++)
                if (at(x, y) != kBlack)
                    return true;
        return false;
    }
};

// Main lines come out red and fine lines green, so the colour of a pixel tells which kind of mark
// put it there.
GraphPainter makePainter(const Rect& rect, IScale* x, IScale* y)
{
    GraphPainter painter(rect, x, y);
    painter.gridColor = Color(255, 0, 0);
    painter.fineColor = Color(0, 255, 0);
    return painter;
}

} // namespace

TEST(GraphPainter, XGridDrawsMainAndFineLinesOnWholePixelColumns)
{
    // Over 200 pixels the main marks are 50 apart and the fine ones 25. Every second fine mark
    // coincides with a main one, and there the main colour must win.
    auto scale = Zyk::makeShared<FixedScale>(std::vector<std::vector<double>>{evenMarks(5), evenMarks(9)});
    // Wider and taller than the painter's rectangle, so that a line leaving it would land on a
    // pixel that can be probed.
    Canvas canvas(220, 60);
    GraphPainter painter = makePainter({10, 5, 210, 55}, scale.get(), nullptr);
    painter.drawXGrid(canvas.port, false);

    // Main lines at 50, 100, 150 (from the left edge 10), fine lines between them.
    for (int32 x : {60, 110, 160})
        EXPECT_EQ(canvas.at(x, 30), kRed) << x;
    for (int32 x : {35, 85, 135, 185})
        EXPECT_EQ(canvas.at(x, 30), kGreen) << x;
    // Crisp: the neighbours stay black; the edges are left out without edges; lines span the rect.
    for (int32 x : {59, 61, 10, 210})
        EXPECT_EQ(canvas.at(x, 30), kBlack) << x;
    // The rectangle covers rows 5 to 54, since bottom 55 is exclusive: the first and last rows are
    // painted and row 4 is not.
    EXPECT_EQ(canvas.at(60, 5), kRed);
    EXPECT_EQ(canvas.at(60, 54), kRed);
    EXPECT_EQ(canvas.at(60, 4), kBlack);

    // A second canvas, because the first already holds the lines drawn without edges. The mark at
    // 1 falls on column 210, the rectangle's exclusive right side.
    Canvas withEdges(220, 60);
    painter.drawXGrid(withEdges.port, true);
    EXPECT_EQ(withEdges.at(10, 30), kRed);
    EXPECT_EQ(withEdges.at(210, 30), kRed);
}

TEST(GraphPainter, GridTooDenseForEveryListedKindDrawsNothing)
{
    // 200 pixels: 50 main marks are 4 apart, the fine ones closer still, and no third kind.
    auto scale = Zyk::makeShared<FixedScale>(std::vector<std::vector<double>>{evenMarks(50), evenMarks(100)});
    Canvas canvas(200, 50);
    // One scale serves both axes. Along the 50 pixel height the marks are only about one pixel
    // apart, so the vertical direction is too dense as well.
    GraphPainter painter = makePainter({0, 0, 200, 50}, scale.get(), scale.get());
    painter.tickDistance = 6;
    painter.drawXGrid(canvas.port, false);
    painter.drawYGrid(canvas.port, false);
    EXPECT_FALSE(canvas.anyDrawn({0, 0, 200, 50}));
}

TEST(GraphPainter, DenseMarksFallBackToTheNextSparserKind)
{
    // Kind 0 too dense for the 6-pixel minimum, kind 1 fits: kind 1 is main, kind 2 fine.
    auto scale = Zyk::makeShared<FixedScale>(
        std::vector<std::vector<double>>{evenMarks(50), evenMarks(5), evenMarks(9)});
    Canvas canvas(200, 20);
    GraphPainter painter = makePainter({0, 0, 200, 20}, scale.get(), nullptr);
    painter.drawXGrid(canvas.port, false);
    // Position 0.5 is a mark of kind 1 and of kind 2. Red shows that kind 1 was taken as main and
    // not covered by the fine line.
    EXPECT_EQ(canvas.at(100, 10), kRed);
    EXPECT_EQ(canvas.at(25, 10), kGreen);
    // The second of 50 marks sits at 200 / 49, about 4.08, hence column 4.
    EXPECT_EQ(canvas.at(4, 10), kBlack); // a kind 0 mark
}

TEST(GraphPainter, YLabelsNearTheTopOrBottomAreLeftOut)
{
    auto scale = Zyk::makeShared<LevelScale>(); // -24 .. 24 dB: kind 0 at 0, .25, .5, .75, 1
    // 20 rows of margin above and 40 below the painter's rectangle, so a label spilling out of it
    // would be seen.
    Canvas canvas(120, 260);
    GraphPainter painter({0, 20, 120, 220}, nullptr, scale.get());
    painter.drawYLabels(canvas.port);
    const int32 f = int32(std::lround(painter.font.size));
    auto labelBox = [&](double position)
    {
        // Position 1 is the top row, so the axis is flipped. A label box begins two rows below its
        // mark: for 0.5, lround(99.5) is 100 and the box starts at row 122. For 0 it starts at
        // 221, already below the rectangle's bottom of 220.
        const int32 top = 20 + int32(std::lround((1.0 - position) * 199)) + 2;
        return Rect{0, top, 120, top + f};
    };
    EXPECT_FALSE(canvas.anyDrawn(labelBox(1.0))) << "24 dB at the top edge";
    EXPECT_FALSE(canvas.anyDrawn(labelBox(0.0))) << "-24 dB at the bottom edge";
    EXPECT_TRUE(canvas.anyDrawn(labelBox(0.5)));
    EXPECT_TRUE(canvas.anyDrawn(labelBox(0.25)));
}

TEST(GraphPainter, XLabelsStopBeforeTheRightEdge)
{
    auto scale = Zyk::makeShared<FrequencyScale>(); // 20 Hz .. 20 kHz
    // 60 columns wider than the painter's rectangle, which leaves room to catch a label that runs
    // past the right edge at 400.
    Canvas canvas(460, 40);
    GraphPainter painter({0, 0, 400, 40}, scale.get(), nullptr);
    painter.drawXLabels(canvas.port);
    const int32 f = int32(std::lround(painter.font.size));
    // Labels stand on a row that ends two pixels above the bottom, and each probe below is 30
    // columns wide, the default labelWidthX. 10 kHz lies at log2(500) / log2(1000), about 0.9 of
    // the width, so its label is looked for from column 361 on.
    const Rect row{0, 38 - f, 460, 38};
    EXPECT_TRUE(canvas.anyDrawn({2, row.top, 32, row.bottom})) << "20 Hz";
    EXPECT_TRUE(canvas.anyDrawn({361, row.top, 391, row.bottom})) << "10 kHz";
    EXPECT_FALSE(canvas.anyDrawn({398, 0, 460, 40})) << "20 kHz would end past the edge";
}

TEST(GraphPainter, StyleWithOnlyTextColorGivesGridAndFineLinesThatColor)
{
    auto tables = Zyk::makeShared<Zyk::ThemeTables>(nullptr);
    auto style = Zyk::makeShared<Zyk::VisualStyle>("Graph", tables.get());
    // Neither a grid nor a fine colour is set, so both have to be taken from the text colour.
    style->setAttribute("textColor", "#102030");
    GraphPainter painter({0, 0, 10, 10}, nullptr, nullptr);
    painter.readStyle(style.get());
    EXPECT_EQ(painter.gridColor, Color(0x10, 0x20, 0x30));
    EXPECT_EQ(painter.fineColor, Color(0x10, 0x20, 0x30));

    style->setAttribute("opacity", "0.5");
    style->setAttribute("labelY", "right");
    painter.readStyle(style.get());
    // Half of 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(painter.gridColor.alpha, 127);
    EXPECT_EQ(painter.labelY, kGraphLabelRight);

    // A fresh painter, so that values read from the style above cannot pass for defaults.
    GraphPainter defaults({0, 0, 10, 10}, nullptr, nullptr);
    defaults.readStyle(nullptr);
    EXPECT_EQ(defaults.gridColor, Color(255, 255, 255));
    EXPECT_EQ(defaults.labelWidthX, 30);
}

TEST(GraphPainter, EmptyRectangleOrMissingScalesDrawNothing)
{
    auto scale = Zyk::makeShared<LevelScale>();
    Canvas canvas(50, 50);
    // No width, no height, and a single pixel: the last is not empty, but gives the marks no
    // distance to spread over.
    for (const Rect& r : {Rect{10, 10, 10, 40}, Rect{10, 10, 40, 10}, Rect{10, 10, 11, 11}})
    {
        GraphPainter painter = makePainter(r, scale.get(), scale.get());
        painter.draw(canvas.port);
        // Edges are asked for, so the marks at 0 and 1 are not left out merely for lying on the
        // border.
        painter.drawXGrid(canvas.port, true);
        painter.drawYGrid(canvas.port, true);
    }
    // This rectangle has a normal size, so the missing scales alone must keep the painter from
    // drawing.
    GraphPainter none = makePainter({0, 0, 50, 50}, nullptr, nullptr);
    none.draw(canvas.port);
    EXPECT_FALSE(canvas.anyDrawn({0, 0, 50, 50}));
}

TEST(MeterScalePainter, TickLinesCloserThanSevenPixelsAreThinnedOut)
{
    struct Case
    {
        double upper;
        bool bothDrawn;
    };
    // Rect height 101: position p lies on row (1 - p) * 100; the lower mark is on row 50.
    for (const Case& c : {Case{0.56, false}, Case{0.57, true}})
    {
        // Kind 0 is left empty: the ticks come from kind 1.
        auto scale = Zyk::makeShared<FixedScale>(std::vector<std::vector<double>>{{}, {0.5, c.upper}});
        Canvas canvas(20, 101);
        MeterScalePainter painter;
        painter.init(scale.get());
        painter.tickColor = Color(255, 0, 0);
        painter.drawTicks(canvas.port, {0, 0, 20, 101}, MeterScalePainter::kVertical);
        // Rounding matters because 1 - 0.57 is not exact in binary, and a plain cast could land
        // one row off.
        const int32 upperRow = int32(std::lround((1.0 - c.upper) * 100));
        EXPECT_EQ(canvas.at(10, upperRow), kRed) << c.upper; // visited first: the last mark
        EXPECT_EQ(canvas.at(10, 50) == kRed, c.bothDrawn) << c.upper;
    }
}

TEST(MeterScalePainter, ScaleWithoutMarksDrawsNoTicksAndNoLabels)
{
    // Not even a list for kind 0, so countMarks() returns 0 for whatever kind the painter asks
    // for.
    auto scale = Zyk::makeShared<FixedScale>(std::vector<std::vector<double>>{});
    Canvas canvas(30, 100);
    MeterScalePainter painter;
    painter.init(scale.get());
    painter.drawTicks(canvas.port, {0, 0, 30, 100}, MeterScalePainter::kVertical);
    painter.drawLabels(canvas.port, {0, 0, 30, 100}, MeterScalePainter::kVertical);
    // A horizontal meter of zero width has no length to place marks along.
    painter.drawTicks(canvas.port, {0, 0, 0, 100}, MeterScalePainter::kHorizontal);
    EXPECT_FALSE(canvas.anyDrawn({0, 0, 30, 100}));
}

TEST(MeterScalePainter, LabelsStayInsideTheRectangle)
{
    // Labels are read from kind 3. The marks at 0 and 1 lie on the bottom and top edges, where a
    // label has to be shifted to fit.
    auto scale = Zyk::makeShared<FixedScale>(std::vector<std::vector<double>>{{}, {}, {}, {0.0, 0.5, 1.0}});
    // Leaves 20 rows above and below the rectangle to reveal a label that sticks out.
    Canvas canvas(30, 140);
    MeterScalePainter painter;
    painter.init(scale.get());
    painter.drawLabels(canvas.port, {0, 20, 30, 120}, MeterScalePainter::kVertical);
    EXPECT_FALSE(canvas.anyDrawn({0, 0, 30, 20}));
    EXPECT_FALSE(canvas.anyDrawn({0, 120, 30, 140}));
    EXPECT_TRUE(canvas.anyDrawn({0, 20, 30, 35}));   // the top label, moved inside
    EXPECT_TRUE(canvas.anyDrawn({0, 105, 30, 120})); // the bottom label, moved inside
}

TEST(WaterfallColorMap, LevelsMapToTheColourTable)
{
    struct Case
    {
        float level;
        Color colour;
    };
    // A level becomes a position (level + 100) / 100, held within 0 to 1. For -35 that is 0.65, a
    // quarter of the way from blue at 0.6 to green at 0.8: 63.75 and 191.25, cut to 63 and 191.
    // NaN passes no comparison, so clamping alone may not catch it; it has to give the lowest
    // colour.
    const Case cases[] = {
        {-100.f, Color(0, 0, 0)},    {-140.f, Color(0, 0, 0)},    {0.f, Color(255, 0, 0)},
        {12.f, Color(255, 0, 0)},    {-35.f, Color(0, 63, 191)},  {-25.f, Color(0, 191, 63)},
        {-55.f, Color(67, 67, 194)}, {-15.f, Color(127, 255, 0)}, {std::nanf(""), Color(0, 0, 0)},
    };
    auto map = Zyk::makeShared<WaterfallColorMap>();
    for (const Case& c : cases)
    {
        Color out;
        // The colour is delivered twice, as the return value and through out, and the two must
        // agree.
        EXPECT_EQ(map->colour(out, c.level), c.colour) << c.level;
        EXPECT_EQ(out, c.colour) << c.level;
    }
}

TEST(WaterfallColorMap, EmptyRangeAndDisorderedLevelsKeepTheOldScaling)
{
    auto map = Zyk::makeShared<WaterfallColorMap>();
    // A range without width has no usable slope: dividing by it would give infinity or NaN.
    map->setRange(-50.f, -50.f);
    Color out;
    EXPECT_EQ(map->colour(out, 50.f), Color(255, 0, 0)); // the old 100 dB span still applies

    auto tables = Zyk::makeShared<Zyk::ThemeTables>(nullptr);
    auto style = Zyk::makeShared<Zyk::VisualStyle>("Waterfall", tables.get());
    style->setAttribute("wf.lowLevel", "0.7"); // above midLevel 0.6
    // A separate map, so the range call made on the first one has no influence here.
    auto fresh = Zyk::makeShared<WaterfallColorMap>();
    fresh->applyStyle(style.get());
    // minCol to lowCol now runs from 0 to 0.7; above midLevel nothing changed.
    EXPECT_EQ(fresh->colour(out, -50.f), Color(95, 95, 95));
    // Position 0.65 lies below the low level of 0.7 but above the mid level of 0.6. The segment
    // above mid takes precedence, so the colour is the same as without the style.
    EXPECT_EQ(fresh->colour(out, -35.f), Color(0, 63, 191));

    // A low level of 0 would make the first segment infinitely steep: it keeps its old width.
    style->setAttribute("wf.lowLevel", "0");
    auto zero = Zyk::makeShared<WaterfallColorMap>();
    zero->applyStyle(style.get());
    // The bottom of the range is the critical point: position 0 times an infinite slope would be
    // NaN, not black.
    EXPECT_EQ(zero->colour(out, -100.f), Color(0, 0, 0));
}

TEST(AxisScales, LevelScaleMarksAndLabels)
{
    auto scale = Zyk::makeShared<LevelScale>();
    ASSERT_TRUE(scale->setRange(-84.f, 0.f));
    struct Mark
    {
        float value;
        const char* label;
    };
    // Numbers are padded to three characters, so labels of different length line up; hence the two
    // spaces before 0.
    const Mark expected[] = {{-48, "-48 dB"}, {-24, "-24 dB"}, {-12, "-12 dB"}, {0, "  0 dB"}};
    ASSERT_EQ(scale->countMarks(0), 4);
    for (int32 i = 0; i < 4; i++)
    {
        double position = -1;
        char label[16] = {};
        ASSERT_TRUE(scale->getMark(position, label, sizeof(label), 0, i));
        // Levels are floats, so the position is compared with a tolerance: -48 dB gives 36 / 84,
        // about 0.4286.
        EXPECT_NEAR(position, (expected[i].value + 84.0) / 84.0, 1e-6);
        EXPECT_STREQ(label, expected[i].label);
    }
    double position = 0;
    // Index 4 is one past the last mark. It is refused, and no label buffer is needed for the
    // call.
    EXPECT_FALSE(scale->getMark(position, nullptr, 0, 0, 4));
    EXPECT_EQ(scale->countMarks(2), 0);

    ASSERT_TRUE(scale->setRange(-24.f, 24.f));
    // With this range the fine marks are looked up by position, not index, so the test does not
    // fix their order: 6 dB is found at 30 / 48 = 0.625.
    const Mark fine[] = {{6, "  6 dB"}, {12, " 12 dB"}, {-6, " -6 dB"}, {-12, "-12 dB"}};
    for (const Mark& m : fine)
    {
        for (int32 i = 0; i < scale->countMarks(1); i++)
        {
            char label[16] = {};
            scale->getMark(position, label, sizeof(label), 1, i);
            if (std::fabs(position - (m.value + 24.0) / 48.0) < 1e-6)
            {
                EXPECT_STREQ(label, m.label) << m.value;
            }
        }
    }
}

TEST(AxisScales, ZeroWidthRangesAreRefused)
{
    auto level = Zyk::makeShared<LevelScale>();
    EXPECT_FALSE(level->setRange(-10.f, -10.f));
    // A reversed range is refused like an empty one, and the line after next shows that the
    // default minimum survives both attempts.
    EXPECT_FALSE(level->setRange(10.f, -10.f));
    EXPECT_FLOAT_EQ(level->getMinLevel(), -24.f);

    auto frequency = Zyk::makeShared<FrequencyScale>();
    EXPECT_FALSE(frequency->setRange(1000, 1000));
    EXPECT_FALSE(frequency->setRange(0, 20000)); // log(0)
    EXPECT_FALSE(frequency->setRange(-20, 20000));
    EXPECT_DOUBLE_EQ(frequency->getMinFreq(), 20);
    // The lower end is where a stored zero or negative frequency would surface as an infinite or
    // NaN logarithm.
    EXPECT_TRUE(std::isfinite(frequency->normalizedToPosition(0.0)));
}

TEST(AxisScales, FrequencyScaleMarksAndLabels)
{
    auto scale = Zyk::makeShared<FrequencyScale>();
    // Slightly wider than 20 Hz to 20 kHz, so the first and last marks lie inside the axis: 20 Hz
    // is at about 0.0148, not at 0.
    ASSERT_TRUE(scale->setRange(18, 22400));
    ASSERT_EQ(scale->countMarks(0), 10);
    struct Mark
    {
        int32 index;
        double hz;
        const char* label;
    };
    // Indexes 4 and 5 are the two sides of the change from Hz to kHz in the label text.
    for (const Mark& m :
         {Mark{0, 20, "20 Hz"}, Mark{4, 500, "500 Hz"}, Mark{5, 1000, "1 kHz"}, Mark{9, 20000, "20 kHz"}})
    {
        double position = -1;
        char label[16] = {};
        ASSERT_TRUE(scale->getMark(position, label, sizeof(label), 0, m.index));
        EXPECT_NEAR(position, (std::log2(m.hz) - std::log2(18.0)) / (std::log2(22400.0) - std::log2(18.0)),
                    1e-12);
        EXPECT_STREQ(label, m.label);
    }
    // As a parameter curve: linear in Hz for the parameter, logarithmic on screen.
    ASSERT_TRUE(scale->setRange(20, 20000));
    // 1000 Hz is only 0.049 of the linear range but 0.566 of the logarithmic axis. The check after
    // it runs the same pair backwards, so the two functions must be inverses.
    EXPECT_NEAR(scale->normalizedToPosition((1000.0 - 20) / 19980), std::log2(50.0) / std::log2(1000.0),
                1e-12);
    EXPECT_NEAR(scale->positionToNormalized(std::log2(50.0) / std::log2(1000.0)), (1000.0 - 20) / 19980,
                1e-12);
    // Without the logarithm, parameter and screen share one linear course, so the value comes back
    // unchanged.
    scale->setLogarithmic(false);
    EXPECT_DOUBLE_EQ(scale->normalizedToPosition(0.25), 0.25);
    // Room for three characters and the terminator. The mark is still reported as found although
    // its label does not fit.
    char small[4] = {};
    double position = 0;
    ASSERT_TRUE(scale->getMark(position, small, sizeof(small), 1, 28));
    EXPECT_STREQ(small, "20 "); // cut to fit
}

TEST(HandlePainter, HandleIsACircleAroundThePoint)
{
    Canvas canvas(40, 40);
    HandlePainter handle;
    handle.color = Color(255, 0, 0);
    // With radius 8, the point 5 pixels to the left is inside, while those 10 pixels away are
    // outside.
    handle.setRadius(8);
    handle.drawHandle({20, 20}, canvas.port, HandlePainter::kFilled);
    EXPECT_EQ(canvas.at(20, 20), kRed);
    EXPECT_EQ(canvas.at(15, 20), kRed);
    EXPECT_EQ(canvas.at(20, 10), kBlack);
    EXPECT_EQ(canvas.at(30, 20), kBlack);

    Canvas hollow(40, 40);
    handle.drawHandle({20, 20}, hollow.port, 0);
    EXPECT_EQ(hollow.at(20, 20), kBlack);
    // The left side of the outline is expected near column 20 - 8 = 12. The box of three by three
    // pixels allows it to sit one pixel off.
    EXPECT_TRUE(hollow.anyDrawn({11, 19, 14, 22}));
}

TEST(HandlePainter, HandleAtAValuePairGoesThroughAllFourAxes)
{
    // The handle keeps only the addresses of these four curves, so they must live as long as it
    // draws. A value curve turns a value into 0 to 1, and a position curve turns that into pixels:
    // 50 becomes 0.5, then column 100.
    Core::LinearInterpolator frequency(0.f, 100.f);
    Core::LinearInterpolator xPixels(0.f, 200.f);
    Core::LinearInterpolator level(-24.f, 24.f);
    // The vertical position is flipped: 12 dB is 0.75 of the range, and 102 - 0.75 * 104 gives row
    // 24.
    Core::LinearInterpolator yPixels(-2.f, 102.f);
    HandlePainter handle;
    handle.color = Color(255, 0, 0);
    Canvas none(200, 100);
    handle.drawHandleAt(none.port, 50.f, 0.f, HandlePainter::kFilled);
    EXPECT_FALSE(none.anyDrawn({0, 0, 200, 100})) << "axes missing";

    handle.xValueCurve = &frequency;
    handle.xPositionCurve = &xPixels;
    handle.yValueCurve = &level;
    handle.yPositionCurve = &yPixels;
    Canvas canvas(200, 100);
    handle.drawHandleAt(canvas.port, 50.f, 12.f, HandlePainter::kFilled); // (100, 24)
    EXPECT_EQ(canvas.at(100, 24), kRed);
    // Row 50 is where 0 dB would lie, so a handle that ignored its level would show up here.
    EXPECT_EQ(canvas.at(100, 50), kBlack);
}

TEST(CurvePainter, CurveRunsThroughTheColumnsAndFillsDownToZeroDb)
{
    Core::LinearInterpolator level(-24.f, 24.f);
    Core::LinearInterpolator yPixels(-2.f, 102.f); // 0 dB on row 50
    CurvePainter pen;
    pen.color = Color(255, 0, 0);
    // One value for each pixel column. 0 dB is half of the level range and lands on row 102 - 52 =
    // 50.
    std::vector<float> flat(100, 0.f);
    Canvas none(100, 100);
    pen.drawCurve(none.port, flat.data(), 100);
    EXPECT_FALSE(none.anyDrawn({0, 0, 100, 100})) << "axes missing";

    pen.yValueCurve = &level;
    pen.yPositionCurve = &yPixels;
    Canvas canvas(100, 100);
    pen.drawCurve(canvas.port, flat.data(), 100);
    EXPECT_EQ(canvas.at(10, 50), kRed);
    EXPECT_EQ(canvas.at(90, 50), kRed);
    // The row above stays black, so an unfilled flat curve is a crisp line without a blurred
    // border.
    EXPECT_EQ(canvas.at(10, 49), kBlack);

    std::vector<float> raised(100, 12.f); // row 24
    pen.fill = true;
    Canvas filled(100, 100);
    pen.drawCurve(filled.port, raised.data(), 100);
    EXPECT_EQ(filled.at(50, 24), kRed);
    // Row 37 is midway between the curve on row 24 and the 0 dB line on row 50. The shift picks
    // out red, where an eighth of 255 is about 32.
    const uint32_t inside = filled.at(50, 37);
    EXPECT_GT((inside >> 16) & 0xFF, 20u);
    EXPECT_LT((inside >> 16) & 0xFF, 40u); // an eighth of the colour
    // Below the 0 dB row, where the fill has to stop.
    EXPECT_EQ(filled.at(50, 60), kBlack);
}
