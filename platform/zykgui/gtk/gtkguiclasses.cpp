/*
 * Connects the GTK forms of dialogs, menus, tooltips and other GUI classes to the rest of the
 * program. A constant table pairs class UIDs with creating functions, and install wraps it in a
 * factory, hands that to the GUI library and then installs the services that are not made through
 * the table. Nothing is created from the table at that point; its functions are only passed along.
 */
#include "platform/zykgui/gtk/gtkguiclasses.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkaboutbox.h"
#include "platform/zykgui/gtk/gtkalertservice.h"
#include "platform/zykgui/gtk/gtkclipboard.h"
#include "platform/zykgui/gtk/gtkdialogbuilder.h"
#include "platform/zykgui/gtk/gtkfiletypes.h"
#include "platform/zykgui/gtk/gtkkeybindingeditor.h"
#include "platform/zykgui/gtk/gtkmenubar.h"
#include "platform/zykgui/gtk/gtknotifyicon.h"
#include "platform/zykgui/gtk/gtkpopupmenu.h"
#include "platform/zykgui/gtk/gtkprogresswindow.h"
#include "platform/zykgui/gtk/gtkspriteimage.h"
#include "platform/zykgui/gtk/gtktooltippopup.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iprogressnotify.h"

#include <iterator>

namespace Zyk::GtkGuiClasses
{

namespace
{

// Each row holds a class UID's address, two text labels and the function that makes the object. A
// new GTK form needs just a row here, since the count passed to the factory is taken from the
// array.
const GuiClassEntry kGtkClasses[] = {
    {&kDialogClassID, "UserService", "Dialog", createAboutBox},
    {&kMenuBarClassID, "UserService", "MenuBar", createApplicationMenuBar},
    {&kDialogBuilderClassID, "UserService", "DialogBuilder", createGtkDialogBuilder},
    {&kNotifyIconClassID, "UserService", "NotifyIcon", createGtkNotifyIcon},
    {&kProgressNotifyClassID, "UserService", "ProgressDialog", createGtkProgressWindow},
    {&kTooltipPopupClassID, "GUI", "TooltipPopup", createGtkTooltipPopup},
    {&kSpriteImageClassID, "UserService", "SpriteImage", createGtkSpriteImage},
    {&kKeyBindingEditorClassID, "UserService", "KeyBindingEditor", createGtkKeyBindingEditor},
    {&kFileTypeIconsClassID, "UserService", "FileTypeIcons", GtkFileTypes::createFileTypeIcons},
};

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the work starts, so a call that comes back in during installation returns at
    // once. The flag has no lock, which relies on the main thread being the only caller.
    installed = true;
    // Adopting takes over the reference the new factory comes with, without adding another; it is
    // released when this function ends.
    auto factory = SharedPtr<IClassFactory>::adopt(
        CreateGuiClassFactory(kGtkClasses, int32(std::size(kGtkClasses)), "zykgui_gtk"));
    AddGuiBackendFactory(factory.get());
    // Alerts and the clipboard are services, not classes: they go to the desktop here too.
    GtkAlertService::instance().install();
    GtkClipboardStore::instance().install();
    GtkPopupMenu::instance().install();
    // Covers descriptions and MIME types only; the icons come through the table's FileTypeIcons
    // row.
    GtkFileTypes::install();
}

} // namespace Zyk::GtkGuiClasses
