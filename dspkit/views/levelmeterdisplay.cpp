/*
 * Shows a level meter by copying the lit parts of a prepared picture over an unlit background. The
 * sizes are laid out first, then both pictures are built, or borrowed from an attached meter that
 * looks the same. For each channel one calculation yields the lit rectangles and their places in
 * the bar picture. Painting copies these and records them, and a level change compares new ones
 * with the record to repaint only the difference. Attaching to a window builds the pictures and
 * registers with the model, and removal undoes both. The pointer adds a line across the meter and
 * a tooltip with the level beneath it.
 */
#include "dspkit/views/levelmeterdisplay.h"

#include "dspkit/views/leveltexts.h"

#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "platform/base/observer.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cmath>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(LevelMeterDisplay, UserControl)

ZYK_BEGIN_LOCAL_STRINGS("LevelMeterDisplay")
const LocalString kStereoHold("Peak Hold L: %(1:1) dB - R: %(2:1) dB");
const LocalString kMonoHold("Peak Hold: %(1:1) dB");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr int64 kTransparentStyleFlag = 0x10;
// The text whose width the labels of a vertical meter need.
constexpr const char* kWidestLabel = "-00";

const Color kRed(255, 0, 0);
const Color kYellow(255, 255, 0);
const Color kGreen(0, 255, 0);
const Color kBlack(0, 0, 0);
const Color kWhite(255, 255, 255);

// Every attached display, for sharing images between equal ones. Never destroyed: main thread.
std::vector<LevelMeterDisplay*>& attachedViews()
{
    static auto* views = new std::vector<LevelMeterDisplay*>;
    return *views;
}

// This helper and the two below let a meter without a style work: it gets the fallback, or for an
// image a null pointer that the caller tests.
Color styleColor(const VisualStyle* style, const char* key, Color fallback)
{
    return style ? style->getColor(key, fallback) : fallback;
}

float styleMetric(const VisualStyle* style, const char* key, float fallback)
{
    return style ? style->getMetric(key, fallback) : fallback;
}

SharedPtr<Image> styleImage(const VisualStyle* style, const char* key)
{
    return style ? style->getImage(key, 1.f) : SharedPtr<Image>();
}

int32 roundAway(double v)
{
    return int32(std::lround(v));
}

// A gradient from a to b over the rectangle, downwards or to the right.
void fillGradient(Graphics& port, const Rect& rect, Color a, Color b, bool downwards)
{
    // Neighbouring bands may meet when thresholds coincide or lie at an end, which leaves nothing
    // to fill between them.
    if (rectIsEmpty(rect))
        return;
    LinearGradient gradient;
    gradient.x0 = float(rect.left);
    gradient.y0 = float(rect.top);
    // The start and end differ along one axis only, so the colour is constant across the meter.
    gradient.x1 = downwards ? float(rect.left) : float(rect.right);
    gradient.y1 = downwards ? float(rect.bottom) : float(rect.top);
    gradient.stops = {{0.f, a}, {1.f, b}};
    port.fillRect(rect, gradient);
}

uint8 alphaOf(float opacity)
{
    return uint8(std::clamp(opacity * 255.f, 0.f, 255.f));
}
} // namespace

LevelMeterDisplay::LevelMeterDisplay(MeterDisplayModel* displayModel, const Rect& size, bool transparent)
    : UserControl(size), model(displayModel)
{
    if (transparent && getView())
    {
        Variant flags;
        if (UnknownPtr<IUserControlHost> host{getView()})
        {
            host->getViewAttribute(flags, IUserControlHost::kStyle);
            // The flag is added to the style bits just read, so that the host's other bits
            // survive.
            host->setViewAttribute(IUserControlHost::kStyle,
                                   Variant(flags.asInt64() | kTransparentStyleFlag));
        }
    }
}

LevelMeterDisplay::~LevelMeterDisplay()
{
    // Covers a meter destroyed without onRemoved. The list holds plain pointers, so an entry left
    // behind would be read by the next meter looking for images to share. After onRemoved the flag
    // is false and this is not done twice.
    if (attached)
    {
        auto& views = attachedViews();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
        if (model)
            model->removeListener(this);
    }
}

VisualStyle* LevelMeterDisplay::style() const
{
    View* view = View::fromIView(getView());
    return view ? view->getStyle() : nullptr;
}

Point LevelMeterDisplay::viewSize() const
{
    const Rect client = getClientRect();
    return {std::max(0, client.getWidth()), std::max(0, client.getHeight())};
}

void LevelMeterDisplay::invalidate(const Rect& rect)
{
    // Lets callers pass the old and the new place of a part without asking whether either was lit.
    if (rectIsEmpty(rect))
        return;
    if (UnknownPtr<IUserControlHost> host{getView()})
        host->invalidateRect(rect);
}

// Sets the sizes that stripRect, litOf and both image builders read, so it must run before them.
// Example: a vertical stereo meter 50 wide with a scale of 20, labels of 16 and a gap of 4 leaves
// 50 - 20 - 4 = 26, so 13 for each strip. The strips then cover 0 to 13 and 17 to 30, and the
// labels 34 to 50.
void LevelMeterDisplay::layoutScale()
{
    const Point size = viewSize();
    const VisualStyle* look = style();
    scaleSize = look ? look->getIntMetric("scalesize", 0) : 0;
    tickSize = look ? look->getIntMetric("ticksize", 0) : 0;
    const Font font = look ? look->getFont("textfont", Font::getDefaultFont()) : Font::getDefaultFont();
    // A square meter counts as horizontal.
    vertical = size.x < size.y;
    if (vertical)
    {
        labelWidth = measureTextWidth(kWidestLabel, font);
        stripSize = size.x;
    }
    else
    {
        // Labels beside a horizontal meter need room for their height, not their width.
        labelWidth = roundAway(font.size);
        stripSize = size.y;
    }
    // A scale too small for its labels is dropped whole. scaleSize 0 then tells buildBackground to
    // draw no labels.
    if (scaleSize != 0 && scaleSize >= labelWidth)
        stripSize -= scaleSize;
    else
        labelWidth = scaleSize = 0;
    const int32 channels = model->getChannelCount();
    if (channels >= 2)
    {
        // A gap as wide as all the room left is given up, so that the strips keep some width.
        if (tickSize < stripSize)
            stripSize -= tickSize;
        else
            tickSize = 0;
        stripSize = int32(float(stripSize) / float(channels) + 0.5f);
    }
    // A scale larger than the view would leave a negative size. At 0, litOf reports nothing lit.
    stripSize = std::max(0, stripSize);
}

Rect LevelMeterDisplay::stripRect(int32 channel) const
{
    const Point size = viewSize();
    const int32 start = channel * (stripSize + tickSize);
    if (vertical)
        return {start, 0, start + stripSize, size.y};
    return {0, start, size.x, start + stripSize};
}

bool LevelMeterDisplay::canShareImages(const LevelMeterDisplay& other) const
{
    // A meter that has no images itself has nothing to lend.
    if (!other.barImage || !other.backgroundImage)
        return false;
    const Point mine = viewSize();
    const Point theirs = other.viewSize();
    const MeterDisplayModel& a = *model;
    const MeterDisplayModel& b = *other.model;
    // Images are made at the window's content scale, so one from a window with another scale has
    // the wrong pixel density even at equal size.
    const bool sameDensity = other.barImage && other.barImage->getScale() == getContentScale();
    // Styles are compared by address and levels exactly, so meters that differ only slightly build
    // their own images.
    return sameDensity && mine == theirs && a.getChannelCount() == b.getChannelCount() &&
           style() == other.style() &&
           (a.getFlags() & MeterDisplayModel::kDbLaw) == (b.getFlags() & MeterDisplayModel::kDbLaw) &&
           a.getMinLevel() == b.getMinLevel() && a.getMaxLevel() == b.getMaxLevel() &&
           a.getWarnThreshold() == b.getWarnThreshold() && a.getClipThreshold() == b.getClipThreshold();
}

void LevelMeterDisplay::updateImages()
{
    // Needed even when images are borrowed, because the sizes belong to each meter and litOf uses
    // them.
    layoutScale();
    // An empty record differs from any channel count above 0, so the next level change repaints
    // the whole meter.
    drawn.clear();
    for (LevelMeterDisplay* other : attachedViews())
    {
        if (other != this && canShareImages(*other))
        {
            // Sharing works because a rebuild makes new bitmaps instead of drawing into the old
            // ones: a meter that changes later leaves the borrower's images as they were.
            barImage = other->barImage;
            backgroundImage = other->backgroundImage;
            return;
        }
    }
    // The background must come first, as buildBarImage may copy strips out of it.
    buildBackground();
    buildBarImage();
}

void LevelMeterDisplay::setUpScalePainter(MeterScalePainter& painter) const
{
    painter.init(model->getScale());
    painter.readStyle(style());
}

void LevelMeterDisplay::buildBackground()
{
    const Point size = viewSize();
    const VisualStyle* look = style();
    const bool mono = model->getChannelCount() < 2;
    SharedPtr<Image> back = styleImage(look, mono ? "monobackimage" : "backimage");
    SharedPtr<Image> stripes = styleImage(look, "fixedmeterstripes");
    // Keeps the bitmap at least one pixel each way when the view is empty.
    backgroundImage = makeShared<Bitmap>(std::max(1, size.x), std::max(1, size.y), getContentScale());
    Graphics port(*backgroundImage);
    const Rect whole{0, 0, size.x, size.y};
    // A back image made for exactly this size, with fixed stripes, carries its own scale.
    if (stripes && back && back->getWidth() == size.x && back->getHeight() == size.y)
    {
        port.drawImage(*back, whole);
        return;
    }
    if (back)
        port.drawImage(*back, whole);
    else
        port.fillRect(whole, SolidBrush{styleColor(look, "backcolor", kBlack)});

    MeterScalePainter painter;
    setUpScalePainter(painter);
    // Ticks run across both strips and the gap between them: 2 * 13 + 4 = 30 in the example at
    // layoutScale.
    const int32 extent = mono ? stripSize : 2 * stripSize + tickSize;
    if (vertical)
        painter.drawTicks(port, {0, 0, extent, size.y}, MeterScalePainter::kVertical);
    else
        painter.drawTicks(port, {0, 0, size.x, extent}, MeterScalePainter::kHorizontal);
    if (scaleSize != 0)
    {
        if (vertical)
            painter.drawLabels(port, {size.x - labelWidth, 0, size.x, size.y}, MeterScalePainter::kVertical);
        else
            painter.drawLabels(port, {0, size.y - labelWidth, size.x, size.y},
                               MeterScalePainter::kHorizontal);
    }
}

void LevelMeterDisplay::buildBarImage()
{
    const Point size = viewSize();
    const VisualStyle* look = style();
    // The bar image holds three strips side by side: two for the lit bands and a third for the
    // marker. Along the meter it is as long as the view, so a place along the meter is the same in
    // both and litOf only has to choose the strip.
    const int32 across = 3 * stripSize;
    const int32 width = vertical ? across : size.x;
    const int32 height = vertical ? size.y : across;
    barImage = makeShared<Bitmap>(std::max(1, width), std::max(1, height), getContentScale());
    Graphics port(*barImage);

    SharedPtr<Image> stripes = styleImage(look, "fixedmeterstripes");
    // A ready-made picture is used only if it fits the three strips exactly. It then replaces
    // everything below, overlay included.
    if (stripes && stripes->getWidth() == width && stripes->getHeight() == height)
    {
        port.drawImage(*stripes, {0, 0, width, height});
        return;
    }
    const bool mono = model->getChannelCount() < 2;
    SharedPtr<Image> back = styleImage(look, mono ? "monobackimage" : "backimage");
    const double pWarn = model->levelPosition(model->getWarnThreshold());
    const double pClip = model->levelPosition(model->getClipThreshold());

    const bool kSystem = (model->getFlags() & MeterDisplayModel::kKSystemColours) != 0;
    // There is no separate K-System key for this band, because the solid drawing used in that case
    // never reaches for it.
    Color maxBand = styleColor(look, "maxband", kRed);
    Color clipBand = styleColor(look, kSystem ? "ksysthreshclipband" : "threshclipband", kRed);
    Color warnBand = styleColor(look, kSystem ? "ksysthreshwarnband" : "threshwarnband", kYellow);
    Color minBand = styleColor(look, kSystem ? "ksysminband" : "minband", kGreen);
    const Color maxDot = styleColor(look, "maxdot", kRed);
    const Color clipDot = styleColor(look, "threshclipdot", kRed);
    const Color warnDot = styleColor(look, "threshwarndot", kYellow);
    const Color minDot = styleColor(look, "mindot", kGreen);

    // Band strip b and the marker strip as rectangles of the bar image, from..to along the meter.
    const int32 length = vertical ? size.y : size.x;
    // The ends are clamped because the blends reach past the thresholds: with the clip threshold
    // at the very top, yClip - 1 would be -1.
    auto piece = [&](int32 strip, int32 strips, int32 from, int32 to)
    {
        from = std::clamp(from, 0, length);
        to = std::clamp(to, 0, length);
        const int32 a = strip * stripSize;
        const int32 b = (strip + strips) * stripSize;
        return vertical ? Rect{a, from, b, to} : Rect{from, a, to, b};
    };

    if (back)
    {
        const int32 bands = mono ? 1 : 2;
        // The strips stand apart in the background but side by side here: with strips of 13 and a
        // gap of 4, the second is read from 17 and written at 13.
        for (int32 c = 0; c < bands; c++)
            port.drawBitmap(*backgroundImage, piece(c, 1, 0, length),
                            vertical ? Point{stripRect(c).left, 0} : Point{0, stripRect(c).top});
        const uint8 alpha = alphaOf(styleMetric(look, "gradientopacity", 0.5f));
        // The bands become translucent so that the copied back image shows through the lit part.
        // The default of 0.5 gives an alpha of 127.
        maxBand.alpha = clipBand.alpha = warnBand.alpha = minBand.alpha = alpha;
    }
    // Solid bands are flat, with only a short blend around each threshold: 2 pixels at clip and 4
    // at warn.
    const bool solid = kSystem || styleMetric(look, "nogradient", 0.f) != 0.f;
    if (vertical)
    {
        const int32 h = size.y;
        // Row 0 is the loud end, so positions are turned over. At a height of 200, clip at 0.9
        // gives row 20 and warn at 0.75 gives row 50. The solid bands are then clip 0 to 19, warn
        // 21 to 48 and min 52 to 200, with the blends between.
        const int32 yClip = int32((1.0 - pClip) * h + 0.5);
        const int32 yWarn = int32((1.0 - pWarn) * h + 0.5);
        // The marker strip has its own dot colours and stays a gradient even when the bands are
        // solid.
        fillGradient(port, piece(2, 1, 0, yClip), maxDot, clipDot, true);
        fillGradient(port, piece(2, 1, yClip, yWarn), clipDot, warnDot, true);
        fillGradient(port, piece(2, 1, yWarn, h), warnDot, minDot, true);
        if (solid)
        {
            port.fillRect(piece(0, 2, 0, yClip - 1), SolidBrush{clipBand});
            fillGradient(port, piece(0, 2, yClip - 1, yClip + 1), clipBand, warnBand, true);
            port.fillRect(piece(0, 2, yClip + 1, yWarn - 2), SolidBrush{warnBand});
            fillGradient(port, piece(0, 2, yWarn - 2, yWarn + 2), warnBand, minBand, true);
            port.fillRect(piece(0, 2, yWarn + 2, h), SolidBrush{minBand});
        }
        else
        {
            // Each gradient begins with the colour the one before ended in, so there is no step at
            // a threshold.
            fillGradient(port, piece(0, 2, 0, yClip), maxBand, clipBand, true);
            fillGradient(port, piece(0, 2, yClip, yWarn), clipBand, warnBand, true);
            fillGradient(port, piece(0, 2, yWarn, h), warnBand, minBand, true);
        }
    }
    else
    {
        const int32 w = size.x;
        // Here the quiet end is at 0, so the bands run in the opposite order: at a width of 200
        // the same thresholds give columns 150 and 180.
        const int32 xWarn = int32(w * pWarn + 0.5);
        const int32 xClip = int32(w * pClip + 0.5);
        fillGradient(port, piece(2, 1, 0, xWarn), minDot, warnDot, false);
        fillGradient(port, piece(2, 1, xWarn, xClip), warnDot, clipDot, false);
        fillGradient(port, piece(2, 1, xClip, w), clipDot, maxDot, false);
        if (solid)
        {
            port.fillRect(piece(0, 2, 0, xWarn - 2), SolidBrush{minBand});
            fillGradient(port, piece(0, 2, xWarn - 2, xWarn + 2), minBand, warnBand, false);
            port.fillRect(piece(0, 2, xWarn + 2, xClip - 1), SolidBrush{warnBand});
            fillGradient(port, piece(0, 2, xClip - 1, xClip + 1), warnBand, clipBand, false);
            port.fillRect(piece(0, 2, xClip + 1, w), SolidBrush{clipBand});
        }
        else
        {
            fillGradient(port, piece(0, 2, 0, xWarn), minBand, warnBand, false);
            fillGradient(port, piece(0, 2, xWarn, xClip), warnBand, clipBand, false);
            fillGradient(port, piece(0, 2, xClip, w), clipBand, maxBand, false);
        }
    }
    // With a back image the ticks have already come along with the copied background.
    if (!back)
    {
        MeterScalePainter painter;
        setUpScalePainter(painter);
        painter.setOpacity(styleMetric(look, "bandgridopacity", 0.15f));
        painter.drawTicks(port, piece(0, 2, 0, length),
                          vertical ? MeterScalePainter::kVertical : MeterScalePainter::kHorizontal);
    }
    // The overlay goes last, over bands and ticks, and leaves the marker strip alone.
    if (SharedPtr<Image> overlay = styleImage(look, vertical ? "overlay.vertical" : "overlay.horizontal"))
    {
        port.drawImage(*overlay, piece(0, 1, 0, length));
        if (!mono)
            port.drawImage(*overlay, piece(1, 1, 0, length));
    }
}

// Works out what is lit in one channel without drawing or changing anything, so that draw and
// invalidateChanges get the same answer for the same levels. A part that is not lit keeps an empty
// rectangle.
LevelMeterDisplay::Lit LevelMeterDisplay::litOf(int32 channel) const
{
    Lit lit;
    const uint32 flags = model->getFlags();
    const Point size = viewSize();
    if ((flags & MeterDisplayModel::kNoLevels) || size.x == 0 || size.y == 0 || !barImage || stripSize <= 0)
        return lit;
    const Rect strip = stripRect(channel);
    // The bar image holds two band strips: further channels take them in turn.
    const int32 band = (channel % 2) * stripSize;
    const int32 markerStrip = 2 * stripSize;
    // Row 0 is the level, 1 the held peak and 2 the marker. NaN counts as 0, and values above full
    // scale stop at 1. Negative ones pass through and fail the tests for more than 0 below.
    auto position = [&](int32 row)
    {
        const double p = model->getPosition(row, channel);
        return std::isnan(p) ? 0.0 : std::min(p, 1.0);
    };
    auto place = [&](Rect& dest, Point& source, Rect along, int32 sourceAcross)
    {
        // Clipping comes before the source is taken, so that the source starts at the same place
        // along the meter as the clipped part.
        dest = rectIntersect(along, strip);
        if (rectIsEmpty(dest))
        {
            // Every empty result becomes the same rectangle, so that two unlit states compare
            // equal and cause no repaint.
            dest = {};
            return;
        }
        source = vertical ? Point{sourceAcross, dest.top} : Point{dest.left, sourceAcross};
    };
    // The part from the rest end up to p.
    auto levelSpan = [&](double p)
    {
        // At 0.6 a vertical meter 200 high is lit from row 80 to 200, and a horizontal one 200
        // wide from column 0 to 120.
        return vertical ? Rect{strip.left, roundAway((1.0 - p) * size.y), strip.right, size.y}
                        : Rect{0, strip.top, roundAway(size.x * p), strip.bottom};
    };
    const bool levelBar = (flags & MeterDisplayModel::kLevelBar) != 0;
    const bool marker = (flags & MeterDisplayModel::kMarker) != 0;
    const double v = levelBar ? position(0) : 0.0;
    const double m = marker ? position(2) : 0.0;
    // A level bar may carry a peak line and a marker. A marker without a level bar goes to the
    // last branch and is drawn as a bar itself.
    if (!marker || levelBar)
    {
        if (v > 0)
            place(lit.level, lit.levelSource, levelSpan(v), band);
        if (flags & MeterDisplayModel::kPeakLine)
        {
            const double h = position(1);
            if (h > 0)
            {
                const int32 k = vertical ? roundAway((1.0 - h) * size.y) : roundAway(size.x * h);
                place(lit.hold, lit.holdSource,
                      vertical ? Rect{strip.left, k, strip.right, k + 1}
                               : Rect{k - 1, strip.top, k, strip.bottom},
                      band);
            }
        }
        if (m > 0)
        {
            const int32 k = vertical ? roundAway((1.0 - m) * size.y) : roundAway(size.x * m);
            // Two pixels thick and read from the third strip, so it shows the dot colours, not
            // those of the bands.
            place(lit.marker, lit.markerSource,
                  vertical ? Rect{strip.left, k, strip.right, k + 2}
                           : Rect{k - 1, strip.top, k + 1, strip.bottom},
                  markerStrip);
        }
    }
    else if (m > 0)
        place(lit.level, lit.levelSource, levelSpan(m), band);
    return lit;
}

void LevelMeterDisplay::invalidateChanges()
{
    const int32 channels = model->getChannelCount();
    // The record is empty after the images were renewed and too short or too long after a channel
    // change. Single parts cannot be compared then, so everything is repainted and recorded
    // afresh.
    if (int32(drawn.size()) != channels)
    {
        drawn.resize(size_t(std::max(0, channels)));
        invalidate({0, 0, viewSize().x, viewSize().y});
        for (int32 c = 0; c < channels; c++)
            drawn[size_t(c)] = litOf(c);
        return;
    }
    for (int32 c = 0; c < channels; c++)
    {
        const Lit now = litOf(c);
        Lit& before = drawn[size_t(c)];
        if (now == before)
            continue;
        if (now.level != before.level)
        {
            const Rect& a = before.level;
            const Rect& b = now.level;
            // When the bar appears or vanishes, its whole extent changes. The empty one of the two
            // is ignored by invalidate.
            if (rectIsEmpty(a) || rectIsEmpty(b))
            {
                invalidate(a);
                invalidate(b);
            }
            else if (vertical)
                invalidate({std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                            std::max(a.top, b.top)});
            else
                invalidate({std::min(a.right, b.right), std::min(a.top, b.top), std::max(a.right, b.right),
                            std::max(a.bottom, b.bottom)});
        }
        if (now.hold != before.hold)
        {
            // The old place needs repainting too, or the line would stay there beside the new one.
            invalidate(before.hold);
            invalidate(now.hold);
        }
        if (now.marker != before.marker)
        {
            invalidate(before.marker);
            invalidate(now.marker);
        }
        // before refers to the entry in the record, so this makes the new state the one that the
        // next change is measured against.
        before = now;
    }
}

bool LevelMeterDisplay::draw(GUIViewEvent& event)
{
    if (!event.graphics)
        return true;
    Graphics& port = *event.graphics;
    if (backgroundImage)
        port.drawBitmap(*backgroundImage, {0, 0, backgroundImage->getWidth(), backgroundImage->getHeight()});
    const int32 channels = model->getChannelCount();
    // Done ahead of the early return, so that the record has one entry for each channel even when
    // nothing is lit.
    drawn.assign(size_t(std::max(0, channels)), Lit{});
    const Point size = viewSize();
    if ((model->getFlags() & MeterDisplayModel::kNoLevels) || size.x == 0 || size.y == 0 || !barImage)
        return true;
    for (int32 c = 0; c < channels; c++)
    {
        const Lit lit = litOf(c);
        // Records what is painted now, which may be newer than the change that asked for this
        // repaint.
        drawn[size_t(c)] = lit;
        port.drawBitmap(*barImage, lit.level, lit.levelSource);
        port.drawBitmap(*barImage, lit.hold, lit.holdSource);
        port.drawBitmap(*barImage, lit.marker, lit.markerSource);
    }
    if (mouseInside)
    {
        const VisualStyle* look = style();
        Color color = styleColor(look, "mouseposcolor", kWhite);
        // The style's opacity scales the colour's own alpha: 0.75 on an opaque colour gives 191.
        color.alpha = alphaOf(styleMetric(look, "mouseposopacity", 0.75f) * (color.alpha / 255.f));
        const Rect line = mouseLine();
        port.fillRect(line, SolidBrush{color});
    }
    return true;
}

Rect LevelMeterDisplay::mouseLine() const
{
    const Point size = viewSize();
    // One pixel thick and right across the meter, built from the last pointer place that track
    // stored.
    return vertical ? Rect{0, mouseY, size.x, mouseY + 1} : Rect{mouseX, 0, mouseX + 1, size.y};
}

// Codes 0 and 3 mean new levels, which need only a comparison. Codes 1 and 2 renew the images as
// well, and are ignored while detached because onAttached builds them anyway.
void LevelMeterDisplay::meterChanged(int32 code)
{
    if (code == 0 || code == 3)
    {
        invalidateChanges();
        // The tooltip quotes the held peak, which can change while the pointer rests, so it is
        // renewed here without a mouse move.
        if (mouseInside && (model->getFlags() & MeterDisplayModel::kPeakLine))
            ViewBox(getView()).setTooltip(String::fromUTF8(tooltipText({mouseX, mouseY}).c_str()));
    }
    else if ((code == 1 || code == 2) && attached)
    {
        updateImages();
        invalidate({0, 0, viewSize().x, viewSize().y});
    }
}

void LevelMeterDisplay::onAttached(const GUIViewEvent& event)
{
    UserControl::onAttached(event);
    // Images wait until now because style and content scale come from the view. They are ready
    // before the model can report its first change.
    updateImages();
    ViewBox(getView()).setTooltipEnabled(styleMetric(style(), "tooltip", 1.f) != 0.f);
    // Registers once only: a second entry in the list would outlive the first removal in meaning
    // and be announced twice.
    if (!attached)
    {
        model->addListener(this);
        attachedViews().push_back(this);
        attached = true;
    }
}

void LevelMeterDisplay::onRemoved()
{
    auto& views = attachedViews();
    // Off the list before the images go, so that no other meter looks here for them. Meters that
    // borrowed them hold their own pointers and keep them.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    model->removeListener(this);
    attached = false;
    barImage = nullptr;
    backgroundImage = nullptr;
    drawn.clear();
    UserControl::onRemoved();
}

void LevelMeterDisplay::onSize(Point size)
{
    // Before attaching there is nothing to renew, since onAttached builds for the size it finds.
    if (attached)
    {
        updateImages();
        invalidate({0, 0, viewSize().x, viewSize().y});
    }
    UserControl::onSize(size);
}

void LevelMeterDisplay::onScaleChanged(int32, float)
{
    if (!attached)
        return;
    // The view's size may be unchanged, but the bitmaps were made for the old pixel density.
    updateImages();
    invalidate({0, 0, viewSize().x, viewSize().y});
}

bool LevelMeterDisplay::onMouseDown(GUIMouseEvent& event)
{
    if (event.keys & kLButton)
        resetLevels();
    return UserControl::onMouseDown(event);
}

bool LevelMeterDisplay::onMouseEnter(GUIMouseEvent& event)
{
    // Set before track, which asks for the new line to be painted only while the pointer is
    // inside. The false tells it that no earlier line has to be erased.
    mouseInside = true;
    track(event.where, false);
    return true;
}

bool LevelMeterDisplay::onMouseMove(GUIMouseEvent& event)
{
    track(event.where, mouseInside);
    return true;
}

void LevelMeterDisplay::track(Point where, bool lineShown)
{
    ViewBox box(getView());
    const std::string text = tooltipText(where);
    // Moves that leave the text the same do not set the tooltip again.
    if (box && text != MutableCString(box.getTooltip(), kEncodingUTF8).str())
        box.setTooltip(String::fromUTF8(text.c_str()));
    // The old line must be invalidated before the coordinates change, because mouseLine reads
    // them.
    if (lineShown)
        invalidate(mouseLine());
    mouseX = where.x;
    mouseY = where.y;
    if (mouseInside)
        invalidate(mouseLine());
}

bool LevelMeterDisplay::onMouseLeave(GUIMouseEvent&)
{
    // Cleared first, so that the repaint leaves the line out. The coordinates still name the place
    // where it was drawn.
    mouseInside = false;
    invalidate(mouseLine());
    return true;
}

std::string LevelMeterDisplay::tooltipText(Point where) const
{
    const Point size = viewSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    // Turns a pixel back into a position. On 200 rows the bottom row 199 gives 0 and the top row
    // gives 0.995, while column 50 of 200 gives 0.25.
    const double fraction = vertical ? double(size.y - where.y - 1) / size.y : double(where.x) / size.x;
    std::string text;
    appendLevel(text, model->positionLevel(fraction));
    if (model->getFlags() & MeterDisplayModel::kPeakLine)
    {
        if (model->getChannelCount() >= 2)
        {
            const double left = model->getPosition(1, 0);
            const double right = model->getPosition(1, 1);
            // Both channels must hold a peak, or neither is quoted. A NaN fails this test too.
            // With more than two channels, only the first two are shown.
            if (left > 0 && right > 0)
            {
                const double levels[2] = {model->positionLevel(left), model->positionLevel(right)};
                text += " | " + expandLevels(kStereoHold, levels, 2);
            }
        }
        else if (model->getChannelCount() == 1)
        {
            const double hold = model->getPosition(1, 0);
            if (hold > 0)
            {
                const double level = model->positionLevel(hold);
                text += " | " + expandLevels(kMonoHold, &level, 1);
            }
        }
    }
    return text;
}

void LevelMeterDisplay::resetLevels()
{
    // The meter clears nothing itself: it sends a message to the model's controller, and does
    // nothing when there is none that takes messages.
    UnknownPtr<IObserver> observer(model->getController());
    if (!observer)
        return;
    auto message = SharedPtr<Message>::adopt(new Message("resetLevels"));
    observer->notify(nullptr, *message);
}

} // namespace DSPKit
