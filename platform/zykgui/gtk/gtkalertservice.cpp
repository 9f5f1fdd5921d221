#include "platform/zykgui/gtk/gtkalertservice.h"

#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace Zyk
{

namespace
{

constexpr int32 kTitleUnits = 256;

GtkMessageType messageType(int32 kind)
{
    switch (kind)
    {
    case IAlertService::kWarning:
        return GTK_MESSAGE_WARNING;
    case IAlertService::kError:
        return GTK_MESSAGE_ERROR;
    case IAlertService::kQuestion:
        return GTK_MESSAGE_QUESTION;
    default:
        return GTK_MESSAGE_INFO;
    }
}

// One message dialog, run until the user answers or closes it; the GTK response it ended with.
int runMessageDialog(IAlertService& service, const uchar16* text, int32 kind, GtkButtonsType buttons)
{
    uchar16 title[kTitleUnits] = {};
    service.getTitle(title, kTitleUnits);
    GtkWidget* dialog = gtk_message_dialog_new(GetActiveGtkWindow(), GTK_DIALOG_MODAL, messageType(kind),
                                               buttons, "%s", ToGtkText(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), ToGtkText(title).c_str());
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

} // namespace

GtkAlertService& GtkAlertService::instance()
{
    static GtkAlertService* service = new GtkAlertService;
    return *service;
}

void GtkAlertService::install()
{
    if (replaced)
        return;
    replaced = &GetAlertService();
    SetAlertService(this);
}

IAlertService& GtkAlertService::previous()
{
    // Before install the library's own service keeps the title.
    return replaced ? *replaced : GetAlertService();
}

tresult GtkAlertService::showAlert(const uchar16* text, int32 kind)
{
    if (!text || kind < kInformation || kind > kError)
        return kResultFailed;
    if (!GetMainLoop().isMainThread())
    {
        // GTK lives on the main thread: the alert shows there as soon as its loop runs.
        struct Pending
        {
            std::u16string text;
            int32 kind;
        };
        g_idle_add(
            [](gpointer data) -> gboolean
            {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                runMessageDialog(GtkAlertService::instance(), pending->text.c_str(), pending->kind,
                                 GTK_BUTTONS_OK);
                return G_SOURCE_REMOVE;
            },
            new Pending{text, kind});
        return kResultOk;
    }
    runMessageDialog(*this, text, kind, GTK_BUTTONS_OK);
    return kResultOk;
}

int32 GtkAlertService::ask(const uchar16* text, int32)
{
    // A question needs the user's answer before the caller goes on, and only the main thread
    // may show it; waiting here for the main thread could wait forever, so elsewhere the
    // question is declined.
    if (!GetMainLoop().isMainThread())
        return kAnswerDecline;
    // Only Yes confirms: No, and a dialog closed without an answer, decline.
    const int response = runMessageDialog(*this, text ? text : u"", kQuestion, GTK_BUTTONS_YES_NO);
    return response == GTK_RESPONSE_YES ? kAnswerConfirm : kAnswerDecline;
}

} // namespace Zyk
