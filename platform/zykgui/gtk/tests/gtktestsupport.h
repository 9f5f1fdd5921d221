// What the GTK back end's tests share: GLib's loop run until it is idle, the screenshot folder,
// a button pressed through GTK's dispatch, and the GUI tests' helpers (test fonts, heap
// messages, parameters).
#pragma once

#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/tests/guitestsupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace GtkTest
{

using namespace GuiTest;

// Runs GLib's default context without blocking until nothing is pending (events, redraws,
// the main loop's due work). Never waits for timers; answers the iterations run.
inline int flushEvents(int limit = 1000)
{
    int count = 0;
    while (count < limit && g_main_context_pending(nullptr))
    {
        g_main_context_iteration(nullptr, FALSE);
        ++count;
    }
    return count;
}

// Runs GLib's loop, waiting for events, until done says so; false when it did not within the
// guard's time (events sent through the X server arrive when the server has handled them).
template <typename Done>
bool iterateUntil(Done done, guint guardMilliseconds = 5000)
{
    bool expired = false;
    const guint guard = g_timeout_add(
        guardMilliseconds,
        [](gpointer flag) -> gboolean
        {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired)
        g_main_context_iteration(nullptr, TRUE);
    if (!expired)
        g_source_remove(guard);
    return done();
}

// Where tests keep their screenshots (inside the build folder); created on first use.
inline std::string screenshotPath(const std::string& name)
{
    std::filesystem::create_directories(ZYK_GTK_SCREENSHOT_DIR);
    return std::string(ZYK_GTK_SCREENSHOT_DIR) + "/" + name;
}

// The menu item with the label, searched through the shell and its submenus; null when none.
inline GtkWidget* findMenuItem(GtkWidget* shell, const std::string& label)
{
    GtkWidget* found = nullptr;
    GList* children = shell ? gtk_container_get_children(GTK_CONTAINER(shell)) : nullptr;
    for (GList* each = children; each && !found; each = each->next)
    {
        if (!GTK_IS_MENU_ITEM(each->data))
            continue;
        GtkMenuItem* item = GTK_MENU_ITEM(each->data);
        const char* text = gtk_menu_item_get_label(item);
        if (text && label == text)
            found = GTK_WIDGET(item);
        else if (GtkWidget* submenu = gtk_menu_item_get_submenu(item))
            found = findMenuItem(submenu, label);
    }
    g_list_free(children);
    return found;
}

// The labels of a menu shell's items, in order ("-" for a separator).
inline std::vector<std::string> menuLabels(GtkWidget* shell)
{
    std::vector<std::string> labels;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* each = children; each; each = each->next)
    {
        const char* text =
            GTK_IS_SEPARATOR_MENU_ITEM(each->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(each->data));
        labels.emplace_back(text ? text : "");
    }
    g_list_free(children);
    return labels;
}

// A pixel of a PNG file as 0xAARRGGBB (premultiplied, as Cairo keeps it); 0 outside or when
// the file cannot be read.
inline uint32_t pngPixel(const std::string& path, int x, int y)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    uint32_t pixel = 0;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && x >= 0 && y >= 0 &&
        x < cairo_image_surface_get_width(surface) && y < cairo_image_surface_get_height(surface))
    {
        cairo_surface_flush(surface);
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        pixel = reinterpret_cast<const uint32_t*>(row)[x];
    }
    cairo_surface_destroy(surface);
    return pixel;
}

inline uint32_t argb(Color color)
{
    return uint32_t(color.alpha) << 24 | uint32_t(color.red) << 16 | uint32_t(color.green) << 8 | color.blue;
}

// A press of the button at a point of the window's area, through GTK's own dispatch (the
// current event while it is handled, as a popup wants its trigger).
inline void pressButton(GtkHostWindow& window, guint button, Point at)
{
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window.getArea())));
    event->button.x = at.x;
    event->button.y = at.y;
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = button;
    gdk_event_set_device(event,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

} // namespace GtkTest
