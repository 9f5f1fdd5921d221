/*
 * Carries text between the program's strings and GTK's UTF-8, picks a parent window for dialogs
 * and finds a view's place on the screen.
 */
#include "platform/zykgui/gtk/gtkdialogsupport.h"

#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

namespace Zyk
{

std::string ToGtkText(const String& text)
{
    // The buffer may come back null, and building a std::string from null is undefined, so that
    // case becomes empty text.
    MutableCString converted(text, kEncodingUTF8);
    return converted.str() ? std::string(converted.str()) : std::string();
}

std::string ToGtkText(const uchar16* text)
{
    return text ? ToGtkText(String(text)) : std::string();
}

String FromGtkText(const char* text)
{
    return text ? String::fromUTF8(text) : String();
}

GtkWindow* GetActiveGtkWindow()
{
    GList* toplevels = gtk_window_list_toplevels();
    // Holds the last visible toplevel seen so far; an active one ends the search at once.
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item; item = item->next)
    {
        GtkWindow* window = GTK_WINDOW(item->data);
        // Popups (tooltips, menus) never parent a dialog.
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
            gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
            continue;
        found = window;
        if (gtk_window_is_active(window))
            break;
    }
    // Frees the list alone; the windows stay GTK's.
    g_list_free(toplevels);
    return found;
}

bool GetViewScreenOrigin(View& view, int& x, int& y)
{
    auto* host = dynamic_cast<GtkHostWindow*>(view.getWindow());
    GdkWindow* shown = host ? gtk_widget_get_window(host->getArea()) : nullptr;
    if (!shown)
        return false;
    gdk_window_get_origin(shown, &x, &y);
    // An area at (300, 200) on the screen with the view at (20, 10) inside it gives (320, 210).
    const Rect rect = view.getWindowRect();
    x += rect.left;
    y += rect.top;
    return true;
}

} // namespace Zyk
