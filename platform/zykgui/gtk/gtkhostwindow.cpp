#include "platform/zykgui/gtk/gtkhostwindow.h"

#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/gtk/gtkcursor.h"
#include "platform/zykgui/gtk/gtkdragdrop.h"
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/zykgui/gtk/gtkmenubar.h"
#include "platform/zykgui/gtk/gtkviewtooltips.h"
#include "platform/zykgui/views/cairoaccess.h"
#include "platform/zykgui/views/dragsession.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Zyk
{

namespace
{

constexpr const char* kHostKey = "zyk-host-window";
constexpr const char* kStateProperty = "_NET_WM_STATE";
constexpr const char* kAboveState = "_NET_WM_STATE_ABOVE";
constexpr const char* kFrameDrawnHint = "_NET_WM_FRAME_DRAWN";
// More states than any window has (EWMH names twelve).
constexpr long kMaxStates = 64;
// A paint this soon after the one before continues a stream of changes; after five such paints
// the window draws at the stream's rate.
constexpr int64 kStreamGapMicroseconds = 60000;
constexpr int32 kStreamPaints = 5;
constexpr int64 kStreamFrameMicroseconds = 1000000 / GtkHostWindow::kStreamFramesPerSecond;

// The display's scale when a window is made: GDK_SCALE or the monitor's own.
float displayScale()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display)
        monitor = gdk_display_get_monitor(display, 0);
    return monitor ? float(gdk_monitor_get_scale_factor(monitor)) : 1.f;
}

Point pointOf(double x, double y)
{
    return {int32(std::floor(x)), int32(std::floor(y))};
}

} // namespace

// GTK's callbacks; data is the host.
struct GtkHostWindow::Signals
{
    static GtkHostWindow& host(gpointer data) { return *static_cast<GtkHostWindow*>(data); }

    static gboolean draw(GtkWidget*, cairo_t* context, gpointer data)
    {
        GtkHostWindow& window = host(data);
        // GTK also draws what was never invalidated (a window mapped or uncovered): that part
        // joins the dirty region without asking for yet another redraw. The region's own
        // rectangles, not their bounds: a spectrum and a readout apart from it would otherwise
        // draw every view between them.
        window.painting = true;
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(context);
        if (clip->status == CAIRO_STATUS_SUCCESS)
        {
            for (int i = 0; i < clip->num_rectangles; ++i)
            {
                const cairo_rectangle_t& part = clip->rectangles[i];
                window.invalidate({int32(std::floor(part.x)), int32(std::floor(part.y)),
                                   int32(std::ceil(part.x + part.width)),
                                   int32(std::ceil(part.y + part.height))});
            }
        }
        else
        {
            GdkRectangle bounds;
            if (gdk_cairo_get_clip_rectangle(context, &bounds))
                window.invalidate({bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height});
            else
                window.invalidateAll();
        }
        cairo_rectangle_list_destroy(clip);
        window.painting = false;
        window.notePaint();
        Graphics graphics = CairoAccess::makeGraphics(context);
        window.paint(graphics);
        return TRUE;
    }

    static gboolean buttonPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
    {
        // GTK follows each press of a double click with a 2BUTTON_PRESS of its own; the count
        // comes from the presses themselves.
        if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY)
            return FALSE;
        GtkHostWindow& window = host(data);
        gtk_widget_grab_focus(widget);
        const Point where = pointOf(event->x, event->y);
        gint doubleTime = 400;
        gint doubleDistance = 5;
        g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &doubleTime,
                     "gtk-double-click-distance", &doubleDistance, nullptr);
        const bool isDouble = window.lastPressTime != 0 &&
                              event->time - window.lastPressTime <= guint32(doubleTime) &&
                              std::abs(where.x - window.lastPress.x) <= doubleDistance &&
                              std::abs(where.y - window.lastPress.y) <= doubleDistance;
        window.lastPressTime = isDouble ? 0 : event->time;
        window.lastPress = where;
        window.dispatchMouseDown(where, GtkInput::modifiersFromState(event->state), isDouble ? 2 : 1);
        return TRUE;
    }

    static gboolean buttonRelease(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        if (event->button != GDK_BUTTON_PRIMARY)
            return FALSE;
        host(data).dispatchMouseUp(pointOf(event->x, event->y), GtkInput::modifiersFromState(event->state));
        return TRUE;
    }

    static gboolean motion(GtkWidget*, GdkEventMotion* event, gpointer data)
    {
        host(data).dispatchMouseMove(pointOf(event->x, event->y), GtkInput::modifiersFromState(event->state));
        return TRUE;
    }

    static gboolean leave(GtkWidget*, GdkEventCrossing* event, gpointer data)
    {
        GtkHostWindow& window = host(data);
        if (!window.getMouseCapture())
            window.dispatchMouseMove({-1, -1}, GtkInput::modifiersFromState(event->state));
        return FALSE;
    }

    static gboolean scroll(GtkWidget*, GdkEventScroll* event, gpointer data)
    {
        float delta = 0;
        if (event->direction == GDK_SCROLL_UP)
            delta = 1;
        else if (event->direction == GDK_SCROLL_DOWN)
            delta = -1;
        else if (event->direction == GDK_SCROLL_SMOOTH)
            delta = float(-event->delta_y);
        if (delta == 0)
            return FALSE;
        host(data).dispatchWheel(pointOf(event->x, event->y), delta,
                                 GtkInput::modifiersFromState(event->state));
        return TRUE;
    }

    // The secondary button asks the view under the pointer for its context menu.
    static gboolean contextPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
    {
        if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY)
            return FALSE;
        gtk_widget_grab_focus(widget);
        return host(data).dispatchContextMenu(pointOf(event->x, event->y));
    }

    // The menu key (or Shift+F10): the focused view's context menu, at its middle.
    static gboolean popupMenu(GtkWidget*, gpointer data)
    {
        GtkHostWindow& window = host(data);
        View* focus = window.getFocusView();
        if (!focus)
            return FALSE;
        const Rect rect = focus->getWindowRect();
        return window.dispatchContextMenu({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }

    static gboolean key(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        return host(data).handleKey(*event);
    }

    static void sizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data)
    {
        GtkHostWindow& window = host(data);
        if (window.isSizable())
            window.resizedTo(allocation->width, allocation->height);
    }

    static gboolean configure(GtkWidget* widget, GdkEventConfigure*, gpointer data)
    {
        gint x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        host(data).movedTo({x, y});
        return FALSE;
    }

    static void scaleFactor(GtkWidget* widget, GParamSpec*, gpointer data)
    {
        host(data).setContentScale(float(gtk_widget_get_scale_factor(widget)));
    }

    // Without a window manager that reports drawn frames, GDK's frame sync waits for nothing:
    // it looks for the manager at the end of every frame, and where none runs it finds none
    // and keeps no note of the look, a synchronous X round trip per frame (some 10 % of the
    // GUI thread of a window drawing 30 frames a second). Such a window draws as before without
    // it. GTK 3 can only turn frame sync off, so a manager started later does not turn it back
    // on; a window made after that has it.
    static void realize(GtkWidget* widget, gpointer)
    {
        GdkWindow* window = gtk_widget_get_window(widget);
        if (window && GDK_IS_X11_WINDOW(window) &&
            !gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window),
                                                 gdk_atom_intern_static_string(kFrameDrawnHint)))
            gdk_x11_window_set_frame_sync_enabled(window, FALSE);
    }

    static gboolean deleteEvent(GtkWidget* widget, GdkEvent*, gpointer data)
    {
        GtkHostWindow& window = host(data);
        if (window.runCloseCommand())
            return TRUE; // the host decides when its window goes
        gtk_widget_hide(widget);
        // Its manager may let the window go here: GTK holds the widget until the signal ends,
        // and nothing of the host is touched afterwards.
        window.closedByUser();
        return TRUE;
    }
};

GtkHostWindow::GtkHostWindow(View* content, float scale)
    : Window(content ? content->getWidth() : 1, content ? content->getHeight() : 1, scale)
{
    makeArea();
    setContent(content);
}

SharedPtr<GtkHostWindow> GtkHostWindow::createEmbedded(View* content)
{
    return SharedPtr<GtkHostWindow>::adopt(new GtkHostWindow(content, displayScale()));
}

SharedPtr<GtkHostWindow> GtkHostWindow::createToplevel(View* content, const char* title)
{
    auto window = SharedPtr<GtkHostWindow>::adopt(new GtkHostWindow(content, displayScale()));
    window->makeToplevel(title);
    return window;
}

void GtkHostWindow::makeArea()
{
    area = gtk_drawing_area_new();
    g_object_ref_sink(area);
    g_object_set_data(G_OBJECT(area), kHostKey, this);
    gtk_widget_set_size_request(area, getWidth(), getHeight());
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(Signals::draw), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(Signals::buttonPress), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(Signals::buttonRelease), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(Signals::contextPress), this);
    g_signal_connect(area, "popup-menu", G_CALLBACK(Signals::popupMenu), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(Signals::motion), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(Signals::leave), this);
    g_signal_connect(area, "scroll-event", G_CALLBACK(Signals::scroll), this);
    // An embedded area takes its keys itself; a toplevel takes them for the whole window.
    g_signal_connect(area, "key-press-event", G_CALLBACK(Signals::key), this);
    g_signal_connect(area, "key-release-event", G_CALLBACK(Signals::key), this);
    GtkViewTooltips::attach(area);
    GtkDragDrop::attach(area);
}

void GtkHostWindow::onTitleChanged()
{
    if (toplevel)
        gtk_window_set_title(GTK_WINDOW(toplevel), getTitle().c_str());
}

void GtkHostWindow::makeToplevel(const char* title)
{
    setTitle(title ? title : "");
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(toplevel);
    g_object_set_data(G_OBJECT(toplevel), kHostKey, this);
    gtk_window_set_title(GTK_WINDOW(toplevel), getTitle().c_str());
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(toplevel), box);
    const bool sizable = isSizable();
    // A fixed form keeps its size at the left under a wider menu bar; a sizable one takes the
    // window's room.
    gtk_widget_set_halign(area, sizable ? GTK_ALIGN_FILL : GTK_ALIGN_START);
    gtk_box_pack_end(GTK_BOX(box), area, sizable, sizable, 0);
    applySizeLimits();
    g_signal_connect(area, "size-allocate", G_CALLBACK(Signals::sizeAllocate), this);
    g_signal_connect(toplevel, "configure-event", G_CALLBACK(Signals::configure), this);
    g_signal_connect(toplevel, "notify::scale-factor", G_CALLBACK(Signals::scaleFactor), this);
    // Keys reach the toplevel before its focus widget: a menu's mnemonics come after the
    // window's own handling, so the area's handler steps aside.
    g_signal_handlers_disconnect_by_func(area, reinterpret_cast<gpointer>(Signals::key), this);
    g_signal_connect(toplevel, "key-press-event", G_CALLBACK(Signals::key), this);
    g_signal_connect(toplevel, "key-release-event", G_CALLBACK(Signals::key), this);
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(Signals::deleteEvent), this);
    g_signal_connect(toplevel, "realize", G_CALLBACK(Signals::realize), this);
}

// Queues the held changes at the first GUI tick at which the stream's next frame is due. The
// tick runs anyway while a window has changes, so the stream costs the loop no wake-up of its
// own; a tick may come half a period early, which keeps the frames at the stream's rate on
// average instead of one tick behind it.
struct GtkHostWindow::HeldFrame final : Uncounted<ITimerTask>
{
    explicit HeldFrame(GtkHostWindow& window) : window(window) {}

    void onTimer() override
    {
        const int64 earlyMicroseconds = int64(GetGUI().getTimerPeriod()) * 500;
        if (g_get_monotonic_time() - window.lastPaintTime + earlyMicroseconds >= kStreamFrameMicroseconds)
            window.queueHeldDraw();
    }

    GtkHostWindow& window;
};

GtkHostWindow::~GtkHostWindow()
{
    if (holding)
        GetGUI().removeIdleTask(heldFrame.get());
    if (showsMenuBar)
        ApplicationMenuBar::detachWindow(this);
    g_signal_handlers_disconnect_by_data(area, this);
    g_object_set_data(G_OBJECT(area), kHostKey, nullptr);
    if (toplevel)
    {
        g_signal_handlers_disconnect_by_data(toplevel, this);
        g_object_set_data(G_OBJECT(toplevel), kHostKey, nullptr);
        gtk_widget_destroy(toplevel);
        g_object_unref(toplevel);
    }
    else
    {
        gtk_widget_destroy(area);
    }
    g_object_unref(area);
}

void GtkHostWindow::applySizeLimits()
{
    const SizeLimits limits = getSizeLimits();
    const bool sizable = limits.isSizable();
    if (!sizable)
    {
        gtk_widget_set_size_request(area, getWidth(), getHeight());
        gtk_window_set_resizable(GTK_WINDOW(toplevel), FALSE);
        return;
    }
    gtk_widget_set_size_request(area, std::max(limits.minimum.x, 1), std::max(limits.minimum.y, 1));
    gtk_window_set_resizable(GTK_WINDOW(toplevel), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), getWidth(), getHeight());
    GdkGeometry hints{};
    hints.min_width = std::max(limits.minimum.x, 1);
    hints.min_height = std::max(limits.minimum.y, 1);
    hints.max_width = std::max(limits.maximum.x, hints.min_width);
    hints.max_height = std::max(limits.maximum.y, hints.min_height);
    gtk_window_set_geometry_hints(GTK_WINDOW(toplevel), nullptr, &hints,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void GtkHostWindow::setSize(int32 newWidth, int32 newHeight)
{
    resizedTo(newWidth, newHeight);
    if (toplevel && isSizable())
        gtk_window_resize(GTK_WINDOW(toplevel), getWidth(), getHeight());
    else
        gtk_widget_set_size_request(area, getWidth(), getHeight());
}

void GtkHostWindow::setPosition(Point where)
{
    Window::setPosition(where);
    if (toplevel)
        gtk_window_move(GTK_WINDOW(toplevel), where.x, where.y);
}

Point GtkHostWindow::getDecorationSize() const
{
    GdkWindow* window =
        toplevel && gtk_widget_get_mapped(toplevel) ? gtk_widget_get_window(toplevel) : nullptr;
    if (!window)
        return {0, 0};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    return {std::max(frame.width - gdk_window_get_width(window), 0),
            std::max(frame.height - gdk_window_get_height(window), 0)};
}

void GtkHostWindow::setKeepAbove(bool state)
{
    Window::setKeepAbove(state);
    if (!toplevel)
        return;
    gtk_window_set_keep_above(GTK_WINDOW(toplevel), state);
    // A window manager keeps the state of a mapped window and is told through GTK; where none
    // keeps it (no window manager, or one without the hint), the window records it itself.
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window || !gtk_widget_get_mapped(toplevel) || !GDK_IS_X11_WINDOW(window) ||
        gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window),
                                            gdk_atom_intern_static_string(kAboveState)))
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
    const ::Window xWindow = GDK_WINDOW_XID(window);
    const Atom property = gdk_x11_get_xatom_by_name_for_display(display, kStateProperty);
    const Atom above = gdk_x11_get_xatom_by_name_for_display(display, kAboveState);
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    if (XGetWindowProperty(xDisplay, xWindow, property, 0, kMaxStates, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data)
        for (unsigned long i = 0; i < count; ++i)
            if (Atom atom = reinterpret_cast<Atom*>(data)[i]; atom != above)
                states.push_back(atom);
    if (data)
        XFree(data);
    if (state)
        states.push_back(above);
    if (states.empty())
        XDeleteProperty(xDisplay, xWindow, property);
    else
        XChangeProperty(xDisplay, xWindow, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
    gdk_x11_display_error_trap_pop_ignored(display);
}

GtkHostWindow* GtkHostWindow::fromWidget(GtkWidget* widget)
{
    return widget ? static_cast<GtkHostWindow*>(g_object_get_data(G_OBJECT(widget), kHostKey)) : nullptr;
}

void GtkHostWindow::show()
{
    gtk_widget_show_all(toplevel ? toplevel : area);
}

void GtkHostWindow::setMenuBarWidget(GtkWidget* widget)
{
    if (!box || widget == menuBar)
        return;
    if (menuBar)
        gtk_widget_destroy(menuBar);
    menuBar = widget;
    if (!menuBar)
        return;
    gtk_box_pack_start(GTK_BOX(box), menuBar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), menuBar, 0);
    if (gtk_widget_get_visible(toplevel))
        gtk_widget_show_all(menuBar);
}

void GtkHostWindow::setShowsMenuBar(bool state)
{
    if (state == showsMenuBar || !toplevel)
        return;
    showsMenuBar = state;
    if (state)
        ApplicationMenuBar::attachWindow(this);
    else
    {
        ApplicationMenuBar::detachWindow(this);
        setMenuBarWidget(nullptr);
    }
}

void GtkHostWindow::setCloseCommand(const char* category, const char* name)
{
    closeCategory = category ? category : "";
    closeName = name ? name : "";
}

bool GtkHostWindow::runCloseCommand()
{
    if (closeName.empty())
        return false;
    CommandMsg message{CString(closeCategory.c_str()), CString(closeName.c_str())};
    GetCommandTable().interpretCommand(message, ICommandTable::kExecute);
    return true;
}

bool GtkHostWindow::handleKey(const GdkEventKey& event)
{
    // The focused view has the first go at every key (a text box keeps Command+C for its text);
    // a key it leaves runs its command. With a view focused the key stays in the window even
    // when nothing took it: GTK's own handling would move its focus away from the area.
    const bool focused = getFocusView() != nullptr;
    if (event.type != GDK_KEY_PRESS)
        return dispatchKey(GtkInput::keyEventFrom(event)) || focused;
    const std::string text = GtkInput::keyText(event.keyval, event.state);
    return dispatchKey(GtkInput::keyEventFrom(event), text.c_str()) || focused;
}

void GtkHostWindow::onInvalidated(const Rect& rect)
{
    if (painting)
        return;
    if (holding)
    {
        // Kept apart: the union of a meter and a spectrum on either side of a window would
        // draw everything between them. A view that changes again before the frame adds
        // nothing.
        if (std::none_of(heldRects.begin(), heldRects.end(),
                         [&](const Rect& held)
                         {
                             return held.left <= rect.left && held.top <= rect.top &&
                                    held.right >= rect.right && held.bottom >= rect.bottom;
                         }))
            heldRects.push_back(rect);
        return;
    }
    const int64 sincePaint = g_get_monotonic_time() - lastPaintTime;
    if (streamedPaints < kStreamPaints || sincePaint >= kStreamFrameMicroseconds)
    {
        gtk_widget_queue_draw_area(area, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        return;
    }
    heldRects.assign(1, rect);
    holding = true;
    if (!heldFrame)
        heldFrame = std::make_unique<HeldFrame>(*this);
    GetGUI().addIdleTask(heldFrame.get());
}

void GtkHostWindow::notePaint()
{
    const int64 now = g_get_monotonic_time();
    streamedPaints = now - lastPaintTime < kStreamGapMicroseconds ? streamedPaints + 1 : 0;
    lastPaintTime = now;
}

void GtkHostWindow::queueHeldDraw()
{
    holding = false;
    GetGUI().removeIdleTask(heldFrame.get());
    // One call for the frame: each call walks GTK's widget and window tree to invalidate, and
    // the region keeps the rectangles apart as the separate calls did.
    cairo_region_t* region = cairo_region_create();
    for (const Rect& rect : heldRects)
    {
        const cairo_rectangle_int_t box{rect.left, rect.top, rect.getWidth(), rect.getHeight()};
        cairo_region_union_rectangle(region, &box);
    }
    gtk_widget_queue_draw_region(area, region);
    cairo_region_destroy(region);
    heldRects.clear();
}

int32 GtkHostWindow::getDragThreshold() const
{
    gint threshold = kDefaultDragThreshold;
    g_object_get(gtk_widget_get_settings(area), "gtk-dnd-drag-threshold", &threshold, nullptr);
    return threshold;
}

void GtkHostWindow::onCursorChanged()
{
    Point hotspot;
    SharedPtr<Image> image = getCursorImage(hotspot);
    GtkCursor::apply(area, image.get(), hotspot);
}

void GtkHostWindow::beginDrag(DragSession& session, View&, Point)
{
    // The motion being handled starts GTK's drag, which takes the pointer from here on.
    GdkEvent* trigger = gtk_get_current_event();
    GtkDragDrop::begin(area, &session, trigger);
    if (trigger)
        gdk_event_free(trigger);
}

} // namespace Zyk
