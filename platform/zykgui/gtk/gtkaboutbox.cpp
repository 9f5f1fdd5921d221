#include "platform/zykgui/gtk/gtkaboutbox.h"

#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

#include <string>

namespace Zyk
{

namespace
{

GtkWidget* openDialog = nullptr;

constexpr const char* kTitleKey = "About $APPNAME";

std::string dialogTitle(ITranslationTable* table)
{
    if (!table)
        return "About";
    IString* translated = nullptr;
    table->translate(&translated, nullptr, kTitleKey);
    if (!translated)
        return "About";
    String text(translated);
    translated->release();
    MutableCString converted(text, kEncodingUTF8);
    return converted.str() ? converted.str() : "About";
}

// The window the dialog belongs to: the application window that has the focus, else the first
// one shown. Never a menu's pop-up window: a command chosen from a menu runs while the menu
// closes, and the menu's window goes at idle, which took a dialog made for it along.
GtkWindow* ownerWindow()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    GtkWindow* shown = nullptr;
    for (GList* each = toplevels; each; each = each->next)
    {
        GtkWindow* window = GTK_WINDOW(each->data);
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
            !gtk_widget_get_visible(GTK_WIDGET(window)))
            continue;
        if (!active && gtk_window_is_active(window))
            active = window;
        if (!shown)
            shown = window;
    }
    g_list_free(toplevels);
    return active ? active : shown;
}

void noteDestroyed(GtkWidget*, gpointer data)
{
    *static_cast<bool*>(data) = true;
}

} // namespace

int32 AboutBox::runModal(IUnknown* view, int32)
{
    IView* viewInterface = nullptr;
    if (!view || view->queryInterface(IView::iid, reinterpret_cast<void**>(&viewInterface)) != kResultOk)
        return kResultNotShown;
    auto held = SharedPtr<IView>::adopt(viewInterface);
    View* content = View::fromIView(viewInterface);
    if (!content || openDialog)
        return kResultNotShown;
    SharedPtr<GtkHostWindow> host = GtkHostWindow::createEmbedded(content);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(dialogTitle(stringTable).c_str(), ownerWindow(),
                                                    GTK_DIALOG_MODAL, "Close", GTK_RESPONSE_CLOSE, nullptr);
    // Held while it runs: whatever destroys it meanwhile ends the run, and it is destroyed here
    // only when nothing else did.
    g_object_ref(dialog);
    bool destroyed = false;
    g_signal_connect(dialog, "destroy", G_CALLBACK(noteDestroyed), &destroyed);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), host->getArea());
    gtk_widget_show_all(dialog);
    openDialog = dialog;
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    openDialog = nullptr;
    // The view goes back to its owner, out of the host before the host's widgets go.
    host->setContent(nullptr);
    if (!destroyed)
    {
        g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(noteDestroyed), &destroyed);
        gtk_widget_destroy(dialog);
    }
    g_object_unref(dialog);
    return response == GTK_RESPONSE_CLOSE || response == GTK_RESPONSE_OK ? kResultConfirmed : kResultCanceled;
}

GtkWidget* AboutBox::getOpenDialog()
{
    return openDialog;
}

IUnknown* createAboutBox()
{
    return new AboutBox;
}

} // namespace Zyk
