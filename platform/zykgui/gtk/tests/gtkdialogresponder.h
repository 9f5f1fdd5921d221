// Answers a modal GTK dialog the way a user would, through GTK: from inside the dialog's own
// loop, the first shown toplevel dialog of the type is handed to a check (which may also fill
// the dialog in), and once the check says it is ready the dialog gets the response (a dialog not
// ready within a generous guard is canceled and counts as not answered). Made before the call
// that opens the dialog; removes itself when it has answered or goes out of scope.
#pragma once

#include "platform/zykgui/gtk/gtkscreenshot.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace GtkTest
{

class DialogResponder
{
public:
    // ready: called with the shown dialog on each turn of the loop until it answers true.
    using Ready = std::function<bool(GtkDialog*)>;

    DialogResponder(GType type, int response, Ready ready = {})
        : type(type), response(response), ready(std::move(ready))
    {
        source = g_idle_add(&DialogResponder::turn, this);
    }
    ~DialogResponder()
    {
        if (source)
            g_source_remove(source);
    }
    DialogResponder(const DialogResponder&) = delete;
    DialogResponder& operator=(const DialogResponder&) = delete;

    bool hasAnswered() const { return answered; }
    // The title of the dialog it answered.
    const std::string& getTitle() const { return title; }

    // The first visible toplevel window of the type, or null.
    static GtkWidget* findShown(GType type)
    {
        GList* toplevels = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* item = toplevels; item && !found; item = item->next)
            if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) &&
                gtk_widget_get_visible(GTK_WIDGET(item->data)))
                found = GTK_WIDGET(item->data);
        g_list_free(toplevels);
        return found;
    }

    // Saves the shown dialog's pixels as a PNG, laying it out first when a change of its
    // contents left that pending.
    static bool screenshot(GtkDialog* dialog, const std::string& path,
                           Zyk::GtkScreenshot::Size* size = nullptr)
    {
        gtk_container_check_resize(GTK_CONTAINER(dialog));
        return Zyk::GtkScreenshot::saveToplevelPng(GTK_WIDGET(dialog), path.c_str(), size);
    }

    // The first widget under root (root included) that matches, depth first; null when none.
    static GtkWidget* findDescendant(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches)
    {
        if (matches(root))
            return root;
        if (!GTK_IS_CONTAINER(root))
            return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        GtkWidget* found = nullptr;
        for (GList* item = children; item && !found; item = item->next)
            found = findDescendant(GTK_WIDGET(item->data), matches);
        g_list_free(children);
        return found;
    }

private:
    static gboolean turn(gpointer data)
    {
        auto* self = static_cast<DialogResponder*>(data);
        GtkWidget* shown = findShown(self->type);
        if (!shown || !GTK_IS_DIALOG(shown))
            return G_SOURCE_CONTINUE;
        GtkDialog* dialog = GTK_DIALOG(shown);
        if (self->ready && !self->ready(dialog))
        {
            // A dialog that never gets ready is canceled, so the test fails instead of hanging.
            if (g_get_monotonic_time() - self->started < kGuardMicroseconds)
                return G_SOURCE_CONTINUE;
            self->source = 0;
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        }
        const char* shownTitle = gtk_window_get_title(GTK_WINDOW(dialog));
        self->title = shownTitle ? shownTitle : "";
        self->answered = true;
        self->source = 0;
        gtk_dialog_response(dialog, self->response);
        return G_SOURCE_REMOVE;
    }

    static constexpr gint64 kGuardMicroseconds = 10 * G_USEC_PER_SEC;

    GType type;
    int response;
    gint64 started = g_get_monotonic_time();
    Ready ready;
    guint source = 0;
    bool answered = false;
    std::string title;
};

} // namespace GtkTest
