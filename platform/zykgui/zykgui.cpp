/*
 * Hands out the library's process-wide services. The GUI, command table, graphics helper and theme
 * manager come straight from their singletons, while the alert service and the desktop are
 * replaceable pointers that fall back to a headless instance when null.
 */
#include "platform/zykgui/zykgui.h"

#include "platform/zykgui/commands/commandtable.h"
#include "platform/zykgui/dialogs/alertservice.h"
#include "platform/zykgui/themes/thememanager.h"
#include "platform/zykgui/views/graphicshelper.h"
#include "platform/zykgui/windows/desktop.h"
#include "platform/zykgui/windows/gui.h"

#include <atomic>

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

namespace
{
std::atomic<IAlertService*> installedAlertService{nullptr};
}

IAlertService& GetAlertService()
{
    // Loaded once into a local, so the test and the dereference use the same pointer even if
    // SetAlertService runs on another thread in between.
    IAlertService* installed = installedAlertService.load();
    return installed ? *installed : HeadlessAlertService::instance();
}

void SetAlertService(IAlertService* service)
{
    installedAlertService = service;
}

namespace
{

IDesktop* installedDesktop = nullptr;

} // namespace

IDesktop& GetDesktop()
{
    return installedDesktop ? *installedDesktop : HeadlessDesktop::instance();
}

void SetDesktop(IDesktop* desktop)
{
    installedDesktop = desktop;
}

IThemeManager& GetThemeManager()
{
    return ThemeManager::instance();
}

} // namespace Zyk
