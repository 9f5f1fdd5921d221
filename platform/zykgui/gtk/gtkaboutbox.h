// The GTK form of the about box (kDialogClassID): a modal GtkDialog around the view it is given
// (the application's "AboutApplication"), titled "About $APPNAME" from the string table, with a
// Close button, centred over the application window that has the focus. Forms by name, text questions and
// dialogs that do not wait belong to the dialog builder (its own class): here they answer canceled. Main
// thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/iguiclasses.h"

typedef struct _GtkWidget GtkWidget;

namespace Zyk
{

class AboutBox final : public RefCounted<IDialogRunner>
{
public:
    void setTheme(IUnknown* newTheme) override { theme = newTheme; }
    void setStringTable(ITranslationTable* table) override { stringTable = table; }
    // Shows the view until the dialog is closed; kResultConfirmed when it ended with Close or
    // OK, kResultCanceled otherwise (closed by the window manager or Escape); kResultNotShown
    // without a view or while another about box is open.
    int32 runModal(IUnknown* view, int32 options) override;

    int32 showDialog(IUnknown* view, int32) override { return runModal(view, 0); }
    int32 runDialog(const uchar16*, IUnknown*, const uchar16*, int32, int32) override
    {
        return kResultCanceled;
    }
    bool runTextDialog(uchar16*, int32, const char*, const uchar16*, const uchar16*) override
    {
        return false;
    }
    tresult runDialogAsync(const uchar16*, IUnknown*, const uchar16*, int32, int32,
                           IDialogResultHandler*) override
    {
        return kResultFailed;
    }

    // The about box's dialog while one runs (for tests and screenshots); null otherwise.
    static GtkWidget* getOpenDialog();

private:
    IUnknown* theme = nullptr;                // not retained
    ITranslationTable* stringTable = nullptr; // not retained
};

IUnknown* createAboutBox();

} // namespace Zyk
