#include "platform/zykgui/commandtable.h"

#include <algorithm>

namespace Zyk
{

CommandTable& CommandTable::instance()
{
    static CommandTable table;
    return table;
}

tresult CommandTable::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == ICommandTable::iid || iid == IUnknown::iid)
    {
        *object = static_cast<ICommandTable*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult CommandTable::addHandler(ICommandHandler* handler)
{
    if (!handler)
        return kResultFailed;
    for (const auto& held : handlers)
        if (held.get() == handler)
            return kResultOk;
    handlers.emplace_back(handler);
    return kResultOk;
}

tresult CommandTable::removeHandler(ICommandHandler* handler)
{
    auto found =
        std::find_if(handlers.begin(), handlers.end(),
                     [handler](const SharedPtr<ICommandHandler>& held) { return held.get() == handler; });
    if (found == handlers.end())
        return kResultFalse;
    handlers.erase(found);
    return kResultOk;
}

bool CommandTable::interpretCommand(const CommandMsg& message, int32)
{
    // A handler may remove handlers while it runs: ask a snapshot that keeps each one alive.
    const std::vector<SharedPtr<ICommandHandler>> snapshot = handlers;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if ((*it)->checkCommandCategory(message) && (*it)->interpretCommand(message))
            return true;
    return false;
}

} // namespace Zyk
