#include "platform/zykgui/commandtable.h"

#include "platform/base/sharedptr.h"
#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

CommandTable& CommandTable::instance()
{
    static CommandTable* table = new CommandTable;
    return *table;
}

tresult CommandTable::addHandler(ICommandHandler* handler)
{
    // Handlers are the GUI's objects: registered, removed and asked on the main thread only.
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!handler)
        return kResultFailed;
    if (handlers.addFirst(handler))
        handler->retain();
    return kResultOk;
}

tresult CommandTable::removeHandler(ICommandHandler* handler)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!handlers.remove(handler))
        return kResultFalse;
    handler->release();
    return kResultOk;
}

bool CommandTable::interpretCommand(const CommandMsg& message, int32)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // A handler may remove handlers, itself included, while it runs: the one being asked is
    // kept alive for its call.
    return handlers.forEachUntil(
        [&message](ICommandHandler* handler)
        {
            SharedPtr<ICommandHandler> asked(handler);
            return asked->checkCommandCategory(message) && asked->interpretCommand(message);
        });
}

tresult CommandTable::registerCommand(const char* category, const char* name, const uchar16* title,
                                      int32 flags)
{
    if (!category || !name || !*name)
        return kResultFailed;
    for (const Definition& definition : definitions)
        if (definition.category == category && definition.name == name)
            return kResultFalse;
    definitions.push_back({category, name, title ? std::u16string(title) : std::u16string(), flags});
    return kResultOk;
}

} // namespace Zyk
