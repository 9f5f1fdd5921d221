/*
 * Asks the module's theme for the view of a named form, giving null without a theme or with a null
 * or empty name.
 */
#include "componenttree/model/themeview.h"

#include "framework/components/runtimeenvironment.h"
#include "platform/zykgui/themes/itheme.h"

namespace Vantorin::QX
{

Zyk::IView* createThemeView(const char* formName, Zyk::IController* controller)
{
    Zyk::ITheme* theme = Zyk::RuntimeEnvironment::instance().getTheme();
    if (!theme || !formName || !*formName)
        return nullptr;
    return theme->createView(formName, controller);
}

} // namespace Vantorin::QX
