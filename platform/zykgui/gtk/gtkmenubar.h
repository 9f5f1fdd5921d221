// The GTK form of the application's menu bar (kMenuBarClassID): it reads the menu bar document,
// translates the titles, lets the application's menu extension add items to each menu, and
// shows the menus at the top of every window that shows the application's menu bar (the main
// window). An item runs its command through the command table (or, for an item the extension
// added, through its own handler) when GTK activates it; when its menu opens, each item is
// enabled as its command is available, and an item whose command reports a check state (its
// handler sets the check mark of the asking IMenuItem) shows it as a check item. The first key bound to an
// item's command is shown beside it. The menu bar loaded last is the application's; it leaves the windows
// when it goes. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/menubardocument.h"
#include "platform/zykgui/windows/iguiclasses.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class GtkHostWindow;
class CString;
struct IMenu;

// The application's menu extension as the framework declares it (the GUI library does not
// include the framework): asked once for each menu the bar builds, with the menu's name, to add
// its own items to the menu object it is given (IContextMenu). The extension handed to
// loadMenuBar is asked for it; an object without it adds nothing.
struct IApplicationMenuExtension : IUnknown
{
    virtual void extendMenu(IUnknown* menu, const CString& menuName) = 0;

    // {A019385A-E02C-46E1-9FE9-E08352860244}
    ZYK_DECLARE_IID(0xA019385A, 0xE02C, 0x46E1, 0x9F, 0xE9, 0xE0, 0x83, 0x52, 0x86, 0x02, 0x44)
};

class ApplicationMenuBar final : public RefCounted<IMenuBar>
{
public:
    ~ApplicationMenuBar() override;

    // IMenuBar. url: "resource:///menubar.xml" or another URL of the file system. A document
    // that cannot be read leaves the menus as they were (kResultFailed, with a warning on the
    // debug output).
    tresult loadMenuBar(const char* url, IUnknown* extension, ITranslationTable* table) override;

    // The menus of an already open document, for tests and programs that hold the text.
    tresult loadMenuBar(IStream* stream, IUnknown* extension, ITranslationTable* table);

    // A new menu bar widget of the menus (not shown), for one window.
    GtkWidget* createWidget();

    // The windows that show the application's menu bar (GtkHostWindow::setShowsMenuBar).
    static void attachWindow(GtkHostWindow* window);
    static void detachWindow(GtkHostWindow* window);
    // The menu bar the windows show; null before one was loaded.
    static ApplicationMenuBar* getCurrent();

    struct ItemAction; // what an item runs

private:
    struct Menu; // a translated menu with its extension's items
    void build(const MenuBarDocument& document, IUnknown* extension, ITranslationTable* table);
    void fillMenu(Menu& menu, const MenuBarEntry& entry, IUnknown* extension, ITranslationTable* table);
    // The items the application's extension adds to the menu; null for none.
    static SharedPtr<IMenu> extendMenu(IUnknown* extension, const std::string& menuName);
    GtkWidget* createMenuWidget(const Menu& menu);
    void showInWindows();

    std::vector<std::unique_ptr<Menu>> menus;
};

IUnknown* createApplicationMenuBar();

} // namespace Zyk
