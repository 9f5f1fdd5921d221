// Inside the GUI library: the makers of the headless GUI classes that the library registers with
// the plug-in manager under their class UIDs (guiclasses.cpp holds the table). Each answers a
// new object with one reference for the caller.
#pragma once

#include "platform/base/unknown.h"

#include <string>

namespace Zyk
{

IUnknown* createHeadlessDialogRunner();
IUnknown* createMenu();
IUnknown* createHeadlessMenuBar();
IUnknown* createHeadlessNotifyIcon();
IUnknown* createHeadlessKeyBindingEditor();
IUnknown* createHeadlessSpriteImage();
IUnknown* createHeadlessHelpAttributes();

// The back end's form of the class (SetGuiClassForm), asked for iid: false when the class has
// none, else true with result the outcome of its creation.
bool createGuiClassForm(const UIDBytes& classID, const UIDBytes& iid, void** object, tresult& result);

// Records a dialog of the kind (HeadlessDialogKind) and answers it from the dialog script.
int32 recordHeadlessDialog(int32 kind, const std::string& text);

} // namespace Zyk
