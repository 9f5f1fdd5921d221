/*
 * Shows a text in a popup window that carries GTK's tooltip style. The owner and the text are set
 * apart from showing, and moveTo needs the owner because its point is relative to that view. show
 * and close keep a count shared by all instances in step with each popup's shown flag, and
 * isActive reads both.
 */
#include "platform/zykgui/gtk/gtktooltippopup.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/views/view.h"

#include <gtk/gtk.h>

namespace Zyk
{

namespace
{

// How far the default place is from the pointer, below and to the right, as GTK's own
// tooltips keep it clear of the cursor.
constexpr int kPointerOffsetPixels = 16;

// How many popups are shown now, over all instances; a plain int, as it is touched from the main
// thread only.
int openPopups = 0;

} // namespace

GtkTooltipPopup::GtkTooltipPopup()
{
    popup = gtk_window_new(GTK_WINDOW_POPUP);
    g_object_ref_sink(popup);
    gtk_window_set_type_hint(GTK_WINDOW(popup), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_style_context_add_class(gtk_widget_get_style_context(popup), GTK_STYLE_CLASS_TOOLTIP);
    label = gtk_label_new("");
    gtk_widget_set_margin_start(label, 4);
    gtk_widget_set_margin_end(label, 4);
    gtk_container_add(GTK_CONTAINER(popup), label);
    gtk_widget_show(label);
}

GtkTooltipPopup::~GtkTooltipPopup()
{
    // A popup destroyed while shown must leave the count, or isActive would stay true for all the
    // others.
    close(0);
    gtk_widget_destroy(popup);
    g_object_unref(popup);
}

bool GtkTooltipPopup::isActive()
{
    // With popup A shown, A answers false and B answers true. show does not ask this itself, so
    // the caller has to.
    return openPopups > 0 && !shown;
}

void GtkTooltipPopup::moveTo(Point where)
{
    View* view = owner ? View::fromIView(owner) : nullptr;
    int x = 0;
    int y = 0;
    if (!view || !GetViewScreenOrigin(*view, x, y))
        return moveToDefault();
    gtk_window_move(GTK_WINDOW(popup), x + where.x, y + where.y);
}

void GtkTooltipPopup::moveToDefault()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_move(GTK_WINDOW(popup), x + kPointerOffsetPixels, y + kPointerOffsetPixels);
}

void GtkTooltipPopup::setText(const String& text)
{
    // Set as plain text, so markup characters appear as they are typed.
    gtk_label_set_text(GTK_LABEL(label), ToGtkText(text).c_str());
    // A shorter text gives a smaller window.
    gtk_window_resize(GTK_WINDOW(popup), 1, 1);
}

void GtkTooltipPopup::show()
{
    // A second show must not count twice, since one close takes away only one.
    if (shown)
        return;
    shown = true;
    ++openPopups;
    gtk_widget_show(popup);
}

void GtkTooltipPopup::close(int32)
{
    if (!shown)
        return;
    shown = false;
    --openPopups;
    gtk_widget_hide(popup);
}

IUnknown* createGtkTooltipPopup()
{
    return static_cast<ITooltipPopup*>(new GtkTooltipPopup);
}

} // namespace Zyk
