/*
 * Draws the output of a spectrum component into a view and lets the mouse read values from it.
 * Configuration changes reach notify, which calls update; that sets up the painter and the output
 * and renders grid and labels into one bitmap. The output is registered with the component from
 * onAttached until onRemoved or destruction. Between those, draw fetches the output's data, has
 * the painter draw it and lays the bitmap and the crosshair on top. The colour legend is a simpler
 * control that keeps a finished bitmap and renders it again after attaching, a new size or scale,
 * or a mode change.
 */
#include "dspkit/views/spectrummeterdisplay.h"

#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cstring>

namespace DSPKit
{

using namespace Zyk;

// Not made by name: the host view holds a control, so a creator by name could not release it.
ZYK_DEFINE_CLASS_ABSTRACT(SpectrumMeterDisplay, UserControl)
ZYK_DEFINE_CLASS_ABSTRACT(SpectrumColorDisplay, UserControl)

namespace
{

// Gives null when the interface pointer leads to no View, so callers must cope with a missing
// style.
VisualStyle* styleOf(IView* view)
{
    View* host = View::fromIView(view);
    return host ? host->getStyle() : nullptr;
}

bool isMessage(IMessage& message, const char* id)
{
    return std::strcmp(message.getID().str(), id) == 0;
}

} // namespace

// SpectrumMeterDisplay

SpectrumMeterDisplay::SpectrumMeterDisplay(SpectrumComponent* source, const Rect& bounds, int32 viewStyle,
                                           int32 options)
    : UserControl(bounds, viewStyle), component(source), output(std::make_unique<SpectrumOutput>()),
      compact((options & kCompact) != 0), secondary((options & kSecondary) != 0),
      transparent((options & kTransparent) != 0)
{
    // The painter has to exist before update runs below, because update uses it without a test.
    painter = std::make_unique<SonogramPainter>(clientRect());
    painter->applyStyle(style());
    painter->compact = compact;
    if (component)
    {
        component->addObserver(this);
        const Rect client = clientRect();
        const int32 rows = (secondary && !compact) ? component->getHistoryRows() : 1;
        // Below the sonogram mode the values run across the width; from there on they run up the
        // height, as time takes the width. A 300 by 100 view thus holds 300 values for a curve and
        // 100 for a sonogram.
        output->resize(component->getConfig().mode < SpectrumConfig::kModeSonogram ? client.getWidth()
                                                                                   : client.getHeight(),
                       rows);
    }
    update();
}

SpectrumMeterDisplay::~SpectrumMeterDisplay()
{
    if (component)
    {
        // The component was handed the raw output pointer and this observer, so both are withdrawn
        // before the members are destroyed. Without the flag, an output already withdrawn by
        // onRemoved would be removed twice.
        if (attached)
            component->removeOutput(output.get());
        component->removeObserver(this);
    }
}

VisualStyle* SpectrumMeterDisplay::style() const
{
    return styleOf(getView());
}

// Moves the client area to the origin and cuts negative sizes to zero, so the painter and the
// bitmap sizes can rely on that.
Rect SpectrumMeterDisplay::clientRect() const
{
    const Rect client = getClientRect();
    return {0, 0, std::max(0, client.getWidth()), std::max(0, client.getHeight())};
}

void SpectrumMeterDisplay::invalidate()
{
    ViewBox(getView()).invalidate();
}

void SpectrumMeterDisplay::update()
{
    if (!component)
    {
        invalidate();
        return;
    }
    painter->setSampleRate(component->getSampleRate());
    SpectrumConfig config = component->getConfig();
    // The changes go into a local copy, so the component and its other displays keep their
    // averaging, hold and release.
    if (secondary)
    {
        config.mode = SpectrumConfig::kModeFFT;
        config.averaging = 0;
        config.holdFrames = 0;
        config.releaseStep = 0;
    }
    painter->applyConfig(config);
    painter->setScrollStep(component->getAnalyzer().hopMultiple());
    fftMode = config.mode == SpectrumConfig::kModeFFT;
    timedMode = config.mode >= SpectrumConfig::kModeWaterfall;

    // Grid, frame and labels once per configuration, replayed over every paint.
    const Rect client = clientRect();
    // Comes after applyConfig, since the painter's mode decides which labels are drawn.
    renderScale();
    lastSeenFrame = 0;
    output->setConfig(config);
    // Skipped while detached. onAttached raises the flag before it calls update, so the output
    // gets its size then.
    if (attached)
    {
        // A secondary display that is not compact takes the history length from the component; the
        // other kinds set it, one row per pixel along the time axis. A 400 by 120 sonogram asks
        // for 400 rows and sizes its output for 120 values.
        int32 rows = 1;
        if (secondary && !compact)
            rows = component->getHistoryRows();
        else
            component->setHistoryRows(
                painter->getMode() == SpectrumConfig::kModeSonogram ? client.getWidth() : client.getHeight());
        output->resize(
            output->getMode() < SpectrumConfig::kModeSonogram ? client.getWidth() : client.getHeight(), rows);
        component->resetPosition();
    }
    invalidate();
}

void SpectrumMeterDisplay::renderScale()
{
    const Rect client = clientRect();
    // At least one pixel each way, so a view without area still gets a valid bitmap.
    scaleDrawing = makeShared<Bitmap>(std::max(1, client.getWidth()), std::max(1, client.getHeight()),
                                      getContentScale());
    Graphics port(*scaleDrawing);
    painter->applyStyle(style());
    painter->paintScale(port);
    painter->paintXLabels(port);
    if (!timedMode && painter->getMode() < SpectrumConfig::kModeFFTCurve)
        painter->drawYLabels(port);
}

void SpectrumMeterDisplay::onAttached(const GUIViewEvent& event)
{
    UserControl::onAttached(event);
    painter->applyStyle(style());
    const VisualStyle* look = style();
    crosshairEnabled = look && look->getMetric("crosshair", 0.f) != 0.f;
    painter->setContentScale(getContentScale());
    painter->setSize(clientRect());
    // Emptying the output first keeps data from an earlier attachment off the screen, and the flag
    // keeps a repeated attach from registering it twice.
    if (component && !attached)
    {
        output->reset();
        component->addOutput(output.get());
    }
    // Must be set before update, which sizes the output only while attached.
    attached = true;
    update();
}

void SpectrumMeterDisplay::onRemoved()
{
    if (component && attached)
        component->removeOutput(output.get());
    attached = false;
    UserControl::onRemoved();
}

void SpectrumMeterDisplay::onSize(Point size)
{
    UserControl::onSize(size);
    painter->setSize(clientRect());
    if (attached)
        update();
    invalidate();
}

void SpectrumMeterDisplay::onScaleChanged(int32, float scale)
{
    // The picture of the timed modes starts afresh at the new density, as after a new size.
    painter->setContentScale(scale);
    // The bitmap was rendered at the old density and has to be made again. A view without a
    // component never made one.
    if (scaleDrawing)
        renderScale();
    invalidate();
}

bool SpectrumMeterDisplay::draw(GUIViewEvent& event)
{
    if (!event.graphics)
        return true;
    Graphics& port = *event.graphics;
    if (!timedMode && !transparent)
        painter->drawBackground(port);
    // A secondary display counts as new whenever the component is active and does not ask
    // hasNewFrame, so its lastSeenFrame plays no part.
    const bool newFrame =
        component && component->isActive() && (secondary || component->hasNewFrame(lastSeenFrame));
    SpectrumData data;
    if (output->getData(data, 0))
    {
        // In the timed modes just a new frame goes through paint. A repaint caused by the mouse
        // shows the kept picture, so it does not count as fresh data.
        if (timedMode && !newFrame)
            painter->drawImage(port, data);
        else
            painter->paint(port, data);
    }
    if (transparent)
        return true;
    if (scaleDrawing)
        port.drawBitmap(*scaleDrawing, {0, 0, scaleDrawing->getWidth(), scaleDrawing->getHeight()});
    // Set only while the style enables the crosshair, so this needs no second test of the metric.
    if (mouseInside)
    {
        const VisualStyle* look = style();
        const Pen pen{look ? look->getColor("crosshaircolor", Color(255, 255, 255)) : Color(255, 255, 255),
                      1.f};
        const Rect client = clientRect();
        // Half a pixel is added to run the one-pixel line through the pixel's centre: mouse
        // position 10 is drawn at 10.5.
        port.drawLine(0.f, float(mouseY) + 0.5f, float(client.getWidth()), float(mouseY) + 0.5f, pen);
        port.drawLine(float(mouseX) + 0.5f, 0.f, float(mouseX) + 0.5f, float(client.getHeight()), pen);
        if (fftMode)
            painter->drawSlopeLine(port, {mouseX, mouseY});
        // Stamped when painted, not when requested, so slow painting also delays the next request
        // from onMouseMove.
        lastCrosshairPaint = int64(GetMainLoop().getTicks());
    }
    return true;
}

bool SpectrumMeterDisplay::onMouseDown(GUIMouseEvent&)
{
    if (component && !secondary && timedMode)
        invalidate();
    return true;
}

bool SpectrumMeterDisplay::onMouseEnter(GUIMouseEvent& event)
{
    if (crosshairEnabled)
    {
        mouseInside = true;
        mouseX = event.where.x;
        mouseY = event.where.y;
    }
    return true;
}

bool SpectrumMeterDisplay::onMouseMove(GUIMouseEvent& event)
{
    // With the crosshair switched off mouseInside stays false, which turns off the tooltip as
    // well.
    if (!mouseInside || (event.where.x == mouseX && event.where.y == mouseY))
        return true;
    mouseX = event.where.x;
    mouseY = event.where.y;
    const int64 now = int64(GetMainLoop().getTicks());
    // After a paint at tick 1000, moves up to tick 1020 only store the position and the first one
    // from 1021 on asks for a repaint. That paint uses the latest stored position.
    if (lastCrosshairPaint < now - kMouseIntervalMs)
        invalidate();
    // The tooltip has its own stamp because it is set right here, while the crosshair's stamp
    // waits for draw.
    if (lastTooltip < now - kMouseIntervalMs)
    {
        ViewBox(getView()).setTooltip(String::fromUTF8(painter->readout(mouseX, mouseY).c_str()));
        lastTooltip = now;
    }
    return true;
}

bool SpectrumMeterDisplay::onMouseLeave(GUIMouseEvent&)
{
    mouseInside = false;
    ViewBox(getView()).setTooltip(String());
    invalidate();
    return true;
}

void SpectrumMeterDisplay::notify(ISubject* subject, IMessage& message)
{
    // Messages from other subjects belong to the base class; the names below are taken from the
    // component alone.
    if (!component || subject != static_cast<ISubject*>(component.get()))
    {
        UserControl::notify(subject, message);
        return;
    }
    if (isMessage(message, "activeChanged"))
    {
        if (!component->isActive())
            invalidate();
        update();
    }
    else if (isMessage(message, "changed"))
        invalidate();
    else if (isMessage(message, "fftPositionReset"))
        lastSeenFrame = 0;
    else if (isMessage(message, "modeChanged") || isMessage(message, "sampleRateChanged"))
        update();
}

// SpectrumColorDisplay

SpectrumColorDisplay::SpectrumColorDisplay(SpectrumComponent* source, const Rect& bounds, int32 viewStyle)
    : UserControl(bounds, viewStyle), component(source)
{
    // Just an observer: the legend depends on configuration and style, so it registers no output
    // for data.
    if (component)
        component->addObserver(this);
}

SpectrumColorDisplay::~SpectrumColorDisplay()
{
    if (component)
        component->removeObserver(this);
}

void SpectrumColorDisplay::update()
{
    if (!component)
        return;
    const Rect client = getClientRect();
    const Rect area{0, 0, std::max(0, client.getWidth()), std::max(0, client.getHeight())};
    SonogramPainter painter(area);
    painter.applyConfig(component->getConfig());
    painter.applyStyle(styleOf(getView()));
    painter.setContentScale(getContentScale());
    legend = makeShared<Bitmap>(std::max(1, area.right), std::max(1, area.bottom), getContentScale());
    {
        // The inner scope ends the drawing port before the finished bitmap is offered for a
        // repaint.
        Graphics port(*legend);
        painter.paintLegend(port, area);
    }
    ViewBox(getView()).invalidate();
}

void SpectrumColorDisplay::onAttached(const GUIViewEvent& event)
{
    UserControl::onAttached(event);
    attached = true;
    update();
}

void SpectrumColorDisplay::onSize(Point size)
{
    UserControl::onSize(size);
    // Before attaching there is nothing to render for; onAttached makes the first legend.
    if (attached)
        update();
    ViewBox(getView()).invalidate();
}

void SpectrumColorDisplay::onScaleChanged(int32, float)
{
    if (attached)
        update();
}

bool SpectrumColorDisplay::draw(GUIViewEvent& event)
{
    // The legend stays null until update has run with a component.
    if (event.graphics && legend)
        event.graphics->drawBitmap(*legend, {0, 0, legend->getWidth(), legend->getHeight()});
    return true;
}

void SpectrumColorDisplay::notify(ISubject* subject, IMessage& message)
{
    if (component && subject == static_cast<ISubject*>(component.get()) && isMessage(message, "modeChanged"))
        update();
    else
        UserControl::notify(subject, message);
}

} // namespace DSPKit
