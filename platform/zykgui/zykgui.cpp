#include "platform/zykgui/zykgui.h"

#include "platform/zykgui/commandtable.h"
#include "platform/zykgui/graphicshelper.h"
#include "platform/zykgui/gui.h"
#include "platform/zykgui/thememanager.h"

namespace Zyk
{

IGUI& GetGUI()
{
    return GUI::instance();
}

ICommandTable& GetCommandTable()
{
    return CommandTable::instance();
}

IGraphicsHelper& GetGraphicsHelper()
{
    return GraphicsHelper::instance();
}

IThemeManager& GetThemeManager()
{
    return ThemeManager::instance();
}

} // namespace Zyk
