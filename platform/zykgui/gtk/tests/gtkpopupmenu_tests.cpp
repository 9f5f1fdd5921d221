// Pop-up menus and the keep-above state in GTK: the secondary button on a list row opens a
// GtkMenu of the row's context menu, and a window kept above others says so in its
// _NET_WM_STATE (read from the X server; no window manager runs under the tests' Xvfb).
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkpopupmenu.h"
#include "platform/zykgui/gtk/gtkscreenshot.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/itemviews/listview.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

using namespace GtkTest;

namespace
{

// Three rows; the context menu of a row: entries, a separator, a sub-menu whose "Date" shows a
// check mark, and "Delete", which cannot run.
class RowMenus final : public RefCounted<IItemModel>
{
public:
    // One entry for each command really run, made of its name and row, as in "Rename 1"; checks
    // leave no trace here.
    std::vector<std::string> log;

    void viewAttached(IItemView*) override {}
    void viewDetached(IItemView*) override {}
    int32 countFlatItems() override { return 3; }
    bool getItemTitle(String& title, const ItemIndex& index) override
    {
        title = String::fromUTF8(("row " + std::to_string(index.getRow())).c_str());
        return true;
    }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex&) override { return false; }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const ItemDrawInfo&) override { return false; }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    IUnknown* getItemObject(const ItemIndex&) override { return nullptr; }
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView*) override
    {
        // A negative row stands for no row, and false says that there is no menu to add.
        if (index.getRow() < 0)
            return false;
        // The entries carry no handler of their own, so a chosen one comes back to
        // interpretCommand below together with the row the menu was opened for.
        menu.addCommandItem(u"Open", "File", "Open", nullptr);
        menu.addCommandItem(u"Rename", "File", "Rename", nullptr);
        menu.addSeparator();
        IContextMenu* sort = menu.addSubMenu(u"Sort By");
        sort->addCommandItem(u"Name", "Sort", "Name", nullptr);
        sort->addCommandItem(u"Date", "Sort", "Date", nullptr);
        menu.addSeparator();
        menu.addCommandItem(u"Delete", "Edit", "Delete", nullptr);
        return true;
    }
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView*) override
    {
        const std::string name = command.name.str();
        // Refused before checkOnly is looked at, so the check fails as well as the run; the failed
        // check is what greys the item out.
        if (name == "Delete")
            return false;
        if (command.checkOnly())
        {
            // "Name" reports too, although its mark is off: reporting any state makes an entry a
            // check item. "Open" and "Rename" report nothing and stay plain.
            if (name == "Name" || name == "Date")
                SetMenuItemChecked(command.invoker, name == "Date");
            return true;
        }
        log.push_back(name + " " + std::to_string(index.getRow()));
        return true;
    }
};

// The atoms of the toplevel's _NET_WM_STATE as the X server has them.
std::vector<std::string> netWmState(GtkHostWindow& window)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window.getToplevel());
    GdkDisplay* display = gdk_window_get_display(gdkWindow);
    // Waits until the server has handled the requests sent so far; otherwise the property could be
    // read before a change just made to it.
    gdk_display_sync(display);
    Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    // The length counts 32-bit units, so up to 64 atoms are read, and False leaves the property in
    // place. Xlib reports Success for a missing property too, with no data, which is why data is
    // tested as well; the list then stays empty.
    if (XGetWindowProperty(xDisplay, GDK_WINDOW_XID(gdkWindow),
                           gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data)
    {
        // Xlib hands out 32-bit items as an array of C longs, eight bytes apart on 64-bit Linux.
        // The step therefore has to be that of Atom, not of a 32-bit integer.
        for (unsigned long i = 0; i < count; ++i)
            names.push_back(gdk_x11_get_xatom_name_for_display(display, reinterpret_cast<Atom*>(data)[i]));
        // Xlib allocated the data, so it goes back through XFree rather than free or delete.
        XFree(data);
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(GtkPopupMenuTest, TheSecondaryButtonOnAListRowOpensAGtkMenuOfItsEntriesWithChecksAndSensitivity)
{
    auto model = SharedPtr<RowMenus>::adopt(new RowMenus);
    SharedPtr<Control> list = createControl("ListView");
    list->setRect({0, 0, 200, 90});
    static_cast<ListView*>(list.get())->setModel(model.get());
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(list.get(), "Rows");
    window->show();
    // The press below is aimed at a place in the drawing area, so the area has to be mapped first.
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getArea()); }));
    flushEvents();

    // Row 1 is the second of three, so a menu that wrongly used the first row would be noticed in
    // the log and in the selection.
    const Rect row = static_cast<ListView*>(list.get())->getCellRect(1, 0);
    // Ten units in from the left and half way down, well inside the cell.
    pressButton(*window, GDK_BUTTON_SECONDARY, {row.left + 10, (row.top + row.bottom) / 2});
    GtkWidget* menu = GtkPopupMenu::instance().getOpenMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_visible(menu); }));
    // The entries of "Sort By" do not appear among these labels, yet findMenuItem below finds
    // "Date" and "Name" because it also looks into submenus.
    EXPECT_EQ(menuLabels(menu), (std::vector<std::string>{"Open", "Rename", "-", "Sort By", "-", "Delete"}));
    GtkWidget* date = findMenuItem(menu, "Date");
    GtkWidget* name = findMenuItem(menu, "Name");
    ASSERT_TRUE(date && name);
    // Both have to be check items, whether on or off; the two lines after this tell their states
    // apart.
    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(date) && GTK_IS_CHECK_MENU_ITEM(name));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(date)));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(name)));
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(findMenuItem(menu, "Open")));
    EXPECT_TRUE(gtk_widget_get_sensitive(findMenuItem(menu, "Open")));
    EXPECT_FALSE(gtk_widget_get_sensitive(findMenuItem(menu, "Delete")));
    EXPECT_TRUE(GtkScreenshot::saveToplevelPng(menu, screenshotPath("popup-menu.png").c_str()));

    // TRUE also closes the menu after the item has been activated.
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), findMenuItem(menu, "Rename"), TRUE);
    // The menu may be let go only in a later iteration, so this waits for it before the log is
    // read.
    ASSERT_TRUE(iterateUntil([] { return GtkPopupMenu::instance().getOpenMenu() == nullptr; }));
    EXPECT_EQ(model->log, std::vector<std::string>{"Rename 1"});
    // Nothing selected the row beforehand: the secondary press itself does so.
    EXPECT_EQ(static_cast<ListView*>(list.get())->getSelectedRows(), std::set<int32>{1});
}

TEST(GtkPopupMenuTest, AnItemChosenAfterTheModelWentAwayRunsNothing)
{
    auto model = SharedPtr<RowMenus>::adopt(new RowMenus);
    SharedPtr<Control> list = createControl("ListView");
    list->setRect({0, 0, 200, 90});
    auto* rows = static_cast<ListView*>(list.get());
    rows->setModel(model.get());
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(list.get(), "Rows");
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getArea()); }));
    const Rect row = rows->getCellRect(0, 0);
    pressButton(*window, GDK_BUTTON_SECONDARY, {row.left + 10, (row.top + row.bottom) / 2});
    GtkWidget* menu = GtkPopupMenu::instance().getOpenMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_visible(menu); }));
    // The list lets its model go: the menu closes, and an item chosen now runs nothing.
    rows->setModel(nullptr);
    // Tested before the loop runs again, so it is setModel itself that has to close the menu.
    EXPECT_FALSE(gtk_widget_get_visible(menu));
    // Stands for a choice made just as the menu closes: the item still exists and can be
    // activated, but its command has no model left to reach.
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), findMenuItem(menu, "Open"), TRUE);
    ASSERT_TRUE(iterateUntil([] { return GtkPopupMenu::instance().getOpenMenu() == nullptr; }));
    // The list has dropped the model, but this test still holds its own reference and can read the
    // log.
    EXPECT_TRUE(model->log.empty());
}

TEST(GtkKeepAboveTest, AWindowKeptAboveCarriesTheStateWhenMappedAndLosesItWhenTurnedOff)
{
    SharedPtr<Control> label = createControl("Label");
    label->setRect({0, 0, 120, 30});
    SharedPtr<GtkHostWindow> window = GtkHostWindow::createToplevel(label.get(), "Above");
    // Set before the window is shown, so the state has to be there from the moment it is mapped.
    window->setKeepAbove(true);
    window->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(window->getToplevel()); }));
    EXPECT_TRUE(contains(netWmState(*window), "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(window->isKeepAbove());

    // A mapped window normally asks the window manager to change this state. None runs here, so
    // the property follows only if the window's own side changes it.
    window->setKeepAbove(false);
    EXPECT_FALSE(contains(netWmState(*window), "_NET_WM_STATE_ABOVE"));
    // Turned on a second time while mapped, a different path from the first, which was set before
    // mapping.
    window->setKeepAbove(true);
    EXPECT_TRUE(contains(netWmState(*window), "_NET_WM_STATE_ABOVE"));

    // Without it from the start, the mapped window carries no such state.
    SharedPtr<Control> other = createControl("Label");
    other->setRect({0, 0, 120, 30});
    SharedPtr<GtkHostWindow> plain = GtkHostWindow::createToplevel(other.get(), "Plain");
    plain->show();
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(plain->getToplevel()); }));
    EXPECT_FALSE(contains(netWmState(*plain), "_NET_WM_STATE_ABOVE"));
}
