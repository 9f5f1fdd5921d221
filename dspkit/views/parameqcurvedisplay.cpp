/*
 * Draws and edits the response of an EQ from a per-band cache. refreshBand() copies a band's
 * frequency, gain, state and curve out of the editor; painting and hit tests read that cache,
 * while mouse input writes to the editor and reaches the cache through the eqBandChanged message.
 * Four axes shared with the painters convert between values and pixels, so updateCurves() has to
 * follow a size change before anything is drawn. Attaching starts observing, computes the curves,
 * reads the style and then builds the bitmaps. Painting layers background, spectrum, grid and
 * curves.
 */
#include "dspkit/views/parameqcurvedisplay.h"

#include "dspkit/idisplaycomponent.h"
#include "dspkit/views/sonogrampainter.h"

#include "platform/base/observer.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(ParamEqCurveDisplay, ParamDisplay)
ZYK_DEFINE_CLASS_ABSTRACT(EqBandDragHandler, HandleDragHandler)

namespace
{

const Color kWhite(255, 255, 255, 255);
const Color kLightGrey(211, 211, 211, 255);
const Color kGrey(134, 134, 134, 255);

// The band colours from the lowest band to the highest; N bands spread over them.
constexpr const char* kBandColorNames[] = {"curveLC",  "curveLF", "curveLMF", "curveMF",
                                           "curveHMF", "curveHF", "curveHC"};
// Must match the number of names above: bandColor() clamps its index with it.
constexpr int32 kBandColorCount = 7;

// How far the wheel moves a band's Q per step.
constexpr float kQStep = 0.3f;

IDisplayComponent* displayComponentOf(IEqEditor* eq)
{
    // The base holds its own reference: the query's one is returned at once.
    UnknownPtr<IDisplayComponent> component(eq);
    return component.get();
}

bool isMessage(IMessage& message, const char* id)
{
    return std::strcmp(message.getID().str(), id) == 0;
}

} // namespace

// The value axes are fixed here from the EQ's display range; the pixel axes get their ranges in
// updateCurves(), once a size is known.
ParamEqCurveDisplay::ParamEqCurveDisplay(const Rect& size, IEqEditor* editor, int32 viewStyle, int32 mode)
    : ParamDisplay(size, displayComponentOf(editor), viewStyle, mode), eq(editor),
      spectrumHost(UnknownPtr<IEqSpectrumHost>(editor).get())
{
    if (eq)
    {
        const EqDisplayRange& range = eq->getDisplayRange();
        levelAxis.setRange(range.minLevel, range.maxLevel, 1.f);
        frequencyAxis.setRange(range.minFreq, range.maxFreq, 1.f);
        // The cache gets its length only here; drawCurves() takes the smaller of this and the EQ's
        // current count, and refreshBand() ignores indices beyond it.
        bands.resize(size_t(std::max(0, eq->countBands())));
    }
    // The painters keep pointers to these members, so a later setRange() reaches them without
    // rewiring, and the axes must stay at the same address as long as the painters are used.
    bandPen.yValueCurve = sumPen.yValueCurve = handlePainter.yValueCurve = &levelAxis;
    bandPen.yPositionCurve = sumPen.yPositionCurve = handlePainter.yPositionCurve = &yPixelAxis;
    handlePainter.xValueCurve = &frequencyAxis;
    handlePainter.xPositionCurve = &xPixelAxis;
    // Mode 10 (2 | 8) gets no painter, hence no grid bitmap and no spectrum; draw() then adds just
    // the zero line.
    const bool selectOnly = isMicro() && isSelect();
    if (!selectOnly)
    {
        const Point area = viewSize();
        painter = std::make_unique<SonogramPainter>(Rect{0, 0, area.x, area.y});
        SpectrumConfig config = rangeConfig();
        if (spectrumHost)
        {
            painter->setSampleRate(spectrumHost->getSampleRate());
            spectrumHost->getSpectrumConfig(config);
        }
        // The spectrum is drawn on the EQ's level axis whatever range it was analysed for.
        const SpectrumConfig range = rangeConfig();
        config.minLevel = range.minLevel;
        config.maxLevel = range.maxLevel;
        config.flags = SpectrumConfig::kFlagLevelAxisOnly;
        painter->applyConfig(config);
    }
}

// Also serves as the set of defaults handed to the host's getSpectrumConfig(). Without an EQ the
// configuration keeps its own default ranges.
SpectrumConfig ParamEqCurveDisplay::rangeConfig() const
{
    SpectrumConfig config;
    if (eq)
    {
        const EqDisplayRange& range = eq->getDisplayRange();
        config.minFreq = range.minFreq;
        config.maxFreq = range.maxFreq;
        config.minLevel = range.minLevel;
        config.maxLevel = range.maxLevel;
    }
    config.flags = SpectrumConfig::kFlagLevelAxisOnly;
    return config;
}

ParamEqCurveDisplay::~ParamEqCurveDisplay()
{
    // Covers a view destroyed without onRemoved(), which would otherwise leave the EQ with a
    // dangling observer.
    if (observing)
        ISubject::removeObserver(eq.get(), this);
}

// Guards the axis arithmetic: the frequency axis needs a positive lower end, and both spans must
// be finite. NaN limits fail the comparisons, and limits so far apart that their difference or
// ratio overflows fail isfinite. It is also the null test for the EQ that draw() relies on.
bool ParamEqCurveDisplay::hasUsableRange() const
{
    if (!eq)
        return false;
    const EqDisplayRange& range = eq->getDisplayRange();
    return range.maxLevel > range.minLevel && range.minFreq > 0.f && range.maxFreq > range.minFreq &&
           std::isfinite(range.maxLevel - range.minLevel) && std::isfinite(range.maxFreq / range.minFreq);
}

float ParamEqCurveDisplay::styleMetric(const char* key, float fallback) const
{
    const VisualStyle* look = style();
    return look ? look->getMetric(key, fallback) : fallback;
}

Color ParamEqCurveDisplay::bandColor(int32 band, Color fallback) const
{
    const int32 count = int32(bands.size());
    if (count <= 0)
        return fallback;
    const int32 index =
        std::clamp(int32(std::lround(double(band) * kBandColorCount / count)), 0, kBandColorCount - 1);
    const VisualStyle* look = style();
    return look ? look->getColor(kBandColorNames[index], fallback) : fallback;
}

void ParamEqCurveDisplay::onAttached(const GUIViewEvent& event)
{
    // Tested before the base call, which sets the attached flag.
    if (!isAttached() && !observing && eq)
    {
        ISubject::addObserver(eq.get(), this);
        observing = true;
    }
    ParamDisplay::onAttached(event);
    contentScale = getContentScale();
    if (painter)
        painter->setContentScale(contentScale);
    // Changes made while the view was not observing sent it no message, so every band is computed
    // afresh. The style must be read before the grid is made, because the painter that renders the
    // grid takes its look from it.
    updateCurves();
    readStyle();
    prepareGrid();
    createCurveBitmap();
    if (spectrumHost && !isMicro())
        spectrumHost->activateSpectrum(true);
}

void ParamEqCurveDisplay::onRemoved()
{
    // The same condition as in onAttached(), so each start of the feed is matched by a stop.
    if (spectrumHost && !isMicro())
        spectrumHost->activateSpectrum(false);
    grid = nullptr;
    curveBitmap = nullptr;
    if (observing)
    {
        ISubject::removeObserver(eq.get(), this);
        observing = false;
    }
    ParamDisplay::onRemoved();
}

void ParamEqCurveDisplay::onSize(Point size)
{
    ParamDisplay::onSize(size);
    updateCurves();
    prepareGrid();
    createCurveBitmap();
    invalidate();
}

// Other kinds of scale leave contentScale alone but still rebuild the bitmaps. The curves need no
// new values, since they hold one per column of the view's width, whatever the scale.
void ParamEqCurveDisplay::onScaleChanged(int32 kind, float scale)
{
    if (kind == GUIViewEvent::kWindowScale)
        contentScale = scale;
    if (painter)
        painter->setContentScale(contentScale);
    prepareGrid();
    createCurveBitmap();
    invalidate();
}

void ParamEqCurveDisplay::markCurvesDirty()
{
    curvesDirty = true;
    invalidate();
}

// Without a spectrum host, or with an empty area, the bitmap stays null and draw() paints the
// curves straight to the screen.
void ParamEqCurveDisplay::createCurveBitmap()
{
    if (!spectrumHost)
        return;
    curveBitmap = nullptr;
    const Point area = viewSize();
    if (area.x > 0 && area.y > 0)
        curveBitmap = makeShared<Bitmap>(area.x, area.y, contentScale);
    // The new bitmap is blank, so the next draw has to fill it.
    curvesDirty = true;
}

// Starts from the EQ's range so that fields the host leaves alone still hold usable values.
void ParamEqCurveDisplay::configureSpectrum()
{
    SpectrumConfig config = rangeConfig();
    if (spectrumHost)
        spectrumHost->getSpectrumConfig(config);
    if (!painter)
        return;
    if (spectrumHost)
    {
        painter->setSampleRate(spectrumHost->getSampleRate());
        painter->applyConfig(config);
        painter->setScrollStep(std::max(1, spectrumHost->getHopMultiple()));
    }
    else
        painter->applyConfig(config);
}

void ParamEqCurveDisplay::readStyle()
{
    // Metrics are cut to whole numbers: a weight of 1.7 draws a pen 1 wide.
    bandPen.penWidth = float(int32(styleMetric("curveWeight", 1.f)));
    sumPen.penWidth = float(int32(styleMetric("sumWeight", 1.f)));
    const VisualStyle* look = style();
    sumPen.color = look ? look->getColor("curveSUM", kWhite) : kWhite;
    const int32 handleSize = int32(styleMetric("handleSize", 3.f));
    handlePainter.setRadius(handleSize);
    // A style without "selectedSize" gives hovered handles the normal size.
    handlePainter.setHoverRadius(int32(styleMetric("selectedSize", float(handleSize))));
    bandPen.fill = sumPen.fill = styleMetric("fillEqCurvePaths", 0.f) != 0.f;
    updateOpacity();
    if (painter)
        painter->applyStyle(look);
}

// Depends on the bypass state as well as the style, so notify() calls it again after the style was
// read. With a style opacity of 0.8 and the default factor of 0.3, a bypassed EQ is drawn at 0.24.
void ParamEqCurveDisplay::updateOpacity()
{
    const float factor = (!eq || eq->isBypassed()) ? styleMetric("disabledOpacity", 0.3f) : 1.f;
    bandPen.opacity = styleMetric("opacityCurve", 1.f) * factor;
    sumPen.opacity = styleMetric("opacity", 1.f) * factor;
    handlePainter.opacity = sumPen.opacity;
}

// Call after each change of size: curve lengths, both pixel axes and the painter's area all follow
// from it.
void ParamEqCurveDisplay::updateCurves()
{
    const Point area = viewSize();
    const int32 width = area.x;
    for (size_t i = 0; i < bands.size(); i++)
    {
        Band& band = bands[i];
        if (int32(band.curve.size()) != width)
            band.curve.assign(size_t(width), 0.f);
        // Runs even when the length is unchanged, so this also brings the band's other cached
        // values up to date.
        refreshBand(int32(i));
    }
    // Only zeroed here; drawCurves() adds the bands up, so getSumCurve() holds no result until the
    // next repaint of the curves.
    sumCurve.assign(size_t(width), 0.f);
    xPixelAxis.setRange(0.f, float(width), 1.f);
    // Two pixels of margin at each end: in a view 100 high the highest level lies at y = -2 and
    // the lowest at y = 102, just outside the visible area.
    yPixelAxis.setRange(-2.f, float(area.y + 2), 1.f);
    if (painter)
        painter->setSize({0, 0, area.x, area.y});
}

// The index may come straight from a message argument, so an index out of range is ignored. A band
// without columns, or whose curve the EQ declines to compute, becomes invalid and is then neither
// drawn, summed nor hit.
void ParamEqCurveDisplay::refreshBand(int32 index)
{
    if (!eq || index < 0 || index >= int32(bands.size()))
        return;
    Band& band = bands[size_t(index)];
    band.active = eq->isBandActive(index);
    band.gain = eq->getBandGain(index);
    band.frequency = eq->getBandFreq(index);
    band.valid = !band.curve.empty() && eq->calcBandCurve(band.curve.data(), index, int32(band.curve.size()));
}

void ParamEqCurveDisplay::drawZeroLine(Graphics& port) const
{
    const VisualStyle* look = style();
    const Color gridColor = look ? look->getColor("gridColor", kGrey) : kGrey;
    const Color zeroColor = look ? look->getColor("zeroColor", gridColor) : gridColor;
    const float y = yOf(0.f);
    port.drawLine(0.f, y, float(viewSize().x), y, Pen{zeroColor, 1.f});
}

// Leaves the grid null when it is switched off, when there is no painter or when the range or area
// is unusable. draw() then falls back to the zero line alone, unless the style turned the grid
// off.
void ParamEqCurveDisplay::prepareGrid()
{
    grid = nullptr;
    if (!painter || !eq || !hasUsableRange() || styleMetric("drawGrid", 1.f) == 0.f)
        return;
    const Point area = viewSize();
    if (area.x <= 0 || area.y <= 0)
        return;
    const SpectrumConfig range = rangeConfig();
    SpectrumConfig config = range;
    if (spectrumHost)
        spectrumHost->getSpectrumConfig(config);
    // The host may have written its own level range into the configuration; the EQ's is put back
    // so the scale lines agree with the curves.
    config.minLevel = range.minLevel;
    config.maxLevel = range.maxLevel;
    config.flags = SpectrumConfig::kFlagLevelAxisOnly;
    config.mode = SpectrumConfig::kModeThirdOctave;
    painter->applyConfig(config);
    grid = makeShared<Bitmap>(area.x, area.y, contentScale);
    Graphics port(*grid);
    if (!isSelect())
        painter->paintScale(port);
    drawZeroLine(port);
    if (!isSelect())
    {
        painter->paintXLabels(port);
        if (painter->getMode() < SpectrumConfig::kModeFFTCurve)
            painter->drawYLabels(port);
    }
    // The grid was drawn in the band mode: the spectrum goes back to the host's own.
    if (spectrumHost)
    {
        SpectrumConfig own = range;
        spectrumHost->getSpectrumConfig(own);
        painter->applyConfig(own);
    }
}

// The background is painted even when the range is unusable. Past that test the EQ is known to
// exist, so drawSpectrum() and drawCurves() use it unchecked.
bool ParamEqCurveDisplay::draw(GUIViewEvent& event)
{
    ParamDisplay::draw(event);
    if (!event.graphics || !hasUsableRange())
        return true;
    Graphics& port = *event.graphics;
    drawSpectrum(port);
    if (grid)
        port.drawBitmap(*grid, {0, 0, grid->getWidth(), grid->getHeight()});
    else if (styleMetric("drawGrid", 1.f) != 0.f)
        drawZeroLine(port);
    if (!curveBitmap)
    {
        drawCurves(port);
        return true;
    }
    // Spectrum frames invalidate the view without setting the flag, so they reuse the bitmap.
    // Clearing comes first because the old curves would otherwise show through.
    if (curvesDirty)
    {
        Graphics curves(*curveBitmap);
        curves.clear({0, 0, curveBitmap->getWidth(), curveBitmap->getHeight()});
        drawCurves(curves);
        curvesDirty = false;
    }
    port.drawBitmap(*curveBitmap, {0, 0, curveBitmap->getWidth(), curveBitmap->getHeight()});
    return true;
}

// Shown only in full-size views more than 100 wide, with a spectrum mode other than 0 and the EQ
// not bypassed.
void ParamEqCurveDisplay::drawSpectrum(Graphics& port)
{
    if (!painter || !spectrumHost || spectrumHost->getSpectrumMode() == 0 || viewSize().x <= 100 ||
        isMicro() || eq->isBypassed())
        return;
    SpectrumData data;
    bool changed = false;
    // The second spectrum goes first so that the main one lies on top.
    if (spectrumHost->getSpectrumMode() == 2 && spectrumHost->hasSecondSpectrum() &&
        spectrumHost->getSpectrum(data, changed, true))
        painter->paintSecondary(port, data);
    data = {};
    changed = false;
    if (!spectrumHost->getSpectrum(data, changed, false))
        return;
    // Modes below kModeWaterfall are painted at every draw; from there on, paint() runs only for
    // changed data and drawImage() serves the draws in between.
    if (changed || painter->getMode() < SpectrumConfig::kModeWaterfall)
        painter->paint(port, data);
    else
        painter->drawImage(port, data);
}

// Works in two passes, so that handles lie above all curves. The first adds up the valid, active
// bands and draws the single curves that are wanted; the sum follows on top of them. The second
// draws the handles.
void ParamEqCurveDisplay::drawCurves(Graphics& port)
{
    const int32 count = std::min(eq->countBands(), int32(bands.size()));
    const int32 keep = eq->keepsCurrentBand();
    const int32 current = eq->getCurrentBand();
    std::fill(sumCurve.begin(), sumCurve.end(), 0.f);
    for (int32 i = 0; i < count; i++)
    {
        const Band& band = bands[size_t(i)];
        if (!band.valid || !band.active)
            continue;
        const size_t n = std::min(band.curve.size(), sumCurve.size());
        // The values lie on the level axis, so bands add up column by column: 3 and -1 give 2.
        for (size_t x = 0; x < n; x++)
            sumCurve[x] += band.curve[x];
        // An answer of 1 shows every active band's curve; with any other, only the current and the
        // hovered one appear.
        if (keep == 1 || i == current || i == hoverBand)
        {
            bandPen.color = bandColor(i, kLightGrey);
            bandPen.drawCurve(port, band.curve.data(), int32(band.curve.size()));
        }
    }
    sumPen.drawCurve(port, sumCurve.data(), int32(sumCurve.size()));
    if (isSelect())
        return;
    const int32 selected = eq->getSelectedBand();
    const VisualStyle* look = style();
    for (int32 i = 0; i < count; i++)
    {
        const Band& band = bands[size_t(i)];
        // Inactive bands keep a handle, drawn without kFilled, so that they can be found and
        // switched on.
        if (!band.valid || (isMicro() && i != hoverBand))
            continue;
        handlePainter.color = bandColor(i, kWhite);
        handlePainter.highlightColor =
            look ? look->getColor("handleHiLite", handlePainter.color) : handlePainter.color;
        int32 flags = 0;
        if (i == selected)
            flags |= HandlePainter::kHighlight;
        if (i == hoverBand)
            flags |= HandlePainter::kHovered;
        if (band.active)
            flags |= HandlePainter::kFilled;
        handlePainter.drawHandleAt(port, band.frequency, band.gain, flags);
        if (isMicro() && band.active)
            drawLabel(port, band.frequency, band.gain);
    }
}

// Both tests use the unrounded values: 1500 gives "1.5k", and a gain of 0.04 still adds " |
// 0.0dB", while exactly 0 adds nothing.
std::string ParamEqCurveDisplay::labelText(float frequency, float gain)
{
    char text[64];
    if (frequency < 1000.f)
        std::snprintf(text, sizeof(text), "%.1fHz", double(frequency));
    else
        std::snprintf(text, sizeof(text), "%.1fk", double(frequency) * 0.001);
    std::string result = text;
    if (gain != 0.f)
    {
        std::snprintf(text, sizeof(text), " | %.1fdB", double(gain));
        result += text;
    }
    return result;
}

void ParamEqCurveDisplay::drawLabel(Graphics& port, float frequency, float gain)
{
    const VisualStyle* look = style();
    const Font font = look ? look->getFont("textfont", Font::getDefaultFont()) : Font::getDefaultFont();
    const Point area = viewSize();
    // A font size of 12 in a view 100 high gives int(15.5) = 15, so a strip from 85 to 99. It is
    // filled first to keep the curves from running through the text.
    const Rect strip{0, area.y - int32(font.size + 3.5f), area.x, area.y - 1};
    const Color back = look ? look->getColor("displayback", Color(0, 0, 0, 255)) : Color(0, 0, 0, 255);
    port.fillRect(strip, SolidBrush{back});
    const Color text = look ? look->getColor("textColor", kLightGrey) : kLightGrey;
    port.drawText(strip, labelText(frequency, gain), font, SolidBrush{text});
}

float ParamEqCurveDisplay::xOf(float frequency) const
{
    return xPixelAxis.toValue(frequencyAxis.toNormalized(frequency));
}

// Levels grow upwards and pixels downwards, hence the 1 - x here and in gainAt(). The two must
// stay inverse, or a dragged handle would drift from the pointer.
float ParamEqCurveDisplay::yOf(float gain) const
{
    return yPixelAxis.toValue(1.f - levelAxis.toNormalized(gain));
}

float ParamEqCurveDisplay::frequencyAt(float x) const
{
    return frequencyAxis.toValue(xPixelAxis.toNormalized(x));
}

float ParamEqCurveDisplay::gainAt(float y) const
{
    return levelAxis.toValue(1.f - yPixelAxis.toNormalized(y));
}

// Active handles are tried first and need the pointer within the snap distance on both axes; where
// they overlap, the lowest index wins. Only then is the nearest inactive band considered. The
// returned offset is pointer minus handle, which lets a drag start without the handle jumping.
ParamEqCurveDisplay::Hit ParamEqCurveDisplay::hitTest(Point where) const
{
    Hit hit;
    if (!hasUsableRange())
        return hit;
    const int32 snap = int32(styleMetric("handleSnap", 8.f));
    auto pointOf = [this](const Band& band) {
        return Point{int32(xOf(band.frequency) + 0.5f), int32(yOf(band.gain) + 0.5f)};
    };
    for (size_t i = 0; i < bands.size(); i++)
    {
        const Band& band = bands[i];
        if (!band.valid || !band.active)
            continue;
        const Point p = pointOf(band);
        if (std::abs(where.x - p.x) <= snap && std::abs(where.y - p.y) <= snap)
            return {int32(i), {where.x - p.x, where.y - p.y}};
    }
    // An inactive band is grabbed near its frequency, at any height.
    const int32 width = viewSize().x;
    // Starting at the width means a band has to be closer than that to count; on equal distances
    // the lower index stays.
    int32 best = width;
    for (size_t i = 0; i < bands.size(); i++)
    {
        const Band& band = bands[i];
        if (!band.valid || band.active)
            continue;
        const Point p = pointOf(band);
        const int32 distance = std::abs(where.x - p.x);
        if (distance < best)
        {
            best = distance;
            hit = {int32(i), {where.x - p.x, where.y - p.y}};
        }
    }
    // With the default limit an inactive band must be nearer than a tenth of the width: in a view
    // 300 wide, 29 pixels hit and 31 do not.
    if (int32(styleMetric("limitOffSnap", 1.f)) == 1 && !(float(width) * 0.1f > float(best)))
        return {};
    return hit;
}

// An unchanged band returns early, which spares a repaint of the curves at each mouse move.
void ParamEqCurveDisplay::setHoverBand(int32 band)
{
    if (band == hoverBand)
        return;
    hoverBand = band;
    markCurvesDirty();
}

bool ParamEqCurveDisplay::onMouseMove(GUIMouseEvent& event)
{
    if (isSelect() || !eq)
        return false;
    const int32 band = hitTest(event.where).band;
    if (band == hoverBand)
        return true;
    setHoverBand(band);
    // Here the current band follows the pointer, and moving off all handles passes -1 to clear it.
    if (eq->keepsCurrentBand() == 0 || isMicro())
        eq->setCurrentBand(band);
    return true;
}

bool ParamEqCurveDisplay::onMouseLeave(GUIMouseEvent&)
{
    if (isSelect() || !eq)
        return false;
    if (hoverBand == -1)
        return true;
    hoverBand = -1;
    if (eq->keepsCurrentBand() == 0)
        eq->setCurrentBand(-1);
    markCurvesDirty();
    return true;
}

bool ParamEqCurveDisplay::onMouseWheel(GUIMouseEvent& event)
{
    if (isSelect() || !eq)
        return false;
    const int32 band = hitTest(event.where).band;
    // hitTest() also returns inactive bands from some distance away, so the state is checked
    // again.
    if (band < 0 || !bands[size_t(band)].active)
        return false;
    eq->setCurrentBand(band);
    const float q = eq->getBandQ(band);
    float changed = q;
    if (event.type == 1)
        changed = q - kQStep;
    else if (event.type == 0)
        changed = q + kQStep;
    // Type 1 lowers Q and type 0 raises it, so 1.0 becomes 0.7 or 1.3; other types only make the
    // band current. The change is enclosed by editBand(true) and editBand(false), as in a drag.
    if (changed != q)
    {
        eq->editBand(band, true);
        eq->setBandQ(band, changed);
        eq->bandEdited(band, true);
        eq->editBand(band, false);
    }
    return true;
}

// Null means that no drag starts: in the select mode, while the EQ is bypassed, or away from any
// band.
IMouseHandler* ParamEqCurveDisplay::createMouseHandler(const GUIMouseEvent& event)
{
    if (isSelect() || !eq || eq->isBypassed())
        return nullptr;
    const Hit hit = hitTest(event.where);
    if (hit.band < 0)
        return nullptr;
    return new EqBandDragHandler(this, hit.band, HandleDragHandler::grabOffset(style(), hit.offset));
}

void ParamEqCurveDisplay::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "eqBandChanged"))
    {
        // Without an argument no band is recomputed and the cached curves are just drawn again.
        if (message.getArgCount() > 0)
            refreshBand(message.getArg(0).asInt());
        markCurvesDirty();
    }
    else if (isMessage(message, "eqCurrentChanged"))
    {
        // Reads the bypass state again, so the opacities are current before the curves are
        // repainted.
        updateOpacity();
        markCurvesDirty();
    }
    else if (isMessage(message, "spectrumConfigChanged"))
    {
        if (spectrumHost)
        {
            // The curves do not depend on the spectrum's settings, so their bitmap is not marked
            // dirty.
            configureSpectrum();
            invalidate();
        }
    }
    else
        ParamDisplay::notify(subject, message);
}

// EqBandDragHandler

EqBandDragHandler::EqBandDragHandler(ParamEqCurveDisplay* view, int32 band, Point offset)
    : HandleDragHandler(view, offset), view(view), band(band)
{
}

// beginDrag(), dragTo() and endDrag() use the view and its EQ unchecked and rely on this having
// held.
bool EqBandDragHandler::canEdit() const
{
    return view && view->getEq();
}

void EqBandDragHandler::beginDrag()
{
    IEqEditor* eq = view->getEq();
    view->setHoverBand(band);
    eq->setCurrentBand(band);
    eq->editBand(band, true);
    if (!eq->isBandActive(band))
    {
        // Counts as a move, so that releasing the button does not switch the band straight off
        // again in endDrag().
        moved = true;
        eq->setBandActive(band, true);
        eq->setCurrentBand(band);
        eq->bandEdited(band, true);
    }
}

// Writes to the EQ only. The handle on screen follows once eqBandChanged has made the view refresh
// its cached band.
void EqBandDragHandler::dragTo(float x, float y)
{
    IEqEditor* eq = view->getEq();
    eq->setBandFreq(band, view->frequencyAt(x));
    eq->setBandGain(band, view->gainAt(y));
    eq->bandEdited(band, true);
    moved = true;
}

void EqBandDragHandler::endDrag()
{
    IEqEditor* eq = view->getEq();
    // A click without a move switches an active band off (an inactive one was switched on at
    // the press).
    if (!moved && eq->isBandActive(band))
        eq->setBandActive(band, false);
    // The last report precedes editBand(false), so that switching off by a click still belongs to
    // the edit opened in beginDrag().
    eq->bandEdited(band, true);
    eq->editBand(band, false);
    view->setHoverBand(-1);
}

} // namespace DSPKit
