// Inside the GUI library: the makers of the headless GUI classes that the library registers with
// the plug-in manager under their class UIDs (guiclasses.cpp holds the table). Each answers a
// new object with one reference for the caller.
#pragma once

#include "platform/base/unknown.h"

#include <string>

namespace Zyk
{

class HeadlessWindow;
class View;

IUnknown* createHeadlessDialogRunner();
IUnknown* createMenu();
IUnknown* createHeadlessMenuBar();
IUnknown* createHeadlessNotifyIcon();
IUnknown* createHeadlessKeyBindingEditor();
IUnknown* createHeadlessSpriteImage();
IUnknown* createHeadlessHelpAttributes();
IUnknown* createHeadlessOptionsDialog();
IUnknown* createHeadlessFileSelector();

// Counts a run of the key-binding editor in the headless GUI log.
void countKeyBindingEditorRun();

// The class made by the back ends' factories (AddGuiBackendFactory), newest first;
// kClassNotRegistered when none makes it. Each of the library's factories asks this first, so
// that a back end's form of any of its classes wins over the headless one.
tresult createFromGuiBackends(const UIDBytes& classID, const UIDBytes& iid, void** object);

// Records a dialog of the kind (HeadlessDialogKind) and answers it from the dialog script.
int32 recordHeadlessDialog(int32 kind, const std::string& text);
// Records a dialog that takes no answer from the script (the user answered in its window).
void noteHeadlessDialog(int32 kind, const std::string& text);
// What the dialog hook does while a headless dialog's window is open (nothing without a hook).
void runHeadlessDialogHook(HeadlessWindow& window, View& content);

} // namespace Zyk
