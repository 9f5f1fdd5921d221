// ApplicationSpecifics: the platform part of the application, a child of it. It owns the
// notification (tray) icon when the program shows one; the icon goes when the component
// terminates. Main thread.
#pragma once

#include "framework/components/component.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/iguiclasses.h"

namespace Zyk
{

class ApplicationSpecifics : public Component
{
    ZYK_DECLARE_CLASS(ApplicationSpecifics, Component)

public:
    ApplicationSpecifics();
    // A clone has no icon of its own.
    ApplicationSpecifics(const ApplicationSpecifics& other) : Component(other) {}
    ~ApplicationSpecifics() override;

    Object* clone() const override { return new ApplicationSpecifics(*this); }

    // With show, makes the icon once (through the plug-in manager; nothing when the GUI offers
    // none): titled with the application's title, the theme image "AppNotifyIcon" when there
    // is a theme, shown in its first or second display form, and handed to the alert service
    // for notifications. Without show, takes the icon away again.
    void createNotifyIcon(bool show, bool secondForm);
    // No reference added; null when there is none.
    INotifyIcon* getNotifyIcon() const { return notifyIcon.get(); }

    // IComponent: the icon goes first, then the children stop.
    tresult terminate() override;

private:
    SharedPtr<INotifyIcon> notifyIcon;

    void removeNotifyIcon();
};

} // namespace Zyk
