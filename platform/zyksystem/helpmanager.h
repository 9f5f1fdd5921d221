// The help manager in its two forms. Internal; reached through GetHelpManager. Main thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/scriptedservice.h"

#include <string>

namespace Zyk
{

class DesktopHelpManager final : public Uncounted<IHelpManager>
{
public:
    static constexpr const char* kContentsTopic = "Contents";

    static DesktopHelpManager& instance();
    bool showContextHelp() override;
    bool showHelpTopic(const char* topic) override;

    // The native path of a topic's page; empty when the name names no page.
    static std::string getTopicPath(const char* topic);
};

class HeadlessHelpManager final : public Uncounted<IHelpManager, IScriptedService>
{
public:
    static HeadlessHelpManager& instance();
    bool showContextHelp() override;
    bool showHelpTopic(const char* topic) override;

    // IScriptedService: answers are true when not 0.
    int32 countRequests() override { return record.count(); }
    tresult getRequest(int32 index, int32& kind, char* buffer, int32 size) override
    {
        return record.get(index, kind, buffer, size);
    }
    void queueAnswer(int32 answer) override { record.queue(answer); }
    void setDefaultAnswer(int32 answer) override { record.setDefault(answer); }
    void resetScript() override { record.reset(); }

private:
    ScriptedRecord record{1};
};

} // namespace Zyk
