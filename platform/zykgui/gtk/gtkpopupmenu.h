// The GTK back end's menu presenter (menupresenter.h): a GtkMenu made from the menu object when
// it opens, popped up below the anchor in the view's window. A command item whose handler
// reports a check state is a GtkCheckMenuItem showing it; an item whose command would not run
// is insensitive; separators and sub-menus are GTK's own. GTK's menu does the keyboard
// selection. The GtkMenu holds the menu object until it is gone; when the menu object is closed
// (its model went away) the GtkMenu pops down, and an item chosen after the menu object was
// closed or emptied runs nothing. Main thread only.
#pragma once

#include "platform/zykgui/commands/menupresenter.h"

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class GtkPopupMenu final : public MenuPresenter
{
public:
    static GtkPopupMenu& instance();
    // Makes it the library's presenter.
    void install();

    void popup(IMenu& menu, View& view, const Rect& anchor) override;
    // The open GtkMenu of that menu pops down.
    void menuClosed(IMenu& menu) override;

    // The GtkMenu opened last, until it closes; null when none is open.
    GtkWidget* getOpenMenu() const { return openMenu; }

    // A GtkMenu of the menu object's items (a floating reference), as popup shows it.
    static GtkWidget* createMenuWidget(IMenu& menu);

private:
    GtkPopupMenu() = default;
    static void onDeactivate(GtkWidget* shell, void*);
    static int dropClosed(void* shell); // at idle

    GtkWidget* openMenu = nullptr; // referenced while open
    IMenu* openTop = nullptr;      // the menu object openMenu shows; its items hold it
};

} // namespace Zyk
