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

class HeadlessHelpManager final : public ScriptedService<Uncounted<IHelpManager, IScriptedService>, 1>
{
public:
    static HeadlessHelpManager& instance();
    bool showContextHelp() override;
    bool showHelpTopic(const char* topic) override;
};

} // namespace Zyk
