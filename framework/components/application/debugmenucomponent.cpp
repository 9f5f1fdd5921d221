/*
 * Answers the commands of one category by looking them up in a constant table of member functions.
 * A message first passes checkCommandCategory, then interpretCommand hands it to the dispatcher,
 * and whatever the table does not settle goes on to the child routing of Component. Every
 * operation receives the message itself, because the same call serves to ask whether a command is
 * available and to run it.
 */
#include "framework/components/application/debugmenucomponent.h"

#include "framework/components/application/commanddispatcher.h"
#include "framework/core/settings/settings.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(DebugMenuComponent, Component)

namespace
{

using Dispatcher = CommandDispatcher<DebugMenuComponent>;
constexpr const char* kDebug = DebugMenuComponent::kCategory;

// Not added to the static command definitions: a developer menu names them itself.
constexpr Dispatcher::Row kRows[] = {
    {kDebug, "Stop Debugging", &DebugMenuComponent::stopDebugging, 1, nullptr},
    {kDebug, "Crash", &DebugMenuComponent::notHandled, 1, nullptr},
    {kDebug, "Debug Draw Unbuffered", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Debug Paint", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Debug Invalidate", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Memory Check", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Force GC", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Dump Script Context", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Dump Memory Pool", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Dump Memory Files", &DebugMenuComponent::notHandled, 0, nullptr},
    {kDebug, "Save Settings", &DebugMenuComponent::saveSettings, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
constexpr Dispatcher kDispatcher(kRows);

} // namespace

DebugMenuComponent::DebugMenuComponent() : Component(String("DebugMenu")) {}

bool DebugMenuComponent::checkCommandCategory(const CommandMsg& message)
{
    // The own category is accepted even without children, whereas the base answers true only when
    // there are some.
    if (message.category == kCategory)
        return true;
    return Component::checkCommandCategory(message);
}

bool DebugMenuComponent::interpretCommand(const CommandMsg& message)
{
    // Rows bound to notHandled answer false, so such a command goes on to the children and counts
    // as unhandled if none of them takes it.
    if (kDispatcher.dispatch(*this, message))
        return true;
    return Component::interpretCommand(message);
}

bool DebugMenuComponent::stopDebugging(const CommandMsg& message)
{
    // A check-only message must leave the process running; it gets the same true, which tells the
    // sender that the command is available.
    if (!message.checkOnly())
        DebugExitProcess(0);
    return true;
}

bool DebugMenuComponent::saveSettings(const CommandMsg& message)
{
    // The save is signalled only on execution, so merely asking for the command's state does not
    // trigger it.
    if (!message.checkOnly())
        Settings::signalAutoSave();
    return true;
}

} // namespace Zyk
