// The headless desktop (idesktop.h). Internal; reached through GetDesktop. Main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/idesktop.h"
#include "platform/zyksystem/scriptedservice.h"

namespace Zyk
{

class HeadlessDesktop final : public Uncounted<IDesktop, IScriptedService>
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static HeadlessDesktop& instance();

    // IDesktop
    bool offerCommand(const CommandMsg& message, ICommandHandler* handler) override;
    bool closeCheck() override;
    int32 runLoop() override;
    void exitLoop(int32 code) override;
    bool isQuitting(int32) override { return running && quitting; }

    // IScriptedService: answers to the close check are true when not 0.
    int32 countRequests() override { return record.count(); }
    tresult getRequest(int32 index, int32& kind, char* buffer, int32 size) override
    {
        return record.get(index, kind, buffer, size);
    }
    void queueAnswer(int32 answer) override { record.queue(answer); }
    void setDefaultAnswer(int32 answer) override { record.setDefault(answer); }
    void resetScript() override { record.reset(); }

private:
    HeadlessDesktop() = default;

    ScriptedRecord record{1};
    bool running = false;
    bool quitting = false;
    int32 exitCode = 0;
};

} // namespace Zyk
