// The entry points of the desktop services and the choice of their form.
#include "platform/zyksystem/helpmanager.h"
#include "platform/zyksystem/systemshell.h"
#include "platform/zyksystem/zyksystem.h"

#include <atomic>

namespace Zyk
{

namespace
{

std::atomic<bool> headless{false};

} // namespace

void UseHeadlessDesktopServices(bool state)
{
    headless = state;
}

ISystemShell& GetSystemShell()
{
    if (headless)
        return HeadlessSystemShell::instance();
    return DesktopSystemShell::instance();
}

IHelpManager& GetHelpManager()
{
    if (headless)
        return HeadlessHelpManager::instance();
    return DesktopHelpManager::instance();
}

} // namespace Zyk
