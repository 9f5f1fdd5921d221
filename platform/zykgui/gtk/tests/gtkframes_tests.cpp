// A toplevel drawing frame after frame on a display without a window manager (the tests' own
// Xvfb runs none) asks the X server nothing per frame: GDK's frame sync looks for a manager
// that reports drawn frames at the end of each frame and, finding none, keeps no note of it, so
// every frame cost a synchronous round trip for the root window's _NET_SUPPORTING_WM_CHECK.
// The window turns frame sync off when it is realized on such a display.
// The lookups are counted by a stand-in for Xlib's XGetWindowProperty in this program, which
// GDK's calls reach before Xlib's own.
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/views/controls.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>

using namespace Zyk;
using namespace GtkTest;

namespace
{

Atom wmCheckAtom = None;
int wmCheckLookups = 0;

} // namespace

// Default visibility: the program's own symbols are hidden unless said otherwise.
extern "C" __attribute__((visibility("default"))) int
XGetWindowProperty(Display* display, ::Window window, Atom property, long offset, long length, Bool remove,
                   Atom type, Atom* actualType, int* actualFormat, unsigned long* items, unsigned long* after,
                   unsigned char** data)
{
    using Lookup = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                           unsigned long*, unsigned char**);
    static const auto xlib = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "XGetWindowProperty"));
    if (property != None && property == wmCheckAtom && window == DefaultRootWindow(display))
        ++wmCheckLookups;
    return xlib(display, window, property, offset, length, remove, type, actualType, actualFormat, items,
                after, data);
}

TEST(GtkWindowFrameTest, FramesOnADisplayWithoutAWindowManagerAskTheServerNothing)
{
    SharedPtr<Control> content = createControl("Container");
    content->setRect({0, 0, 320, 200});
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(content.get(), "Frames");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getToplevel()); }));
    GdkWindow* gdkWindow = gtk_widget_get_window(window->getToplevel());
    ASSERT_TRUE(GDK_IS_X11_WINDOW(gdkWindow));
    wmCheckAtom =
        gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(gdkWindow), "_NET_SUPPORTING_WM_CHECK");
    GdkFrameClock* clock = gdk_window_get_frame_clock(gdkWindow);
    int frames = 0;
    const gulong counting =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &frames);
    flushEvents();

    wmCheckLookups = 0;
    constexpr int kFrames = 8;
    for (int i = 0; i < kFrames; ++i)
    {
        const int before = frames;
        window->invalidateAll();
        ASSERT_TRUE(iterateUntil([&] { return frames > before; })) << "frame " << i;
    }
    g_signal_handler_disconnect(clock, counting);
    wmCheckAtom = None;
    // Other windows of the program (another test's) may look once; the frames do not.
    EXPECT_LT(wmCheckLookups, kFrames / 2) << "round trips in " << frames << " frames";
}
