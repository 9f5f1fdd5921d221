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

// The window the dialog belongs to: the active toplevel, if any.
GtkWindow* activeWindow()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* each = toplevels; each && !active; each = each->next)
        if (gtk_window_is_active(GTK_WINDOW(each->data)))
            active = GTK_WINDOW(each->data);
    g_list_free(toplevels);
    return active;
}

} // namespace

int32 AboutBox::runModal(IUnknown* view, int32)
{
    IView* viewInterface = nullptr;
    if (!view || view->queryInterface(IView::iid, reinterpret_cast<void**>(&viewInterface)) != kResultOk)
        return kResultCanceled;
    auto held = SharedPtr<IView>::adopt(viewInterface);
    View* content = View::fromIView(viewInterface);
    if (!content || openDialog)
        return kResultCanceled;
    SharedPtr<GtkHostWindow> host = GtkHostWindow::createEmbedded(content);
    GtkWidget* dialog =
        gtk_dialog_new_with_buttons(dialogTitle(stringTable).c_str(), activeWindow(),
                                    GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                    "Close", GTK_RESPONSE_CLOSE, nullptr);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), host->getArea());
    gtk_widget_show_all(dialog);
    openDialog = dialog;
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    openDialog = nullptr;
    // The view goes back to its owner, out of the host before the host's widgets go.
    host->setContent(nullptr);
    gtk_widget_destroy(dialog);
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
