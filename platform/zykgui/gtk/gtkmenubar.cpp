/*
 * Reads a menu bar document into a tree of Menu and Entry objects and makes one GTK widget tree of
 * it for each attached window. A load runs from loadMenuBar through build and fillMenu to
 * showInWindows, and a window attached later gets its widgets from the current bar. The widgets
 * hold plain pointers to the ItemAction objects in that tree, so the tree has to outlive them;
 * reloading and destruction are ordered around this. The current bar and the window list are
 * shared by all bars through state().
 */
#include "platform/zykgui/gtk/gtkmenubar.h"

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/commands/menu.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace Zyk
{

// What one item runs. With a menu object it goes to that object by index; without one, category
// and name go to the command table.
struct ApplicationMenuBar::ItemAction
{
    std::string category;
    std::string name;
    SharedPtr<IMenu> menu; // an item the extension added: its menu object runs it
    int32 index = -1;

    // Runs the command, or asks whether it would run; checked takes the check mark its handler
    // reports while asked (-1 when none does).
    bool run(bool checkOnly, int32* checked = nullptr) const
    {
        // Only the object's updated state carries the check mark, so a caller that wants it comes
        // through here. Checkable and checked gives 1, checkable alone gives 0, and an item that
        // is not checkable gives -1.
        if (menu && checkOnly && checked)
        {
            const int32 state = menu->updateItemState(index);
            *checked = state & IMenu::kItemCheckable ? (state & IMenu::kItemChecked) != 0 : -1;
            return (state & IMenu::kItemEnabled) != 0;
        }
        if (menu)
            return menu->invokeItem(index, checkOnly);
        MenuItemReport report;
        CommandMsg message{CString(category.c_str()), CString(name.c_str())};
        // The report lives on the stack, so it serves as invoker only while interpretCommand runs;
        // its check mark is read straight afterwards.
        message.invoker = static_cast<IMenuItem*>(&report);
        message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
        const bool handled = GetCommandTable().interpretCommand(message, checkOnly ? ICommandTable::kCheck
                                                                                   : ICommandTable::kExecute);
        if (checked)
            *checked = report.checked;
        return handled;
    }
};

struct ApplicationMenuBar::Menu
{
    // The kind decides which fields are set: an item has title and action, a menu has only
    // submenu, whose own title is the one shown, and a separator has none of them.
    struct Entry
    {
        MenuBarEntry::Kind kind = MenuBarEntry::kItem;
        std::string title;
        std::unique_ptr<ItemAction> action; // items
        std::unique_ptr<Menu> submenu;      // menus
    };
    std::string title;
    std::vector<Entry> entries;
};

namespace
{

// Object data key under which an item's widget carries its ItemAction. Separators and items that
// open a submenu carry none, which is how updateSensitivity passes over them.
constexpr const char* kActionKey = "zyk-menu-action";
// The scopes titles are translated in: the document's own titles, and command names of items
// written without a title.
constexpr const char* kMenuScope = "Menu";
constexpr const char* kCommandScope = "Command";

// Neither pointer kind is owned. A bar takes itself out in its destructor, and a window has to be
// detached before it goes.
struct State
{
    ApplicationMenuBar* current = nullptr;
    std::vector<GtkHostWindow*> windows;
};

State& state()
{
    static State* held = new State; // windows may detach while the process ends
    return *held;
}

// Falls back to the key itself when there is no table, the key is empty or the table gives no
// string, so a missing translation still leaves a readable title.
std::string translate(ITranslationTable* table, const char* scope, const std::string& key)
{
    if (!table || key.empty())
        return key;
    IString* translated = nullptr;
    table->translate(&translated, scope, key.c_str());
    if (!translated)
        return key;
    String text(translated);
    translated->release();
    return text.toUtf8();
}

// "protocol://host/path" as the file system reads it; false for a text without "://".
bool splitUrl(const std::string& text, std::string& protocol, std::string& host, std::string& path)
{
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0)
        return false;
    protocol = text.substr(0, scheme);
    const std::string rest = text.substr(scheme + 3);
    const size_t slash = rest.find('/');
    host = rest.substr(0, slash);
    path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    return true;
}

// The first key bound to the command, beside the item's title.
void showAccelerator(GtkWidget* item, const ApplicationMenuBar::ItemAction& action)
{
    char key[ICommandTable::kMaxCommandTextBytes + 1];
    // Key bindings are looked up by category and name in the command table, so items that run
    // through a menu object show no key.
    if (action.menu || GetCommandTable().getKey(action.category.c_str(), action.name.c_str(), 0, key,
                                                sizeof(key)) != kResultOk)
        return;
    guint keyval = 0;
    GdkModifierType modifiers{};
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    // This only draws the key beside the title; it does not make the key press run anything.
    if (GtkInput::acceleratorFromKeyText(key, keyval, modifiers) && GTK_IS_ACCEL_LABEL(label))
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, modifiers);
}

void onActivate(GtkMenuItem*, gpointer data)
{
    static_cast<const ApplicationMenuBar::ItemAction*>(data)->run(false);
}

void updateSensitivity(GtkWidget* item, gpointer)
{
    auto* action =
        static_cast<const ApplicationMenuBar::ItemAction*>(g_object_get_data(G_OBJECT(item), kActionKey));
    if (!action)
        return;
    int32 checked = -1;
    gtk_widget_set_sensitive(item, action->run(true, &checked));
    // The widget's type was chosen when it was made, so a plain item gets no check mark here even
    // if its command now reports one.
    if (!GTK_IS_CHECK_MENU_ITEM(item))
        return;
    // Setting the state activates the item: that is no choice of the user's.
    g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(onActivate),
                                    const_cast<void*>(static_cast<const void*>(action)));
    // Both 0 and -1 clear the mark, so a command that stops reporting a state shows as unchecked.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked > 0);
    g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(onActivate),
                                      const_cast<void*>(static_cast<const void*>(action)));
}

// Refreshes the direct children only. Each submenu has its own shell with the same handler, so it
// is refreshed when it opens itself.
void onMenuShow(GtkWidget* shell, gpointer)
{
    gtk_container_foreach(GTK_CONTAINER(shell), updateSensitivity, nullptr);
}

} // namespace

// The windows drop their widgets in this body, while the menus member still exists; members are
// destroyed only after it. A bar that a later load replaced is no longer current and leaves the
// windows alone, as they show the other bar's widgets.
ApplicationMenuBar::~ApplicationMenuBar()
{
    State& held = state();
    if (held.current != this)
        return;
    held.current = nullptr;
    for (GtkHostWindow* window : held.windows)
        window->setMenuBarWidget(nullptr);
}

tresult ApplicationMenuBar::loadMenuBar(const char* url, IUnknown* extension, ITranslationTable* table)
{
    std::string protocol, host, path;
    if (!url || !splitUrl(url, protocol, host, path))
        return kResultFailed;
    SystemUrl location;
    location.protocol = protocol.c_str();
    location.host = host.c_str();
    location.path = path.c_str();
    // The stream's reference is taken over here and given back when this method returns, after the
    // document has been read.
    auto stream = SharedPtr<IStream>::adopt(GetFileSystem().openStream(location, IFileSystem::kOpenRead));
    if (!stream)
    {
        DebugPrintCString((std::string("### Warning: menu bar not found: ") + url + "\n").c_str());
        return kResultFailed;
    }
    return loadMenuBar(stream.get(), extension, table);
}

tresult ApplicationMenuBar::loadMenuBar(IStream* stream, IUnknown* extension, ITranslationTable* table)
{
    MenuBarDocument document;
    std::string error;
    // Reading comes before any change to the menus, so a failure leaves both the tree and the
    // windows' widgets untouched.
    if (!document.read(stream, error))
    {
        DebugPrintCString(("### Warning: menu bar not loaded: " + error + "\n").c_str());
        return kResultFailed;
    }
    // The old menus stay until the windows show the new ones: their widgets point at them.
    std::vector<std::unique_ptr<Menu>> old = std::move(menus);
    build(document, extension, table);
    // From here a previously current bar no longer counts, and its destructor will not clear the
    // windows.
    state().current = this;
    showInWindows();
    return kResultOk;
}

void ApplicationMenuBar::build(const MenuBarDocument& document, IUnknown* extension, ITranslationTable* table)
{
    // The caller has just moved the vector away, and a moved-from vector has no promised content;
    // clearing makes it empty for certain.
    menus.clear();
    for (const MenuBarEntry& entry : document.menus)
    {
        auto menu = std::make_unique<Menu>();
        fillMenu(*menu, entry, extension, table);
        menus.push_back(std::move(menu));
    }
}

// Fills one menu and calls itself for nested ones. The extension is given the entry's name and not
// the translated title, so it can recognise a menu in any language.
void ApplicationMenuBar::fillMenu(Menu& menu, const MenuBarEntry& entry, IUnknown* extension,
                                  ITranslationTable* table)
{
    menu.title = translate(table, kMenuScope, entry.title.empty() ? entry.name : entry.title);
    // The extension is asked for a menu before its submenus; what it adds comes at the end.
    SharedPtr<IMenu> extra = extendMenu(extension, entry.name);
    for (const MenuBarEntry& child : entry.children)
    {
        Menu::Entry made;
        made.kind = child.kind;
        if (child.kind == MenuBarEntry::kMenu)
        {
            made.submenu = std::make_unique<Menu>();
            fillMenu(*made.submenu, child, extension, table);
        }
        else if (child.kind == MenuBarEntry::kItem)
        {
            // An item without a title shows its command name, looked up in the command scope; a
            // written title is looked up in the menu scope.
            made.title = child.title.empty() ? translate(table, kCommandScope, child.command)
                                             : translate(table, kMenuScope, child.title);
            made.action =
                std::make_unique<ItemAction>(ItemAction{child.category, child.command, nullptr, -1});
        }
        menu.entries.push_back(std::move(made));
    }
    for (int32 i = 0; extra && i < extra->countItems(); ++i)
    {
        Menu::Entry made;
        made.kind =
            extra->getItemKind(i) == IMenu::kSeparatorItem ? MenuBarEntry::kSeparator : MenuBarEntry::kItem;
        if (made.kind == MenuBarEntry::kItem)
        {
            made.title = String(extra->getItemTitle(i)).toUtf8();
            // The action keeps a reference to the extension's menu object, so that object lives as
            // long as the entry. The index counts within that object: after three document entries
            // the first added item is entry 3 here but has index 0.
            made.action = std::make_unique<ItemAction>(
                ItemAction{extra->getItemCategory(i), extra->getItemName(i), extra, i});
        }
        menu.entries.push_back(std::move(made));
    }
}

// Makes a fresh menu object for each call and lets the extension fill it. Null comes back when
// there is no extension, it lacks the interface, the object cannot be made or nothing was added.
SharedPtr<IMenu> ApplicationMenuBar::extendMenu(IUnknown* extension, const std::string& menuName)
{
    IApplicationMenuExtension* extender = nullptr;
    if (!extension || extension->queryInterface(IApplicationMenuExtension::iid,
                                                reinterpret_cast<void**>(&extender)) != kResultOk)
        return nullptr;
    auto held = SharedPtr<IApplicationMenuExtension>::adopt(extender);
    IMenu* created = nullptr;
    if (GetPlugInManager().createInstance(kMenuClassID, IMenu::iid, reinterpret_cast<void**>(&created)) !=
        kResultOk)
        return nullptr;
    auto extra = SharedPtr<IMenu>::adopt(created);
    extender->extendMenu(extra.get(), CString(menuName.c_str()));
    return extra->countItems() > 0 ? extra : nullptr;
}

// The widgets point into the given menu without owning it, so it must stay alive and unchanged
// while they exist.
GtkWidget* ApplicationMenuBar::createMenuWidget(const Menu& menu)
{
    GtkWidget* shell = gtk_menu_new();
    for (const Menu::Entry& entry : menu.entries)
    {
        GtkWidget* item = nullptr;
        if (entry.kind == MenuBarEntry::kSeparator)
            item = gtk_separator_menu_item_new();
        else if (entry.kind == MenuBarEntry::kMenu)
        {
            item = gtk_menu_item_new_with_label(entry.submenu->title.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), createMenuWidget(*entry.submenu));
        }
        else
        {
            // A command that reports a check state shows it; the state follows when the menu opens.
            int32 checked = -1;
            // Asked now because GTK has separate widget types: 0 or 1 makes a check item, -1 a
            // plain one.
            entry.action->run(true, &checked);
            item = checked >= 0 ? gtk_check_menu_item_new_with_label(entry.title.c_str())
                                : gtk_menu_item_new_with_label(entry.title.c_str());
            // Stored without a free function, since the entry owns the action. The same pointer
            // goes to the signal, which updateSensitivity needs to find and block the handler.
            g_object_set_data(G_OBJECT(item), kActionKey, entry.action.get());
            g_signal_connect(item, "activate", G_CALLBACK(onActivate), entry.action.get());
            showAccelerator(item, *entry.action);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
    g_signal_connect(shell, "show", G_CALLBACK(onMenuShow), nullptr);
    return shell;
}

// Each call builds a whole new tree, because a GTK widget can have only one parent and so cannot
// be shared between windows.
GtkWidget* ApplicationMenuBar::createWidget()
{
    GtkWidget* bar = gtk_menu_bar_new();
    for (const auto& menu : menus)
    {
        GtkWidget* item = gtk_menu_item_new_with_label(menu->title.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), createMenuWidget(*menu));
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    }
    return bar;
}

void ApplicationMenuBar::showInWindows()
{
    for (GtkHostWindow* window : state().windows)
        window->setMenuBarWidget(createWidget());
}

// Attaching and loading may come in either order: without a current bar the window is only listed,
// and the next load gives it one. Attaching twice lists it once but renews its widget.
void ApplicationMenuBar::attachWindow(GtkHostWindow* window)
{
    State& held = state();
    if (std::find(held.windows.begin(), held.windows.end(), window) == held.windows.end())
        held.windows.push_back(window);
    if (held.current)
        window->setMenuBarWidget(held.current->createWidget());
}

// Only takes the window off the list, so later loads pass it by; the widget it shows is not
// touched here.
void ApplicationMenuBar::detachWindow(GtkHostWindow* window)
{
    std::erase(state().windows, window);
}

ApplicationMenuBar* ApplicationMenuBar::getCurrent()
{
    return state().current;
}

IUnknown* createApplicationMenuBar()
{
    return new ApplicationMenuBar;
}

} // namespace Zyk
