#include "platform/zykgui/gtk/gtknotifyicon.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/views/cairoaccess.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace Zyk
{

namespace
{

// The status icon is the only tray icon GTK3 has; it is deprecated for Wayland's sake, where it
// does nothing, and still serves the X11 trays.
bool desktopHasTray()
{
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
    return false;
#endif
}

} // namespace

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkNotifyIcon::GtkNotifyIcon()
{
    if (!desktopHasTray())
        return;
    icon = gtk_status_icon_new_from_icon_name("application-x-executable");
    gtk_status_icon_set_visible(icon, FALSE);
}

GtkNotifyIcon::~GtkNotifyIcon()
{
    if (icon)
    {
        gtk_status_icon_set_visible(icon, FALSE);
        g_object_unref(icon);
    }
}

bool GtkNotifyIcon::isShownInTray() const
{
    return icon && gtk_status_icon_get_visible(icon) && gtk_status_icon_is_embedded(icon);
}

void GtkNotifyIcon::setTitle(const uchar16* title)
{
    if (!icon)
        return;
    const std::string text = ToGtkText(title);
    gtk_status_icon_set_title(icon, text.c_str());
    gtk_status_icon_set_tooltip_text(icon, text.c_str());
}

void GtkNotifyIcon::setImage(IUnknown* newImage)
{
    image = SharedPtr<IUnknown>(newImage);
    // A theme image shows its first frame; anything else keeps the icon.
    auto* themeImage = dynamic_cast<Image*>(newImage);
    if (!icon || !themeImage || !CairoAccess::getSurface(*themeImage))
        return;
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_surface(CairoAccess::getSurface(*themeImage), 0, 0, themeImage->getPixelWidth(),
                                    themeImage->getPixelHeight() / themeImage->getFrameCount());
    if (!pixels)
        return;
    gtk_status_icon_set_from_pixbuf(icon, pixels);
    g_object_unref(pixels);
}

void GtkNotifyIcon::setVisible(bool state)
{
    if (icon)
        gtk_status_icon_set_visible(icon, state);
}

// The second form shows the same icon; on a tray there is nothing else to show.
void GtkNotifyIcon::setSecondFormVisible(bool state)
{
    setVisible(state);
}

G_GNUC_END_IGNORE_DEPRECATIONS

IUnknown* createGtkNotifyIcon()
{
    return static_cast<INotifyIcon*>(new GtkNotifyIcon);
}

} // namespace Zyk
