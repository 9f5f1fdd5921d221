/*
 * Holds at most one notification icon and keeps the alert service pointed at it while it exists.
 * The icon is made through the plug-in manager and goes back there through one removal path,
 * shared by hiding, termination and destruction.
 */
#include "framework/components/application/applicationspecifics.h"

#include "framework/components/application/application.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ApplicationSpecifics, Component)

ApplicationSpecifics::ApplicationSpecifics() : Component(String("ApplicationSpecifics")) {}

ApplicationSpecifics::~ApplicationSpecifics()
{
    // Covers destruction without a prior terminate; after one, the pointer is already empty and
    // this does nothing.
    removeNotifyIcon();
}

void ApplicationSpecifics::createNotifyIcon(bool show, bool secondForm)
{
    // Returns when the wanted state already holds, so with an icon present, show = true ignores a
    // different secondForm.
    if (show == (notifyIcon.get() != nullptr))
        return;
    if (!show)
    {
        removeNotifyIcon();
        return;
    }
    INotifyIcon* created = nullptr;
    // On failure notifyIcon stays empty, so a later call tries again.
    if (GetPlugInManager().createInstance(kNotifyIconClassID, INotifyIcon::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return;
    notifyIcon = SharedPtr<INotifyIcon>::adopt(created);
    if (Application* application = Application::getApplication())
        notifyIcon->setTitle(application->getDisplayTitle().getChars());
    // Theme images arrive with the GUI's themes; until then the icon has none.
    if (secondForm)
        notifyIcon->setSecondFormVisible(true);
    else
        notifyIcon->setVisible(true);
    GetAlertService().setNotifyIcon(notifyIcon.get());
}

void ApplicationSpecifics::removeNotifyIcon()
{
    if (!notifyIcon)
        return;
    // Cleared before the release, so the alert service isn't left with an icon already given back.
    GetAlertService().setNotifyIcon(nullptr);
    // The icon came from the plug-in manager, which is given it back.
    GetPlugInManager().releaseInstance(notifyIcon.detach());
}

tresult ApplicationSpecifics::terminate()
{
    removeNotifyIcon();
    return Component::terminate();
}

} // namespace Zyk
