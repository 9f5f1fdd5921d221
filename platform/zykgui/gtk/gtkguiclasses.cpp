#include "platform/zykgui/gtk/gtkguiclasses.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkaboutbox.h"
#include "platform/zykgui/gtk/gtkmenubar.h"
#include "platform/zykgui/guiclasses.h"
#include "platform/zykgui/iguiclasses.h"
#include "platform/zyksystem/iclassfactory.h"

#include <iterator>

namespace Zyk::GtkGuiClasses
{

namespace
{

const GuiClassEntry kGtkClasses[] = {
    {&kDialogClassID, "UserService", "Dialog", createAboutBox},
    {&kMenuBarClassID, "UserService", "MenuBar", createApplicationMenuBar},
};

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto factory = SharedPtr<IClassFactory>::adopt(
        CreateGuiClassFactory(kGtkClasses, int32(std::size(kGtkClasses)), "zykgui_gtk"));
    AddGuiBackendFactory(factory.get());
}

} // namespace Zyk::GtkGuiClasses
