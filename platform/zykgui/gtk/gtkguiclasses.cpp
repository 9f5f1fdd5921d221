#include "platform/zykgui/gtk/gtkguiclasses.h"

#include "platform/zykgui/gtk/gtkalertservice.h"
#include "platform/zykgui/gtk/gtkclipboard.h"
#include "platform/zykgui/gtk/gtknotifyicon.h"
#include "platform/zykgui/gtk/gtkprogresswindow.h"
#include "platform/zykgui/gtk/gtktooltippopup.h"
#include "platform/zykgui/guiclasses.h"
#include "platform/zykgui/iguiclasses.h"
#include "platform/zykgui/tooltippopup.h"
#include "platform/zyksystem/iprogressnotify.h"

namespace Zyk::GtkBackend
{

namespace
{

struct GtkClassForm
{
    const UIDBytes* classID;
    GuiClassMaker maker;
};

// The classes whose headless form would show nothing on a desktop. The menu, the help
// attributes and the sprite image are the same objects in both back ends; the key-binding
// editor keeps its headless form.
const GtkClassForm kGtkClassForms[] = {
    {&kNotifyIconClassID, createGtkNotifyIcon},
    {&kProgressNotifyClassID, createGtkProgressWindow},
    {&kTooltipPopupClassID, createGtkTooltipPopup},
};

} // namespace

void registerGuiClasses()
{
    for (const GtkClassForm& form : kGtkClassForms)
        SetGuiClassForm(*form.classID, form.maker);
    GtkAlertService::instance().install();
    GtkClipboardStore::instance().install();
}

} // namespace Zyk::GtkBackend
