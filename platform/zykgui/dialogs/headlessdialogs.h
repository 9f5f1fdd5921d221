// The dialogs of the headless back end: the dialog builder (kDialogBuilderClassID) and the about
// box class (kDialogClassID), both IDialogRunner. A dialog is its view in an offscreen window
// that lives while the dialog runs; nobody clicks it, so its result comes from the process-wide
// script (GetHeadlessDialogScript: the answers queued there, else kResultCanceled) and every
// dialog is recorded there with its kind and its name. The GUI library registers both classes
// with the plug-in manager when it loads. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/iscriptedservice.h"

#include <functional>

namespace Zyk
{

class HeadlessWindow;
class View;

// The kinds of the recorded dialogs. The text of a request is the form's name (the view's name
// for a view made by the caller), then, after a "|", the dialog's title.
enum HeadlessDialogKind : int32
{
    kHeadlessDialogView = 0,        // showDialog and runModal
    kHeadlessDialogForm = 1,        // runDialog and runDialogAsync
    kHeadlessDialogText = 2,        // runTextDialog
    kHeadlessDialogKeyBindings = 3, // the key-binding editor; confirmed accepts the changes
    kHeadlessDialogMenu = 4,        // a pop-up menu: its entries (menupresenter.h, DescribeMenu)
};

ZYKGUI_API IScriptedService& GetHeadlessDialogScript();

// Called while a dialog is open, before its answer is taken: what a user would do in the
// window (a test checks or changes the form here). An empty function removes the hook.
using HeadlessDialogHook = std::function<void(HeadlessWindow& window, View& content)>;
ZYKGUI_API void SetHeadlessDialogHook(HeadlessDialogHook hook);

} // namespace Zyk
