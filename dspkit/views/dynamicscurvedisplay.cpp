/*
 * Draws the input/output curve of a dynamics editor with its handles, and turns drags and wheel
 * steps into calls on that editor. The curve model holds points on a 0 to 1 scale, so a resize or
 * scale change needs new bitmaps but no new model. The grid is rendered before the curve bitmap,
 * which includes it, and draw copies the finished bitmap. A drag changes the editor and not the
 * picture; the curve follows when a dynamicsChanged message arrives.
 */
#include "dspkit/views/dynamicscurvedisplay.h"

#include "dspkit/idisplaycomponent.h"
#include "dspkit/views/graphpainter.h"

#include "platform/base/observer.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/cstring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(DynamicsCurveDisplay, ParamDisplay)
ZYK_DEFINE_CLASS_ABSTRACT(DynamicsHandleDragHandler, HandleDragHandler)

namespace
{

const Color kWhite(255, 255, 255, 255);
const Color kLightGrey(211, 211, 211, 255);
const Color kGrey(134, 134, 134, 255);
const Color kBlack(0, 0, 0, 255);

// How far the wheel moves the knee per step, dB.
constexpr float kKneeStep = 0.3f;
constexpr float kCurveWidth = 1.7f;
constexpr float kFrameWidth = 2.f;

IDisplayComponent* displayComponentOf(IDynamicsEditor* editor)
{
    // The base holds its own reference: the query's one is returned at once.
    UnknownPtr<IDisplayComponent> component(editor);
    return component.get();
}

uint8 alphaOf(float opacity)
{
    return uint8(std::clamp(opacity * 255.f, 0.f, 255.f));
}

} // namespace

// The base is built before the members, so the component is queried from the parameter and not
// from the editor member.
DynamicsCurveDisplay::DynamicsCurveDisplay(const Rect& size, IDynamicsEditor* dynamics, int32 viewStyle,
                                           int32 mode)
    : ParamDisplay(size, displayComponentOf(dynamics), viewStyle, mode), editor(dynamics),
      levelScale(makeShared<LevelScale>())
{
    handlePainter.xValueCurve = &unitAxis;
    handlePainter.yValueCurve = &unitAxis;
    handlePainter.xPositionCurve = &xPixelAxis;
    handlePainter.yPositionCurve = &yPixelAxis;
    if (editor)
    {
        float low = minLevel;
        float high = maxLevel;
        editor->getThresholdRange(low, high);
        minLevel = low;
        maxLevel = high;
        range = high - low;
        // A range mostly below zero gets a negative sign: -60..0 gives range -60 and s -1/60, so a
        // threshold of -30 becomes a positive 0.5. A range of no width leaves s at 0, which
        // updateCurveModel refuses.
        if (high + low < 0.f)
            range = -range;
        s = range != 0.f ? 1.f / range : 0.f;
        levelScale->setRange(low, high);
    }
}

DynamicsCurveDisplay::~DynamicsCurveDisplay()
{
    // Covers a display destroyed while still observing; the editor would otherwise keep a pointer
    // to a dead object.
    if (observing)
        ISubject::removeObserver(editor.get(), this);
}

float DynamicsCurveDisplay::styleMetric(const char* key, float fallback) const
{
    const VisualStyle* look = style();
    return look ? look->getMetric(key, fallback) : fallback;
}

Color DynamicsCurveDisplay::styleColor(const char* key, Color fallback) const
{
    const VisualStyle* look = style();
    return look ? look->getColor(key, fallback) : fallback;
}

void DynamicsCurveDisplay::readHandleStyle()
{
    const int32 handleSize = int32(styleMetric("handleSize", 3.f));
    handlePainter.setRadius(handleSize);
    // Without a selectedSize in the style the hover radius equals the normal one.
    handlePainter.setHoverRadius(int32(styleMetric("selectedSize", float(handleSize))));
    handlePainter.opacity = styleMetric("opacity", 1.f);
    handlePainter.color = styleColor("displayHandle", kWhite);
    handlePainter.highlightColor = handlePainter.color;
}

void DynamicsCurveDisplay::onAttached(const GUIViewEvent& event)
{
    // isAttached is asked before the base handles the event, and observing keeps a repeated attach
    // from registering twice.
    if (!isAttached() && !observing && editor)
    {
        ISubject::addObserver(editor.get(), this);
        observing = true;
    }
    ParamDisplay::onAttached(event);
    const Point area = viewSize();
    width = area.x;
    height = area.y;
    contentScale = getContentScale();
    xPixelAxis.setRange(0.f, float(width), 1.f);
    yPixelAxis.setRange(0.f, float(height), 1.f);
    readHandleStyle();
    // Model and grid must be ready before render, which draws both into the curve bitmap.
    updateCurveModel();
    prepareGrid();
    render();
}

void DynamicsCurveDisplay::onRemoved()
{
    curveBitmap = nullptr;
    grid = nullptr;
    if (observing)
    {
        ISubject::removeObserver(editor.get(), this);
        observing = false;
    }
    ParamDisplay::onRemoved();
}

void DynamicsCurveDisplay::onSize(Point size)
{
    ParamDisplay::onSize(size);
    const Point area = viewSize();
    width = area.x;
    height = area.y;
    xPixelAxis.setRange(0.f, float(width), 1.f);
    yPixelAxis.setRange(0.f, float(height), 1.f);
    prepareGrid();
    render();
    invalidate();
}

void DynamicsCurveDisplay::onScaleChanged(int32 kind, float scale)
{
    // Other kinds of scale leave contentScale alone but still rebuild the bitmaps.
    if (kind == GUIViewEvent::kWindowScale)
        contentScale = scale;
    prepareGrid();
    render();
    invalidate();
}

void DynamicsCurveDisplay::notify(ISubject* subject, IMessage& message)
{
    if (std::strcmp(message.getID().str(), "dynamicsChanged") == 0)
    {
        updateCurveModel();
        render();
        invalidate();
    }
    else
        ParamDisplay::notify(subject, message);
}

void DynamicsCurveDisplay::updateCurveModel()
{
    // The editor is tested first because compute gets it by reference. A true result therefore
    // implies an editor, which renderCurve and hitTest rely on.
    curveValid = editor && s != 0.f && std::isfinite(s) && curve.compute(*editor, minLevel, maxLevel);
}

void DynamicsCurveDisplay::prepareGrid()
{
    // Select mode has no grid, and an empty size returns before the old grid is dropped.
    if (width <= 0 || height <= 0 || isSelect())
        return;
    grid = nullptr;
    grid = makeShared<Bitmap>(width, height, contentScale);
    Graphics port(*grid);
    // Input and output are both levels, so one scale serves both axes.
    GraphPainter painter({1, 1, width - 1, height - 1}, levelScale.get(), levelScale.get());
    painter.readStyle(style());
    painter.draw(port);
}

void DynamicsCurveDisplay::render()
{
    if (width <= 0 || height <= 0)
        return;
    curveBitmap = makeShared<Bitmap>(width, height, contentScale);
    Graphics port(*curveBitmap);
    renderCurve(port);
}

// Adds one point per pixel column between the knee points; the caller draws the knee points
// themselves. With width 102, knees at 0.25 and 0.5 lie at x 26 and 51, and the loop covers
// columns 27 to 49. A very narrow knee adds no point and stays a straight line.
void DynamicsCurveDisplay::addKnee(Graphics& port, const CurvePoint& k1, const CurvePoint& k2) const
{
    const float left = 1.f;
    const float top = 1.f;
    const float w = float(width - 2);
    const float h = float(height - 2);
    const int32 from = int32(left + w * k1.x) + 1;
    const int32 to = int32(left + w * k2.x) - 1;
    for (int32 i = from; i < to; i++)
    {
        // Undoes the x mapping of renderCurve: with w 100, column 46 is input 0.45.
        const float m = (float(i) - left) / w;
        port.lineTo(float(i), top + (1.f - curve.outputAt(m)) * h + 0.5f);
    }
}

void DynamicsCurveDisplay::renderCurve(Graphics& port)
{
    const VisualStyle* look = style();
    SharedPtr<Image> background = look ? look->getImage("backimage", 1.f) : SharedPtr<Image>();
    if (background)
        port.drawImage(*background, {0, 0, background->getWidth(), background->getHeight()});
    else
        port.fillRect({0, 0, width, height}, SolidBrush{styleColor("displayback", kLightGrey)});
    if (grid)
        port.drawBitmap(*grid, {0, 0, grid->getWidth(), grid->getHeight()});
    // A threshold range of zero width has no scale: nothing to place the curve on.
    if (!curveValid || width <= 2 || height <= 2)
        return;
    const float left = 1.f;
    const float top = 1.f;
    const float w = float(width - 2);
    const float h = float(height - 2);
    // Y is flipped because level 1 belongs at the top: in a 102 by 102 view the point (0.25, 0.75)
    // lands at (26, 26).
    auto place = [&](const CurvePoint& p)
    { return std::pair<float, float>(left + w * p.x, top + (1.f - p.y) * h); };
    auto tracePath = [&](bool withKnee)
    {
        const auto [sx, sy] = place(curve.start);
        port.moveTo(sx, sy);
        const auto [k1x, k1y] = place(curve.knee1);
        port.lineTo(k1x, k1y);
        if (withKnee)
            addKnee(port, curve.knee1, curve.knee2);
        const auto [k2x, k2y] = place(curve.knee2);
        port.lineTo(k2x, k2y);
        const auto [ex, ey] = place(curve.end);
        port.lineTo(ex, ey);
    };
    const float opacity = styleMetric("opacity", 1.f);
    const Color gridColor = styleColor("gridColor", kBlack);
    // Equal knee points mean a hard knee: the curve bends at one point and needs no extra columns.
    const bool knee = curve.knee1.x != curve.knee2.x || curve.knee1.y != curve.knee2.y;
    if (editor->isActive() && int32(styleMetric("fillActive", 0.f)) != 0)
    {
        Color defaultFill = gridColor;
        defaultFill.alpha = alphaOf(opacity);
        Color fill = styleColor("fillColor", defaultFill);
        fill.alpha = alphaOf(styleMetric("fillOpacity", 0.5f));
        tracePath(knee);
        const float bottom = top + h;
        // Runs from the curve's end down to the bottom edge and back below its start, to enclose
        // the area under the curve.
        port.lineTo(place(curve.end).first, bottom);
        port.lineTo(place(curve.start).first, bottom);
        port.closePath();
        port.fillPath(SolidBrush{fill});
    }
    Color curveColor = styleColor("curveSUM", kGrey);
    curveColor.alpha = alphaOf(opacity);
    tracePath(knee);
    port.strokePath(Pen{curveColor, kCurveWidth});
    if (isSelect())
        return;
    // The hover test is exact, so a code with kNear set does not highlight the handle.
    handlePainter.drawHandleAt(port, curve.threshold.x, curve.threshold.y,
                               HandlePainter::kFilled |
                                   (hoverHandle == kThreshold ? HandlePainter::kHovered : 0));
    if (editor->getDynamicsType() == IDynamicsEditor::kCompressor)
        handlePainter.drawHandleAt(port, curve.end.x, curve.end.y,
                                   HandlePainter::kFilled |
                                       (hoverHandle == kRatio ? HandlePainter::kHovered : 0));
}

bool DynamicsCurveDisplay::draw(GUIViewEvent& event)
{
    ParamDisplay::draw(event);
    if (!event.graphics || !curveBitmap)
        return true;
    event.graphics->drawBitmap(*curveBitmap, {0, 0, curveBitmap->getWidth(), curveBitmap->getHeight()});
    if (!isSelect())
        event.graphics->drawRect({0, 0, width, height}, Pen{styleColor("gridColor", kBlack), kFrameWidth});
    return true;
}

// Exact hits come before the looser ones, threshold first, so it wins where handles overlap.
// Places away from the handles then fall to one marked kNear, so a drag can start there too.
DynamicsCurveDisplay::Hit DynamicsCurveDisplay::hitTest(Point where) const
{
    if (!curveValid || width <= 0 || height <= 0)
        return {};
    const int32 snap = int32(styleMetric("handleSnap", 8.f));
    const bool compressor = editor->getDynamicsType() == IDynamicsEditor::kCompressor;
    auto near = [snap, where](Point p)
    { return std::abs(where.x - p.x) <= snap && std::abs(where.y - p.y) <= snap; };
    auto minus = [where](Point p) { return Point{where.x - p.x, where.y - p.y}; };
    const Point t{int32(float(width) * curve.threshold.x), int32(float(height) * (1.f - curve.threshold.y))};
    if (near(t))
        return {kThreshold, minus(t)};
    const Point start{int32(float(width) * curve.start.x), int32(float(height) * (1.f - curve.start.y))};
    if (near(start))
    {
        // A compressor's start point is not draggable, and a press there does not fall through to
        // a near hit on the threshold.
        if (compressor)
            return {};
        return {kStart, minus(start)};
    }
    const Point end{width, int32(float(height) * (1.f - curve.end.y))};
    if (compressor && near(end))
        return {kRatio, minus(end)};
    // With the default snap of 8, reach is 17. In a compressor view 200 wide, a press at x 190
    // away from the handles goes to the ratio if the threshold is at x 100, but to the threshold
    // if that is at 180.
    const int32 reach = 2 * snap + 1;
    if (compressor && where.x > width - reach && std::abs(where.x - t.x) > reach)
        return {kRatio | kNear, minus(end)};
    return {kThreshold | kNear, minus(t)};
}

void DynamicsCurveDisplay::setHoverHandle(int32 code)
{
    // The highlight is part of the curve bitmap, so a change needs a render; this return saves one
    // on each mouse move that stays on the same code.
    if (code == hoverHandle)
        return;
    hoverHandle = code;
    render();
    invalidate();
}

bool DynamicsCurveDisplay::onMouseMove(GUIMouseEvent& event)
{
    if (isSelect())
        return false;
    setHoverHandle(hitTest(event.where).code);
    return true;
}

bool DynamicsCurveDisplay::onMouseWheel(GUIMouseEvent& event)
{
    if (!editor || isSelect())
        return false;
    // A kNear hit does not count, so the wheel works right on the threshold handle and not around
    // it.
    if (hitTest(event.where).code != kThreshold)
        return false;
    float knee = editor->getKnee();
    // Type 1 takes a knee of 6 to 5.7 and type 0 to 6.3; another type sets the value it had.
    if (event.type == 1)
        knee -= kKneeStep;
    else if (event.type == 0)
        knee += kKneeStep;
    editor->setKnee(knee);
    return true;
}

IMouseHandler* DynamicsCurveDisplay::createMouseHandler(const GUIMouseEvent& event)
{
    if (isSelect() || !editor)
        return nullptr;
    const Hit hit = hitTest(event.where);
    if (hit.code < 0)
        return nullptr;
    // The handler gets the code without kNear, because moveHandle and edit compare it exactly and
    // would ignore a near code.
    return new DynamicsHandleDragHandler(this, hit.code & ~kNear,
                                         HandleDragHandler::grabOffset(style(), hit.offset));
}

void DynamicsCurveDisplay::moveHandle(int32 code, float x, float y)
{
    // The handles move within the view inset by 2 pixels; a view too small for that has no
    // scale to move them on.
    const float l = 2.f;
    const float tp = 2.f;
    const float r = float(width - 2);
    const float b = float(height - 2);
    if (!editor || !curveValid || !(r > l) || !(b > tp))
        return;
    const float u = (x - l) / (r - l);
    const float v = (y - tp) / (b - tp);
    if (code == kThreshold)
    {
        // The threshold follows x alone: with range -60, a quarter of the way across gives 0.75 *
        // -60 = -45.
        editor->setThreshold((1.f - u) * range, 2);
        return;
    }
    const float tNorm = editor->getThreshold(2) * s;
    float ratio = 0.f;
    if (code == kRatio)
    {
        if (tNorm > 0.f)
        {
            // Finds the ratio from the height of the curve's right end, with v counted down from
            // the top. With s -1/60, threshold -30 and gain 0, v 0.25 gives a = 0.5 and ratio 2.
            // The gain is taken out first so that its shift does not count towards the ratio. The
            // clamp keeps 1 - a at about 0.001 or more, so the ratio stays finite, near 1000 at
            // most.
            const float a = std::clamp((v - s * editor->getGain()) / tNorm, -999.f, 0.999f);
            ratio = 1.f / (1.f - a);
        }
    }
    else if (code == kStart)
    {
        // 1 - tNorm is the threshold's place across the view. At 0.5, u 0.25 gives -(0.5 / 0.25) =
        // -2. From the threshold on, the divisor would be 0 or negative, so -30 is used instead.
        if (tNorm >= 0.f)
            ratio = 1.f - tNorm > u ? -((1.f - tNorm) / (1.f - tNorm - u)) : -30.f;
    }
    else
        return;
    editor->setRatio(ratio, 2);
}

// DynamicsHandleDragHandler

DynamicsHandleDragHandler::DynamicsHandleDragHandler(DynamicsCurveDisplay* view, int32 code, Point offset)
    : HandleDragHandler(view, offset), view(view), code(code)
{
}

// Brackets a drag, true at its start and false at its end, on the parameter that moveHandle sets:
// kRatio and kStart both change the ratio.
void DynamicsHandleDragHandler::edit(bool begin)
{
    IDynamicsEditor* editor = view->getEditor();
    if (code == DynamicsCurveDisplay::kThreshold)
        editor->editThreshold(begin, 2);
    else if (code == DynamicsCurveDisplay::kRatio || code == DynamicsCurveDisplay::kStart)
        editor->editRatio(begin, 2);
}

bool DynamicsHandleDragHandler::canEdit() const
{
    // edit uses the view and its editor without a test, so this must hold before a drag begins.
    return view && view->getEditor();
}

void DynamicsHandleDragHandler::beginDrag()
{
    view->setHoverHandle(code);
    edit(true);
}

void DynamicsHandleDragHandler::dragTo(float x, float y)
{
    view->moveHandle(code, x, y);
}

void DynamicsHandleDragHandler::endDrag()
{
    // Clears the highlight even with the mouse still over the handle; the next mouse move finds it
    // again.
    view->setHoverHandle(-1);
    edit(false);
}

} // namespace DSPKit
