/*
 * Hosts views in GTK dialogs and turns GTK's responses into confirmed or canceled. A view comes
 * from the caller or, by form name, from the theme, so setTheme must come before the calls that
 * name a form. ViewDialog ties view, host and dialog together for one run: modal calls keep it on
 * the stack, while runDialogAsync puts it in a heap object that its response callback frees. The
 * text dialog needs no view and uses a plain entry.
 */
#include "platform/zykgui/gtk/gtkdialogbuilder.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/gtk/gtkdialogsupport.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyktext/string.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

namespace Zyk
{

namespace
{

int32 resultOf(int response)
{
    switch (response)
    {
    case GTK_RESPONSE_OK:
    case GTK_RESPONSE_ACCEPT:
    case GTK_RESPONSE_YES:
    case GTK_RESPONSE_CLOSE:
        return IDialogRunner::kResultConfirmed;
    // Also takes GTK_RESPONSE_DELETE_EVENT, which Escape and the window's close button give.
    default:
        return IDialogRunner::kResultCanceled;
    }
}

GtkWidget* newDialog(const std::string& title, int32 buttons, bool modal)
{
    const auto flags = GtkDialogFlags(GTK_DIALOG_DESTROY_WITH_PARENT | (modal ? GTK_DIALOG_MODAL : 0));
    GtkWidget* dialog =
        buttons == 0 ? gtk_dialog_new_with_buttons(title.c_str(), GetActiveGtkWindow(), flags, "_Close",
                                                   GTK_RESPONSE_CLOSE, nullptr)
                     : gtk_dialog_new_with_buttons(title.c_str(), GetActiveGtkWindow(), flags, "_Cancel",
                                                   GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    // The default response is what Enter triggers from a field that activates the default, such as
    // the entry in runTextDialog.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons == 0 ? GTK_RESPONSE_CLOSE : GTK_RESPONSE_OK);
    return dialog;
}

// One dialog around a view: the view lives in the dialog's drawing area until the dialog goes,
// then goes back to its owner.
class ViewDialog
{
public:
    ViewDialog(IView* view, const std::string& title, int32 buttons, bool modal)
        : view(view), host(GtkHostWindow::createEmbedded(View::fromIView(view))),
          dialog(newDialog(title, buttons, modal))
    {
        gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
        // The form keeps its own size when the buttons make the dialog wider.
        gtk_widget_set_halign(host->getArea(), GTK_ALIGN_CENTER);
        gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), host->getArea());
        gtk_widget_show_all(dialog);
    }
    ~ViewDialog()
    {
        // The view must leave the host first: destroying the dialog takes the drawing area inside
        // it along.
        host->setContent(nullptr);
        gtk_widget_destroy(dialog);
    }
    ViewDialog(const ViewDialog&) = delete;
    ViewDialog& operator=(const ViewDialog&) = delete;

    GtkDialog* get() const { return GTK_DIALOG(dialog); }
    int32 run() { return resultOf(gtk_dialog_run(get())); }

private:
    // Members go in reverse order, so the reference to the view outlasts the host that showed it.
    SharedPtr<IView> view;
    SharedPtr<GtkHostWindow> host;
    GtkWidget* dialog;
};

// A dialog that runs without waiting: it keeps itself, its view and the handler until it is
// answered.
struct AsyncDialog
{
    ViewDialog dialog;
    SharedPtr<IDialogResultHandler> handler;

    // Takes back ownership of the object that runDialogAsync left with the signal; it is freed
    // here, on the first response.
    static void onResponse(GtkDialog*, gint response, gpointer data)
    {
        std::unique_ptr<AsyncDialog> self(static_cast<AsyncDialog*>(data));
        // No later signal may reach data, which is about to be freed.
        g_signal_handlers_disconnect_by_data(self->dialog.get(), data);
        // Moved out before the reset, since the handler has to outlive the object that held it.
        SharedPtr<IDialogResultHandler> handler = std::move(self->handler);
        self.reset(); // the dialog is gone before its handler acts on the result
        handler->onDialogResult(resultOf(response));
    }
};

SharedPtr<IView> viewOf(IUnknown* object)
{
    IView* view = nullptr;
    if (!object || object->queryInterface(IView::iid, reinterpret_cast<void**>(&view)) != kResultOk)
        return {};
    // Takes over the reference queryInterface gave, so an IView that is not a library View is
    // released on return.
    auto held = SharedPtr<IView>::adopt(view);
    return View::fromIView(view) ? held : SharedPtr<IView>();
}

// Copies text into buffer (size UTF-16 units with the terminator), cut at a whole character.
void copyText(const String& text, uchar16* buffer, int32 size)
{
    // Needs a size of at least 1, for the terminator. With size 4 and five units of text, length
    // is 3; if the third unit is the first half of a pair, it drops to 2 and the terminator goes
    // to buffer[2].
    int32 length = std::min(text.length(), size - 1);
    if (length > 0 && length < text.length() && text.getChars()[length - 1] >= 0xD800 &&
        text.getChars()[length - 1] <= 0xDBFF)
        --length; // never half of a surrogate pair
    std::copy_n(text.getChars(), length, buffer);
    buffer[length] = 0;
}

} // namespace

void GtkDialogBuilder::setTheme(IUnknown* newTheme)
{
    // Cleared first, so a null theme leaves none set and createForm then returns null.
    theme = nullptr;
    if (newTheme && newTheme->queryInterface(ITheme::iid, reinterpret_cast<void**>(&theme)) == kResultOk)
        theme->release(); // not retained, see the member
}

IView* GtkDialogBuilder::createForm(const uchar16* formName, IUnknown* controller)
{
    const std::string name = ToGtkText(formName);
    if (!theme || name.empty())
        return nullptr;
    return theme->createView(name.c_str(), controller);
}

int32 GtkDialogBuilder::showDialog(IUnknown* object, int32 buttons)
{
    SharedPtr<IView> view = viewOf(object);
    if (!view)
        return kResultCanceled;
    // No title is passed in here, so the view's own name serves as one.
    ViewDialog dialog(view.get(), View::fromIView(view.get())->getName(), buttons, true);
    return dialog.run();
}

int32 GtkDialogBuilder::runDialog(const uchar16* formName, IUnknown* controller, const uchar16* title,
                                  int32 buttons, int32)
{
    // Adopts the view createForm returned, so it is released on every way out of this method.
    auto view = SharedPtr<IView>::adopt(createForm(formName, controller));
    if (!view || !View::fromIView(view.get()))
        return kResultCanceled;
    ViewDialog dialog(view.get(), ToGtkText(title), buttons, true);
    return dialog.run();
}

tresult GtkDialogBuilder::runDialogAsync(const uchar16* formName, IUnknown* controller, const uchar16* title,
                                         int32 buttons, int32, IDialogResultHandler* handler)
{
    // onResponse calls the handler without a check, so a null one is refused before anything is
    // made.
    if (!handler)
        return kResultFailed;
    auto view = SharedPtr<IView>::adopt(createForm(formName, controller));
    if (!view || !View::fromIView(view.get()))
        return kResultFailed;
    // Built in place because ViewDialog cannot be copied. From here on the pending object belongs
    // to its response signal, not to this method.
    auto* pending = new AsyncDialog{{view.get(), ToGtkText(title), buttons, false},
                                    SharedPtr<IDialogResultHandler>(handler)};
    g_signal_connect(pending->dialog.get(), "response", G_CALLBACK(&AsyncDialog::onResponse), pending);
    return kResultOk;
}

bool GtkDialogBuilder::runTextDialog(uchar16* text, int32 size, const char*, const uchar16* title,
                                     const uchar16*)
{
    if (!text || size <= 0)
        return false;
    GtkWidget* dialog = newDialog(ToGtkText(title), 1, true);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), ToGtkText(text).c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 8);
    gtk_container_add(GTK_CONTAINER(area), entry);
    gtk_widget_show_all(dialog);
    // The entry owns the string it returns, so the text is copied out before the dialog is
    // destroyed. On cancel the caller's buffer stays as it was.
    const bool confirmed = resultOf(gtk_dialog_run(GTK_DIALOG(dialog))) == kResultConfirmed;
    if (confirmed)
        copyText(FromGtkText(gtk_entry_get_text(GTK_ENTRY(entry))), text, size);
    gtk_widget_destroy(dialog);
    return confirmed;
}

IUnknown* createGtkDialogBuilder()
{
    return static_cast<IDialogRunner*>(new GtkDialogBuilder);
}

} // namespace Zyk
