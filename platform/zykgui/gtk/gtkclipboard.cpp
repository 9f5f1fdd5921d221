#include "platform/zykgui/gtk/gtkclipboard.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

namespace Zyk
{

namespace
{

GtkClipboard* systemClipboard()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

} // namespace

GtkClipboardStore& GtkClipboardStore::instance()
{
    static GtkClipboardStore* store = new GtkClipboardStore;
    return *store;
}

void GtkClipboardStore::install()
{
    SetClipboardStore(this);
}

void GtkClipboardStore::putText(const String& text)
{
    const std::string utf8 = ToGtkText(text);
    gtk_clipboard_set_text(systemClipboard(), utf8.c_str(), gint(utf8.size()));
}

bool GtkClipboardStore::readText(String& text)
{
    gchar* utf8 = gtk_clipboard_wait_for_text(systemClipboard());
    const bool found = utf8 != nullptr;
    text = FromGtkText(utf8);
    g_free(utf8);
    return found;
}

void GtkClipboardStore::keepText()
{
    // A clipboard manager, where the desktop runs one, takes the text over; without one the text
    // goes with the program, as everywhere on X.
    GtkClipboard* clipboard = systemClipboard();
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    gtk_clipboard_store(clipboard);
}

void GtkClipboardStore::clearText()
{
    gtk_clipboard_clear(systemClipboard());
}

} // namespace Zyk
