/*
 * Makes a GtkMenu tree from a menu object, pops it up and clears it away after it closes. Each
 * command item carries a PopupItem, which onActivate checks before it runs anything. However the
 * menu closes, the deactivate signal queues dropClosed, which destroys the widgets and with them
 * the PopupItems and their references. The presenter tracks one open menu at a time, and opening
 * another first deactivates it.
 */
#include "platform/zykgui/gtk/gtkpopupmenu.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace Zyk
{

namespace
{

constexpr const char* kItemKey = "zyk-popup-item";

// What a GTK item runs: the item of its menu object, while neither the menu nor the top menu
// changed since the GtkMenu was made.
struct PopupItem
{
    SharedPtr<IMenu> top;
    int32 topRevision = 0;
    SharedPtr<IMenu> menu;
    int32 revision = 0;
    int32 index = -1;

    // The index means something only for the items as they were when the widget was made. If the
    // menu was at revision 4 then and is at 5 now, the same index could name another item, so the
    // choice is dropped.
    bool isCurrent() const
    {
        return top->getRevision() == topRevision && menu->getRevision() == revision && !top->isClosed();
    }
};

void onActivate(GtkMenuItem* widget, gpointer)
{
    auto* item = static_cast<PopupItem*>(g_object_get_data(G_OBJECT(widget), kItemKey));
    if (!item || !item->isCurrent())
        return;
    // The GtkMenu goes at idle; what the item names is held here while the command runs.
    SharedPtr<IMenu> menu = item->menu;
    // Copied because a command that runs a nested main loop can let dropClosed run, which frees
    // the PopupItem before invokeItem returns.
    const int32 index = item->index;
    menu->invokeItem(index, false);
}

void freeItem(gpointer data)
{
    delete static_cast<PopupItem*>(data);
}

// Calls itself for sub-menus, with top unchanged, so that items at each depth also notice when the
// top menu is closed or changed. Returns a floating reference.
GtkWidget* build(IMenu& top, IMenu& menu)
{
    GtkWidget* shell = gtk_menu_new();
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        GtkWidget* widget = nullptr;
        const int32 kind = menu.getItemKind(i);
        if (kind == IMenu::kSeparatorItem)
            widget = gtk_separator_menu_item_new();
        else if (kind == IMenu::kSubMenuItem)
        {
            widget = gtk_menu_item_new_with_label(String(menu.getItemTitle(i)).toUtf8().c_str());
            if (IMenu* sub = menu.getSubMenu(i))
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build(top, *sub));
            gtk_widget_set_sensitive(widget, (menu.getItemState(i) & IMenu::kItemEnabled) != 0);
        }
        else
        {
            const int32 state = menu.updateItemState(i);
            const std::string title = String(menu.getItemTitle(i)).toUtf8();
            if (state & IMenu::kItemCheckable)
            {
                widget = gtk_check_menu_item_new_with_label(title.c_str());
                // Setting the mark emits "activate". The handler is connected further down, so
                // opening the menu does not run the command.
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget),
                                               (state & IMenu::kItemChecked) != 0);
            }
            else
                widget = gtk_menu_item_new_with_label(title.c_str());
            gtk_widget_set_sensitive(widget, (state & IMenu::kItemEnabled) != 0);
            auto* item = new PopupItem{SharedPtr<IMenu>(&top), top.getRevision(), SharedPtr<IMenu>(&menu),
                                       menu.getRevision(), i};
            // The widget owns the PopupItem from here; freeItem deletes it when the widget goes
            // and so releases both menu objects.
            g_object_set_data_full(G_OBJECT(widget), kItemKey, item, freeItem);
            g_signal_connect(widget, "activate", G_CALLBACK(onActivate), nullptr);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    }
    gtk_widget_show_all(shell);
    return shell;
}

} // namespace

GtkPopupMenu& GtkPopupMenu::instance()
{
    static GtkPopupMenu* presenter = new GtkPopupMenu; // menus may close while the process ends
    return *presenter;
}

void GtkPopupMenu::install()
{
    SetMenuPresenter(this);
}

void GtkPopupMenu::onDeactivate(GtkWidget* shell, void*)
{
    // The shell is passed as a plain pointer; the reference popup took keeps it valid until
    // dropClosed gives it back.
    g_idle_add(dropClosed, shell);
}

int GtkPopupMenu::dropClosed(void* data)
{
    auto* shell = static_cast<GtkWidget*>(data);
    GtkPopupMenu& presenter = instance();
    // When menu B opens while A is showing, openMenu already names B by the time A's idle call
    // comes, so B's record must stay.
    if (presenter.openMenu == shell)
    {
        presenter.openMenu = nullptr;
        presenter.openTop = nullptr;
    }
    gtk_widget_destroy(shell);
    g_object_unref(shell);
    return G_SOURCE_REMOVE;
}

// Acts only on the top menu object of the open GtkMenu. Deactivating leads through onDeactivate,
// so the widgets are cleaned up the same way as after a user's choice.
void GtkPopupMenu::menuClosed(IMenu& menu)
{
    if (openMenu && openTop == &menu)
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(openMenu));
}

GtkWidget* GtkPopupMenu::createMenuWidget(IMenu& menu)
{
    return build(menu, menu);
}

void GtkPopupMenu::popup(IMenu& menu, View& view, const Rect& anchor)
{
    auto* host = dynamic_cast<GtkHostWindow*>(view.getWindow());
    GdkWindow* target = host ? gtk_widget_get_window(host->getArea()) : nullptr;
    // Without a GTK host window, a realized drawing area or any items nothing opens, and a menu
    // already open stays.
    if (!target || menu.countItems() == 0)
        return;
    if (openMenu)
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(openMenu));
    GtkWidget* shell = createMenuWidget(menu);
    // Turns the floating reference into the presenter's own, which dropClosed releases after
    // destroying the widget.
    g_object_ref_sink(shell);
    gtk_menu_attach_to_widget(GTK_MENU(shell), host->getArea(), nullptr);
    // The GtkMenu goes once it closed, at idle: an item's activation comes after the close.
    g_signal_connect(shell, "deactivate", G_CALLBACK(onDeactivate), nullptr);
    openMenu = shell;
    openTop = &menu;
    const Rect inWindow = view.getWindowRect();
    // The anchor is relative to the view and GTK wants window coordinates: a view at left 100 with
    // an anchor at 10 gives 110. An empty anchor still gets a size of 1 by 1.
    const GdkRectangle rect{inWindow.left + anchor.left, inWindow.top + anchor.top,
                            std::max(anchor.getWidth(), 1), std::max(anchor.getHeight(), 1)};
    // The menu's top left corner meets the anchor's bottom left: an anchor at top 50 with height
    // 20 puts the menu's top at 70.
    gtk_menu_popup_at_rect(GTK_MENU(shell), target, &rect, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
}

} // namespace Zyk
