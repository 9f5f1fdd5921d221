#include "platform/zykgui/gtk/gtkguiclasses.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkaboutbox.h"
#include "platform/zykgui/gtk/gtkalertservice.h"
#include "platform/zykgui/gtk/gtkclipboard.h"
#include "platform/zykgui/gtk/gtkdialogbuilder.h"
#include "platform/zykgui/gtk/gtkmenubar.h"
#include "platform/zykgui/gtk/gtknotifyicon.h"
#include "platform/zykgui/gtk/gtkprogresswindow.h"
#include "platform/zykgui/gtk/gtkspriteimage.h"
#include "platform/zykgui/gtk/gtktooltippopup.h"
#include "platform/zykgui/guiclasses.h"
#include "platform/zykgui/iguiclasses.h"
#include "platform/zykgui/isprite.h"
#include "platform/zykgui/tooltippopup.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyktext/string.h"

#include <iterator>

namespace Zyk::GtkGuiClasses
{

namespace
{

struct GtkClass
{
    const UIDBytes* classID;
    const char* name;
    IUnknown* (*create)();
};

const GtkClass kGtkClasses[] = {
    {&kDialogClassID, "Dialog", createAboutBox},
    {&kMenuBarClassID, "MenuBar", createApplicationMenuBar},
    {&kDialogBuilderClassID, "DialogBuilder", createGtkDialogBuilder},
    {&kNotifyIconClassID, "NotifyIcon", createGtkNotifyIcon},
    {&kProgressNotifyClassID, "ProgressDialog", createGtkProgressWindow},
    {&kTooltipPopupClassID, "TooltipPopup", createGtkTooltipPopup},
    {&kSpriteImageClassID, "SpriteImage", createGtkSpriteImage},
};

class GtkClassFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        for (const GtkClass& entry : kGtkClasses)
            if (*entry.classID == classID)
            {
                auto created = SharedPtr<IUnknown>::adopt(entry.create());
                return created->queryInterface(iid, object);
            }
        return kClassNotRegistered;
    }
    void getVersion(ModuleVersion& version) override { version.title = String("zykgui_gtk"); }
    int32 getNumClasses() override { return int32(std::size(kGtkClasses)); }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index < 0 || index >= getNumClasses())
            return false;
        description.classID = *kGtkClasses[index].classID;
        description.category = String("UserService");
        description.name = String(kGtkClasses[index].name);
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto factory = SharedPtr<GtkClassFactory>::adopt(new GtkClassFactory);
    AddGuiBackendFactory(factory.get());
    // Alerts and the clipboard are services, not classes: they go to the desktop here too.
    GtkAlertService::instance().install();
    GtkClipboardStore::instance().install();
}

} // namespace Zyk::GtkGuiClasses
