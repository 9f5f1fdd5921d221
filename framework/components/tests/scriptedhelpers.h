// The tests' view of a headless service: its recorded requests as (kind, text) pairs, and a
// holder that starts each test with an empty record and leaves none behind.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iscriptedservice.h"

#include <string>
#include <utility>
#include <vector>

namespace Zyk::TestHelpers
{

using Request = std::pair<int32, std::string>;

class Script
{
public:
    explicit Script(IUnknown& service)
    {
        IScriptedService* found = nullptr;
        if (service.queryInterface(IScriptedService::iid, reinterpret_cast<void**>(&found)) == kResultOk)
            script = SharedPtr<IScriptedService>::adopt(found);
        if (script)
            script->resetScript();
    }
    ~Script()
    {
        if (script)
            script->resetScript();
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    bool isHeadless() const { return script.get() != nullptr; }
    IScriptedService* operator->() const { return script.get(); }

    std::vector<Request> requests() const
    {
        std::vector<Request> list;
        for (int32 i = 0; script && i < script->countRequests(); ++i)
        {
            char buffer[1024] = {};
            int32 kind = -1;
            script->getRequest(i, kind, buffer, sizeof(buffer));
            list.emplace_back(kind, buffer);
        }
        return list;
    }

private:
    SharedPtr<IScriptedService> script;
};

} // namespace Zyk::TestHelpers
