// The notification icon on the desktop: a GtkStatusIcon in the system tray of an X11 desktop.
// A desktop without a tray (Wayland, or an X11 session whose panel has none) gets no icon: the
// object still takes every call and shows nothing, so the application goes on without error.
// Made through the plug-in manager as kNotifyIconClassID once the GTK back end is started.
// Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/iguiclasses.h"

typedef struct _GtkStatusIcon GtkStatusIcon;

namespace Zyk
{

class GtkNotifyIcon final : public RefCounted<INotifyIcon>
{
public:
    GtkNotifyIcon();
    ~GtkNotifyIcon() override;

    // Whether the desktop offers a place for the icon: false means no icon was made.
    bool hasIcon() const { return icon != nullptr; }
    // Whether a tray shows the icon now.
    bool isShownInTray() const;
    // GTK's icon, or null without a tray.
    GtkStatusIcon* getStatusIcon() const { return icon; }

    // INotifyIcon
    void setTitle(const uchar16* title) override;
    void setImage(IUnknown* image) override;
    void setVisible(bool state) override;
    void setSecondFormVisible(bool state) override;
    void setHandler(IUnknown* newHandler) override { handler = newHandler; }

private:
    GtkStatusIcon* icon = nullptr;
    SharedPtr<IUnknown> image;
    IUnknown* handler = nullptr; // not retained
};

IUnknown* createGtkNotifyIcon();

} // namespace Zyk
