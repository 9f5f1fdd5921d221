// The tree view in a GTK window, drawn by the library's core as on the headless back end: the
// key presses that GTK dispatches expand the tree and move through it, and the secondary button on a node
// opens a GtkMenu of that node's context menu.
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkpopupmenu.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/tests/treetestmodel.h"

using namespace Zyk;
using namespace GtkTest;

namespace
{

// A key press through GTK's own dispatch, as the toplevel gets it from the X server.
void pressKey(GtkHostWindow& window, guint key)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.getToplevel())));
    event->key.keyval = key;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event,
                         gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace

TEST(GtkTreeViewTest, KeysFromGtkExpandAndMoveAndTheSecondaryButtonOpensTheNodesMenu)
{
    auto model = makeShared<GuiTest::TreeModel>();
    auto tree = makeShared<TreeView>();
    tree->setRect({0, 0, 200, 120});
    tree->setModel(model.get());
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(tree.get(), "Tree");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getArea()); }));
    window->setFocusView(tree.get());
    flushEvents();

    for (guint key : {GDK_KEY_Down, GDK_KEY_Right, GDK_KEY_Down})
        pressKey(*window, key);
    EXPECT_EQ(tree->countRows(), 5); // "Inputs" expanded: its two channels below it
    EXPECT_EQ(tree->getFocusRow(), 1);
    EXPECT_EQ(model->selection(), std::vector<std::string>{"Channel 1"});
    flushEvents();
    EXPECT_TRUE(
        GtkScreenshot::saveToplevelPng(window->getToplevel(), screenshotPath("treeview.png").c_str()));

    const Rect row = tree->getRowRect(3); // "Outputs"
    pressButton(*window, GDK_BUTTON_SECONDARY, {row.left + 60, (row.top + row.bottom) / 2});
    GtkWidget* menu = GtkPopupMenu::instance().getOpenMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_visible(menu); }));
    EXPECT_EQ(menuLabels(menu), (std::vector<std::string>{"Rename", "Delete"}));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), findMenuItem(menu, "Rename"), TRUE);
    ASSERT_TRUE(iterateUntil([] { return GtkPopupMenu::instance().getOpenMenu() == nullptr; }));
    EXPECT_EQ(model->heard.back(), "Rename Outputs");
    EXPECT_EQ(model->selection(), std::vector<std::string>{"Outputs"});
    tree->setModel(nullptr);
}
