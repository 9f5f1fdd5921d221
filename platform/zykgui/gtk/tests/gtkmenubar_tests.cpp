// The menu bar document: what a menu bar shows of it, what the application's menu extension
// adds, and documents refused whole while the menus shown stay.
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/gtk/tests/gtktestapp.h"

using namespace GtkTest;

namespace
{

// The application's extension: one item at the end of the "File" menu, run by its own handler.
class Extension final : public RefCounted<IApplicationMenuExtension, ICommandHandler>
{
public:
    std::vector<std::string> extended; // the menus it was asked for
    int runs = 0;

    // Menus are told apart by their name, not their title: the submenu shown as "Recent Devices"
    // arrives here as "Recent".
    void extendMenu(IUnknown* menu, const CString& menuName) override
    {
        extended.emplace_back(menuName.str());
        IContextMenu* context = nullptr;
        // The name is compared first, so the interface is queried, and a reference taken, only for
        // the menu that is extended; the release below gives that reference back.
        if (menuName == CString("File") &&
            menu->queryInterface(IContextMenu::iid, reinterpret_cast<void**>(&context)) == kResultOk)
        {
            context->addSeparator();
            context->addCommandItem(u"Extra", "Window", "Extra", this);
            context->release();
        }
    }
    bool checkCommandCategory(const CommandMsg& message) override
    {
        return message.category == CString("Window");
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        // A check-only message asks whether the command could run. It is answered with true but
        // not counted, so that updating the menu does not look like a run.
        if (!message.checkOnly())
            ++runs;
        return true;
    }
};

// Puts depth menus inside one another with a single item in the innermost. nestedMenus(2) opens
// M0, then M1 within it, adds "Quit" and closes both.
std::string nestedMenus(int depth)
{
    std::string text = "<MenuBar>";
    for (int i = 0; i < depth; ++i)
        text += "<Menu name=\"M" + std::to_string(i) + "\">";
    text += "<Item category=\"File\" name=\"Quit\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</Menu>";
    return text + "</MenuBar>";
}

class MenuBarTest : public GtkAppTest
{
protected:
    // The cast reaches the overload that reads an opened document; the calls through menuBar
    // itself take a URL. What openHomeFile returns is a temporary that lives until the load has
    // finished.
    tresult load(const std::string& document, IUnknown* extension = nullptr)
    {
        return static_cast<ApplicationMenuBar*>(menuBar.get())
            ->loadMenuBar(openHomeFile("menus/test.xml", document).get(), extension, nullptr);
    }
};

} // namespace

TEST_F(MenuBarTest, SubmenusSeparatorsAndTheExtensionsItemsShowAndUnknownElementsAreLeftOut)
{
    auto extension = SharedPtr<Extension>::adopt(new Extension);
    // "Future" and "Toolbar" are elements the reader does not know. They do not fail the load, but
    // they are dropped with all they contain, so "Hidden" is missing from the labels below.
    ASSERT_EQ(load(R"(<MenuBar>
  <Menu name="File">
    <Item category="File" name="Quit" title="Quit"/>
    <Menu name="Recent" title="Recent Devices"> <Item category="View" name="Close All Devices"/> </Menu>
    <Future kind="later"> <Item category="File" name="Hidden"/> </Future>
  </Menu>
  <Toolbar/>
</MenuBar>)",
                   static_cast<IApplicationMenuExtension*>(extension.get())),
              kResultOk);
    GtkWidget* bar = window->getMenuBarWidget();
    ASSERT_EQ(menuLabels(bar), std::vector<std::string>{"File"});
    GtkWidget* file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(findMenuItem(bar, "File")));
    // A "-" stands for a separator. The extension's separator and "Extra" follow the document's
    // own entries, and the submenu shows its title.
    EXPECT_EQ(menuLabels(file), (std::vector<std::string>{"Quit", "Recent Devices", "-", "Extra"}));
    // The outer menu is offered to the extension before the submenu within it, and unknown
    // elements are not offered at all.
    EXPECT_EQ(extension->extended, (std::vector<std::string>{"File", "Recent"}));
    // This item has no title in the document, so it is shown under its name.
    EXPECT_TRUE(findMenuItem(bar, "Close All Devices"));

    gtk_menu_item_activate(GTK_MENU_ITEM(findMenuItem(bar, "Extra")));
    EXPECT_EQ(extension->runs, 1);
    EXPECT_TRUE(app->commands.empty()); // the extension's handler took it, not the application
}

TEST_F(MenuBarTest, AFaultyDocumentIsRefusedWholeAndTheMenusShownStay)
{
    GtkWidget* shown = window->getMenuBarWidget();
    // One byte above the bound, the smallest text that has to be refused.
    const std::string tooLong(MenuBarDocument::kMaxTextBytes + 1, 'x');
    const std::string faulty[] = {
        "<MenuBar><Menu name=\"A\">",                                           // cut short
        "<Menus><Menu name=\"A\"/></Menus>",                                    // another root
        "<MenuBar><Menu title=\"Nameless\"/></MenuBar>",                        // a menu without name
        "<MenuBar><Menu name=\"A\"><Item category=\"File\"/></Menu></MenuBar>", // an item without name
        "<MenuBar><Item category=\"File\" name=\"Quit\"/></MenuBar>",           // outside a menu
        "<MenuBar><Separator/></MenuBar>",
        "<MenuBar><Menu name=\"A\" title=\"" + tooLong + "\"/></MenuBar>",
        nestedMenus(MenuBarDocument::kMaxDepth + 1),
    };
    // Both the widget and its labels are compared: a refused document may neither replace the bar
    // nor leave it half changed.
    for (const std::string& document : faulty)
    {
        // Cut to 60 characters because one of the documents carries a title longer than
        // kMaxTextBytes.
        SCOPED_TRACE(document.substr(0, 60));
        EXPECT_EQ(load(document), kResultFailed);
        EXPECT_EQ(window->getMenuBarWidget(), shown);
        EXPECT_EQ(menuLabels(shown), (std::vector<std::string>{"File", "View", "Help"}));
    }
    // A well-formed URL that names no resource is refused just like a faulty document.
    EXPECT_EQ(menuBar->loadMenuBar("resource:///no-such-menubar.xml", nullptr, nullptr), kResultFailed);
    EXPECT_EQ(menuBar->loadMenuBar("menubar.xml", nullptr, nullptr), kResultFailed); // no URL
    EXPECT_EQ(window->getMenuBarWidget(), shown);
    // At the bounds it is read.
    EXPECT_EQ(load(nestedMenus(MenuBarDocument::kMaxDepth)), kResultOk);
    // "Quit" sits in the innermost menu, so finding it shows that all kMaxDepth levels were built.
    EXPECT_TRUE(findMenuItem(window->getMenuBarWidget(), "Quit"));
}

TEST_F(MenuBarTest, TheMenuBarLeavesTheWindowsWhenItGoesAndAWindowOpenedLaterShowsTheCurrentOne)
{
    // Opened after the menu bar was loaded, it has to show the menus at once without another load.
    SharedPtr<GtkHostWindow> second = openWindow("Test/Footer");
    ASSERT_TRUE(second->getMenuBarWidget());
    EXPECT_EQ(menuLabels(second->getMenuBarWidget()), (std::vector<std::string>{"File", "View", "Help"}));
    // Gives up the fixture's reference. The checks below need it to be the last one, since both
    // windows lose their bars only when the menu bar object itself goes.
    menuBar = nullptr;
    EXPECT_FALSE(window->getMenuBarWidget());
    EXPECT_FALSE(second->getMenuBarWidget());
    EXPECT_FALSE(ApplicationMenuBar::getCurrent());
}

namespace
{

// Adds "Pinned" to the "View" menu; its command reports whether it is on as its check mark.
class PinExtension final : public RefCounted<IApplicationMenuExtension, ICommandHandler>
{
public:
    // Starts as on, so a check mark seen at the first opening has to come from the command's own
    // report.
    bool pinned = true;

    void extendMenu(IUnknown* menu, const CString& menuName) override
    {
        // UnknownPtr makes the interface query that Extension writes out by hand; its result is
        // tested before the name.
        if (UnknownPtr<IContextMenu> context{menu}; context && menuName == CString("View"))
            context->addCommandItem(u"Pinned", "Window", "Pinned", this);
    }
    bool checkCommandCategory(const CommandMsg& message) override
    {
        return message.category == CString("Window");
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        // A check only reports the state and a run only flips it. Were the two mixed, opening the
        // menu would already change pinned.
        if (message.checkOnly())
            SetMenuItemChecked(message.invoker, pinned);
        else
            pinned = !pinned;
        return true;
    }
};

} // namespace

TEST_F(MenuBarTest, ACommandThatReportsACheckStateShowsAsACheckItemThatFollowsIt)
{
    auto extension = SharedPtr<PinExtension>::adopt(new PinExtension);
    ASSERT_EQ(load(R"(<MenuBar><Menu name="View"><Item category="View" name="Show All Devices"/></Menu></MenuBar>)",
                   static_cast<IApplicationMenuExtension*>(extension.get())),
              kResultOk);
    GtkWidget* pinned = findMenuItem(window->getMenuBarWidget(), "Pinned");
    // The extension adds "Pinned" with an ordinary addCommandItem; it becomes a check item because
    // its command reports a check state. "Show All Devices" reports none and stays plain.
    ASSERT_TRUE(pinned && GTK_IS_CHECK_MENU_ITEM(pinned));
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(findMenuItem(window->getMenuBarWidget(), "Show All Devices")));
    GtkWidget* menu = gtk_widget_get_parent(pinned);
    gtk_widget_show(menu); // the menu opens: each item takes its state
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(pinned)));
    EXPECT_TRUE(extension->pinned); // taking the state ran nothing

    gtk_menu_item_activate(GTK_MENU_ITEM(pinned));
    EXPECT_FALSE(extension->pinned);
    // Closed and opened again so that the item takes its state afresh: the run turned pinned from
    // true to false, and the mark has to follow.
    gtk_widget_hide(menu);
    gtk_widget_show(menu);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(pinned)));
    gtk_widget_hide(menu);
}
