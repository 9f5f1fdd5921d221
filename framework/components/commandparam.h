// CommandParam: a button that issues a command of the application's command system, type 5.
// Pressing it (an update) executes the command and returns the value to off without telling
// the controller; the controller's paramChanged is never called for it. The command goes to
// the controller when that handles commands, else to the GUI library's command table. Main
// thread only.
#pragma once

#include "platform/base/iparamtypes.h"
#include "framework/components/parameter.h"

namespace Zyk
{

class CommandParam : public Parameter, public ICommandParameter
{
    ZYK_DECLARE_CLASS(CommandParam, Parameter)

    explicit CommandParam(const CString& name = CString(), const CString& category = CString(),
                          const CString& command = CString());
    CommandParam(const CommandParam& other);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new CommandParam(*this); }

    int32 getType() const override { return kCommand; }
    // Executes the command, then back to off.
    void performUpdate() override;

    // ICommandParameter
    const CString& getCategory() const override { return category; }
    const CString& getCommandName() const override { return command; }
    void setCommand(const CString& newCategory, const CString& newCommand) override;
    bool updateEnabled() override;

private:
    MutableCString category;
    MutableCString command;

    bool interpret(bool checkOnly);
};

} // namespace Zyk
