// Toplevel windows on a real X server: a window whose form has size limits is sizable and
// tells the window manager those limits in WM_NORMAL_HINTS (a fixed one gives its size as both),
// a new size lays its views out by their attachments, and a window moved is where the X server
// puts it and reads its place back; a window retitled after it opened shows the new title; a
// window closed from the desktop hides and tells its listener.
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/views/controls.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <string>

using namespace Zyk;
using namespace GtkTest;

namespace
{

struct NormalHints
{
    bool read = false;
    Point minimum;
    Point maximum;
};

NormalHints normalHints(GtkHostWindow& window)
{
    NormalHints result;
    GdkWindow* gdkWindow = gtk_widget_get_window(window.getToplevel());
    if (!gdkWindow)
        return result;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdkWindow), GDK_WINDOW_XID(gdkWindow), &hints, &supplied) ||
        !(hints.flags & PMinSize) || !(hints.flags & PMaxSize))
        return result;
    result.read = true;
    result.minimum = {hints.min_width, hints.min_height};
    result.maximum = {hints.max_width, hints.max_height};
    return result;
}

// Where the X server has the toplevel, in root coordinates.
Point serverPosition(GtkHostWindow& window)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window.getToplevel());
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, GDK_WINDOW_XID(gdkWindow), DefaultRootWindow(display), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

SharedPtr<View> makeContent(bool limited)
{
    SharedPtr<Control> root = createControl("Container");
    root->setRect({0, 0, 400, 300});
    if (limited)
        root->setSizeLimits({{200, 150}, {800, 600}});
    SharedPtr<Control> body = createControl("Container");
    body->setName("body");
    body->setRect({10, 10, 390, 290});
    body->setAttachment(kAttachAll);
    root->addChild(body.get());
    return SharedPtr<View>(root.get());
}

} // namespace

TEST(GtkWindowSizeTest, ASizableWindowTellsItsLimitsAndLaysOutItsViewsWhenResized)
{
    struct Case
    {
        const char* name;
        bool limited;
    };
    for (const Case& c : {Case{"sizable", true}, Case{"fixed", false}})
    {
        SCOPED_TRACE(c.name);
        SharedPtr<View> content = makeContent(c.limited);
        SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(content.get(), c.name);
        window->show();
        ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getToplevel()); }));
        EXPECT_EQ(window->isSizable(), c.limited);
        const NormalHints hints = normalHints(*window);
        ASSERT_TRUE(hints.read);
        if (c.limited)
        {
            EXPECT_LT(hints.minimum.x, hints.maximum.x);
            EXPECT_LT(hints.minimum.y, hints.maximum.y);
            EXPECT_EQ(hints.minimum, (Point{200, 150}));
            EXPECT_EQ(hints.maximum, (Point{800, 600}));
        }
        else
        {
            EXPECT_EQ(hints.minimum, hints.maximum);
        }

        window->setSize(600, 400);
        if (c.limited)
        {
            ASSERT_TRUE(
                iterateUntil([&] { return window->getWidth() == 600 && window->getHeight() == 400; }));
            EXPECT_EQ(content->findChild("body")->getRect(), (Rect{10, 10, 590, 390}));
        }
        else
        {
            flushEvents();
            EXPECT_EQ((Point{window->getWidth(), window->getHeight()}), (Point{400, 300}));
        }
    }
}

TEST(GtkWindowSizeTest, AWindowMovedReportsItsNewPosition)
{
    SharedPtr<View> content = makeContent(true);
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(content.get(), "Moved");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getToplevel()); }));
    for (const Point where : {Point{120, 80}, Point{300, 240}})
    {
        window->setPosition(where);
        ASSERT_TRUE(iterateUntil([&] { return serverPosition(*window) == where; }));
        gint x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(window->getToplevel()), &x, &y);
        EXPECT_EQ((Point{x, y}), where);
        EXPECT_EQ(window->getPosition(), where);
    }
    // Moved by someone else (a window manager, the user), the window follows the X server.
    gtk_window_move(GTK_WINDOW(window->getToplevel()), 50, 60);
    ASSERT_TRUE(iterateUntil([&] { return window->getPosition() == Point{50, 60}; }));
}

// An editor window reused for another channel is retitled while it is open: the X server's
// window takes the new title, as the desktop's task bar reads it.
TEST(GtkWindowTitleTest, AWindowRetitledWhileOpenShowsTheNewTitle)
{
    SharedPtr<View> content = makeContent(false);
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(content.get(), "Channel");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getToplevel()); }));
    GdkWindow* gdkWindow = gtk_widget_get_window(window->getToplevel());
    const auto serverTitle = [&]
    {
        char* name = nullptr;
        std::string text;
        if (XFetchName(GDK_WINDOW_XDISPLAY(gdkWindow), GDK_WINDOW_XID(gdkWindow), &name) && name)
            text = name;
        if (name)
            XFree(name);
        return text;
    };
    ASSERT_TRUE(iterateUntil([&] { return serverTitle() == "Channel"; }));
    for (const char* title : {"Ch. 1 - Channel", "Aux 1 - Graphic EQ"})
    {
        window->setTitle(title);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window->getToplevel())), title);
        EXPECT_TRUE(iterateUntil([&] { return serverTitle() == title; })) << serverTitle();
    }
}

// The title bar's close button: a window without a close command hides, and its listener (the
// manager of its class) hears of it and may let the window go right there.
TEST(GtkWindowCloseTest, AWindowClosedFromTheDesktopHidesAndTellsItsListenerWhichMayLetItGo)
{
    struct Letting final : IWindowCloseListener
    {
        SharedPtr<GtkHostWindow> held;
        bool mappedWhenTold = true;
        int calls = 0;
        void windowClosedByUser(Zyk::Window& window) override
        {
            ++calls;
            EXPECT_EQ(&window, static_cast<Zyk::Window*>(held.get()));
            mappedWhenTold = gtk_widget_get_mapped(held->getToplevel());
            held = nullptr;
        }
    } listener;
    SharedPtr<View> content = makeContent(false);
    listener.held = GtkHostWindow::createToplevel(content.get(), "Room Analysis");
    listener.held->setCloseListener(&listener);
    listener.held->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(listener.held->getToplevel()); }));

    gtk_window_close(GTK_WINDOW(listener.held->getToplevel()));
    ASSERT_TRUE(iterateUntil([&] { return listener.calls > 0; }));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(listener.mappedWhenTold) << "hidden before its listener hears of it";
    EXPECT_EQ(listener.held, nullptr);
}
