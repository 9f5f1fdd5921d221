// The views of the mirrored tree's components come from the module's theme: one helper, so the
// channels, groups and the control panel make them alike.
#pragma once

#include "platform/base/iviewfactory.h"

namespace Zyk
{
struct IController;
}

namespace Vantorin::QX
{

// A new view (one reference for the caller) of the form in the module's theme, bound to the
// controller; null when no theme is loaded or it has no such form.
Zyk::IView* createThemeView(const char* formName, Zyk::IController* controller);

} // namespace Vantorin::QX
