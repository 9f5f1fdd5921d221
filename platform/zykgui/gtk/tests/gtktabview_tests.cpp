// The tab row and a divider between two views in a GTK window, drawn by the library's core as
// on the headless back end: a press that GTK dispatches onto a tab selects it, and a press and
// drag on the divider moves the border between its neighbours.
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/tests/guitestsupport.h"
#include "platform/zykgui/views/tabview.h"

using namespace Zyk;
using namespace GtkTest;

namespace
{

// A pointer event of that type through GTK's own dispatch onto the drawing area.
void sendPointer(GtkHostWindow& window, GdkEventType type, Point at)
{
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* area = gtk_widget_get_window(window.getArea());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    if (type == GDK_MOTION_NOTIFY)
    {
        event->motion.window = GDK_WINDOW(g_object_ref(area));
        event->motion.x = at.x;
        event->motion.y = at.y;
        event->motion.state = GDK_BUTTON1_MASK;
        event->motion.time = GDK_CURRENT_TIME;
    }
    else
    {
        event->button.window = GDK_WINDOW(g_object_ref(area));
        event->button.x = at.x;
        event->button.y = at.y;
        event->button.button = GDK_BUTTON_PRIMARY;
        event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace

TEST(GtkTabViewTest, APressOnATabSelectsItAndTheDividerMovesTheBorderBetweenItsNeighbours)
{
    std::vector<std::string> edits;
    auto tabs = makeShared<GuiTest::TestParam>("tabs", 0, 1, true, &edits);
    SharedPtr<Control> content = createControl("Container");
    content->setRect({0, 0, 300, 124});
    SharedPtr<Control> row = createControl("TabView");
    row->setRect({0, 0, 300, 24});
    row->getBinding().bind(tabs.get());
    SharedPtr<Control> left = createControl("Label");
    left->setRect({0, 24, 90, 124});
    left->setTitle("Tree");
    SharedPtr<Control> divider = createControl("Divider");
    divider->setRect({90, 24, 96, 124});
    SharedPtr<Control> right = createControl("Label");
    right->setRect({96, 24, 300, 124});
    right->setTitle("List");
    for (Control* child : {row.get(), left.get(), divider.get(), right.get()})
        content->addChild(child);

    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(content.get(), "Tabs");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getArea()); }));
    flushEvents();

    const Rect second = static_cast<TabView&>(*row).getTabRect(1);
    pressButton(*window, GDK_BUTTON_PRIMARY, {(second.left + second.right) / 2, 12});
    sendPointer(*window, GDK_BUTTON_RELEASE, {(second.left + second.right) / 2, 12});
    Variant value;
    tabs->getValue(value);
    EXPECT_EQ(value.asInt(), 1);

    sendPointer(*window, GDK_BUTTON_PRESS, {93, 70});
    sendPointer(*window, GDK_MOTION_NOTIFY, {143, 70});
    sendPointer(*window, GDK_BUTTON_RELEASE, {143, 70});
    EXPECT_EQ(left->getRect(), (Rect{0, 24, 140, 124}));
    EXPECT_EQ(divider->getRect(), (Rect{140, 24, 146, 124}));
    EXPECT_EQ(right->getRect(), (Rect{146, 24, 300, 124}));
    flushEvents();
    EXPECT_TRUE(GtkScreenshot::saveToplevelPng(window->getToplevel(), screenshotPath("tabview.png").c_str()));
    row->getBinding().unbind();
}
