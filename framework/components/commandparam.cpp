/*
 * Issues a stored category and command name when the parameter is updated. Both the enabled check
 * and the execution go through interpret, which builds one message and differs only in the check
 * flag, so the two reach the same receiver. After execution the value falls back to its minimum,
 * ready for the next press.
 */
#include "framework/components/commandparam.h"

#include "platform/base/icontroller.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(CommandParam, Parameter)
ZYK_DEFINE_CLASS_UID(CommandParam, 0xE046BDE8, 0xD9CD, 0x4A16, 0x94, 0x6A, 0xF0, 0xE5, 0x2E, 0xCD, 0xC6, 0xB3)

CommandParam::CommandParam(const CString& name, const CString& category, const CString& command)
    : Parameter(name), category(category.str()), command(command.str())
{
}

CommandParam::CommandParam(const CommandParam& other)
    : Parameter(other), ICommandParameter(), category(other.category.str()), command(other.command.str())
{
}

tresult CommandParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ICommandParameter, iid, object)
    return Parameter::queryInterface(iid, object);
}

void CommandParam::setCommand(const CString& newCategory, const CString& newCommand)
{
    category = MutableCString(newCategory.str());
    command = MutableCString(newCommand.str());
}

bool CommandParam::interpret(bool checkOnly)
{
    CommandMsg message;
    message.category = category;
    message.name = command;
    // The class inherits IUnknown along several paths, so the cast through IObject names the one
    // to use.
    message.invoker = static_cast<IObject*>(this);
    message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
    // A controller that handles commands has the final say: its false is returned as it is, and
    // the command table is not asked afterwards.
    if (UnknownPtr<ICommandHandler> handler{controller})
        return handler->interpretCommand(message);
    if (checkOnly)
        return GetCommandTable().interpretCommand(message, ICommandTable::kCheck);
    // The table's own answer is not passed on here; an execution through the table reports true.
    GetCommandTable().interpretCommand(message, ICommandTable::kExecute);
    return true;
}

bool CommandParam::updateEnabled()
{
    // This asks with the check flag, so the command does not run; the answer becomes the enabled
    // state.
    const bool handled = interpret(true);
    enable(handled);
    return handled;
}

void CommandParam::performUpdate()
{
    // The command runs while the value is still on. The reset follows with update false, so going
    // back to off does not issue the command a second time.
    interpret(false);
    Variant off;
    getMin(off);
    setValue(off, false);
}

} // namespace Zyk
