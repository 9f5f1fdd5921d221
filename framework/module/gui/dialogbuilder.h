// DialogBuilder: the dialog runner of a module. Made on the stack for one dialog, it opens a form
// of the module's theme (or a view made by the caller) as a modal or asynchronous dialog around
// a controller, or asks for one line of text, through the GUI library's dialog builder with the
// module's theme and string table. Main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IAsyncOperation;
struct IView;

class DialogBuilder
{
public:
    // The button set and options the framework's dialogs pass.
    static constexpr int32 kStandardButtons = 66;
    static constexpr int32 kStandardOptions = 0x30000;
    // What a dialog ends with.
    static constexpr int32 kCanceled = IDialogRunner::kResultCanceled;
    static constexpr int32 kConfirmed = IDialogRunner::kResultConfirmed;

    DialogBuilder();
    ~DialogBuilder();
    DialogBuilder(const DialogBuilder&) = delete;
    DialogBuilder& operator=(const DialogBuilder&) = delete;

    // False when the GUI library offers no dialog builder; every dialog then ends canceled.
    bool isValid() const { return bool(builder); }

    int32 showDialog(IView* view, int32 buttons = kStandardButtons);
    int32 runDialog(const String& formName, IUnknown* controller, const String& title,
                    int32 buttons = kStandardButtons, int32 options = kStandardOptions);
    // text is shown and, when the dialog is confirmed, replaced by what was typed in the form's
    // field. True when confirmed.
    bool runTextDialog(String& text, const CString& fieldName, const String& title, const String& formName);
    // The dialog's operation (one reference for the caller): state 2 with the dialog's result
    // when it ends; null when it cannot open.
    IAsyncOperation* runDialogAsync(const String& formName, IUnknown* controller, const String& title,
                                    int32 buttons = kStandardButtons, int32 options = kStandardOptions);

private:
    SharedPtr<IDialogRunner> builder;
};

} // namespace Zyk
