#include "platform/zykgui/gtk/gtkguiclasses.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkalertservice.h"
#include "platform/zykgui/gtk/gtkclipboard.h"
#include "platform/zykgui/gtk/gtknotifyicon.h"
#include "platform/zykgui/gtk/gtkprogresswindow.h"
#include "platform/zykgui/gtk/gtktooltippopup.h"
#include "platform/zykgui/guiclasses.h"
#include "platform/zykgui/iguiclasses.h"
#include "platform/zykgui/tooltippopup.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyktext/string.h"

#include <iterator>

namespace Zyk::GtkBackend
{

namespace
{

struct GtkClassForm
{
    const UIDBytes* classID;
    const char* name;
    IUnknown* (*create)();
};

// The classes whose headless form would show nothing on a desktop. The menu, the help
// attributes and the sprite image are the same objects in both back ends.
const GtkClassForm kGtkClassForms[] = {
    {&kNotifyIconClassID, "NotifyIcon", createGtkNotifyIcon},
    {&kProgressNotifyClassID, "ProgressDialog", createGtkProgressWindow},
    {&kTooltipPopupClassID, "TooltipPopup", createGtkTooltipPopup},
};

class GtkClassFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        for (const GtkClassForm& form : kGtkClassForms)
            if (*form.classID == classID)
            {
                auto created = SharedPtr<IUnknown>::adopt(form.create());
                return created->queryInterface(iid, object);
            }
        return kClassNotRegistered;
    }
    void getVersion(ModuleVersion& version) override { version.title = String("zykgui_gtk"); }
    int32 getNumClasses() override { return int32(std::size(kGtkClassForms)); }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        if (index < 0 || index >= getNumClasses())
            return false;
        description.classID = *kGtkClassForms[index].classID;
        description.category = String("UserService");
        description.name = String(kGtkClassForms[index].name);
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

} // namespace

void registerGuiClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto factory = SharedPtr<GtkClassFactory>::adopt(new GtkClassFactory);
    AddGuiBackendFactory(factory.get());
    GtkAlertService::instance().install();
    GtkClipboardStore::instance().install();
}

} // namespace Zyk::GtkBackend
