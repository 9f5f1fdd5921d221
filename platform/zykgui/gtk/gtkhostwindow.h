// A window of the GTK back end: the core's Window hosting a view tree in one GtkDrawingArea.
// The area paints through the core's Graphics on GTK's Cairo context (GDK's scale applied, so
// drawing code sees logical pixels); an invalidated rectangle becomes a queued redraw of that
// rectangle; mouse, wheel, focus and keys become the core's events. A window that keeps
// changing (meters, spectra: paints in a row, each soon after the last) is drawn at most
// kStreamFramesPerSecond times a second, its changes gathered until then; a change after a
// pause is drawn at GTK's next frame.
//
// A toplevel host is a GtkWindow with a vertical box: the menu bar's place at the top, then the
// area; its title follows the core window's (setTitle). An embedded host is only the area, for a dialog to
// pack. The content scale is the display's (GDK_SCALE) when the host is made, so "@2x" images are chosen at
// scale 2, and follows GDK's scale of the window as it moves between monitors.
//
// A toplevel is sizable where its root view's limits allow it: GTK is given them as geometry
// hints (so the window manager reads them in WM_NORMAL_HINTS), and each new size of the area
// resizes the core's window. Its position is the toplevel's as GTK reports it.
//
// A press carried past GTK's drag threshold ("gtk-dnd-drag-threshold") that a view makes a drag
// becomes a GTK drag (GtkDragDrop) showing the session's drag image as its icon. The area shows
// the theme cursor its views name.
//
// The secondary button (and the menu key) asks the views for a context menu (dispatchContextMenu).
//
// Keys go to the focused view first, then up its parents; a key none of them takes goes to the
// command table (commands.xml's bindings), so a focused text box keeps Command+C and Command+V
// for its text while Command+T still reaches its command. Main thread only.
#pragma once

#include "platform/zykgui/windows/window.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

namespace Zyk
{

class GtkHostWindow final : public Window
{
public:
    // The rate a window that keeps changing is drawn at: a user reads no meter faster, and each
    // frame costs GDK's frame work and the X server's as well as the drawing.
    static constexpr int32 kStreamFramesPerSecond = 30;

    // The area only, for a container made by the caller.
    static SharedPtr<GtkHostWindow> createEmbedded(View* content);
    // A toplevel window titled title (UTF-8), not shown yet.
    static SharedPtr<GtkHostWindow> createToplevel(View* content, const char* title);
    ~GtkHostWindow() override;

    GtkWidget* getArea() const { return area; }
    // The GtkWindow; null for an embedded host.
    GtkWidget* getToplevel() const { return toplevel; }
    // Shows the toplevel (or the area) and everything in it.
    void show();

    // The menu bar widget at the top of a toplevel (replacing the one there); null removes it.
    void setMenuBarWidget(GtkWidget* menuBar);
    GtkWidget* getMenuBarWidget() const { return menuBar; }
    // Whether the application's menu bar is shown in this window (the main window's).
    void setShowsMenuBar(bool state);

    // The command the toplevel's close button runs (the main window's "File" "Quit"); without
    // one the window hides.
    void setCloseCommand(const char* category, const char* name);

    // GTK's keep-above state of the toplevel, which a window manager applies. Where none keeps
    // the state of a mapped window, the window writes _NET_WM_STATE itself, so that the state
    // stays true to what was asked.
    void setKeepAbove(bool state) override;
    void setSize(int32 newWidth, int32 newHeight) override;
    void setPosition(Point where) override;
    // The window manager's frame around the mapped toplevel; none before it is mapped.
    Point getDecorationSize() const override;

    // The key handling described above; true when a command or a view took the key.
    bool handleKey(const GdkEventKey& event);

    // The host of a toplevel GtkWindow or area; null for other widgets.
    static GtkHostWindow* fromWidget(GtkWidget* widget);

    int32 getDragThreshold() const override;

protected:
    void onInvalidated(const Rect& rect) override;
    void onCursorChanged() override;
    void onTitleChanged() override;
    void beginDrag(DragSession& session, View& source, Point where) override;

private:
    GtkHostWindow(View* content, float scale);
    void makeArea();
    void makeToplevel(const char* title);
    void applySizeLimits();
    bool runCloseCommand();

    struct Signals;                // the GTK signal handlers
    GtkWidget* area = nullptr;     // referenced
    GtkWidget* toplevel = nullptr; // referenced; null for an embedded host
    GtkWidget* box = nullptr;      // in the toplevel, holding the menu bar and the area
    GtkWidget* menuBar = nullptr;
    bool painting = false;
    // The stream of paints: when the last one was (GLib's monotonic clock, microseconds), how
    // many came in a row each soon after the one before, and the redraw held back until the
    // stream's next frame (its rectangles, and the GUI tick's task that queues them when due).
    struct HeldFrame;
    int64 lastPaintTime = 0;
    int32 streamedPaints = 0;
    bool holding = false;
    std::vector<Rect> heldRects;
    std::unique_ptr<HeldFrame> heldFrame;

    void notePaint();
    void queueHeldDraw();
    uint32 lastPressTime = 0; // 0 after a double click, so a third press starts anew
    Point lastPress;
    bool showsMenuBar = false;
    std::string closeCategory;
    std::string closeName;
};

} // namespace Zyk
