// The command table: the registered command handlers, newest first. Main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/icommandtable.h"

#include <vector>

namespace Zyk
{

class CommandTable final : public ICommandTable
{
public:
    static CommandTable& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

    tresult addHandler(ICommandHandler* handler) override;
    tresult removeHandler(ICommandHandler* handler) override;
    bool interpretCommand(const CommandMsg& message, int32 mode) override;

private:
    std::vector<SharedPtr<ICommandHandler>> handlers; // oldest first
};

} // namespace Zyk
