// The GTK form of the dialog builder (kDialogBuilderClassID): a form of the theme, or a view
// made by the caller, hosted in a GtkDialog (the view tree in the dialog's drawing area, as in
// every window of the back end) over the window the user works in. Modal dialogs wait in GTK's
// loop; runDialogAsync returns at once and tells its handler when the dialog is answered. The
// text dialog is a GtkDialog with one entry line.
//
// Buttons: a button set of 0 gives one Close button (the form has its own controls); any other
// set gives Cancel and OK. OK, and Close, confirm; Cancel, Escape and the window's close button
// cancel. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/iguiclasses.h"

namespace Zyk
{

struct ITheme;
struct IView;

class GtkDialogBuilder final : public RefCounted<IDialogRunner>
{
public:
    void setTheme(IUnknown* theme) override;
    void setStringTable(ITranslationTable*) override {}
    int32 runModal(IUnknown* view, int32) override { return showDialog(view, 0); }
    int32 showDialog(IUnknown* view, int32 buttons) override;
    int32 runDialog(const uchar16* formName, IUnknown* controller, const uchar16* title, int32 buttons,
                    int32 options) override;
    bool runTextDialog(uchar16* text, int32 size, const char* fieldName, const uchar16* title,
                       const uchar16* formName) override;
    tresult runDialogAsync(const uchar16* formName, IUnknown* controller, const uchar16* title, int32 buttons,
                           int32 options, IDialogResultHandler* handler) override;

private:
    ITheme* theme = nullptr; // not retained: the caller keeps the theme while the dialog runs

    IView* createForm(const uchar16* formName, IUnknown* controller);
};

IUnknown* createGtkDialogBuilder();

} // namespace Zyk
