// NetworkActivityService: the monitor module's framework service. Started by the host's service
// manager, it makes sure the monitor exists and publishes it in the object table as
// "NetworkActivityMonitor", where the window class of the module's theme finds it as
// "object://NetworkActivityMonitor"; stopped, it takes it out again. The window itself opens by
// the command its window class names. Main thread only.
#pragma once

#include "framework/module/moduleservice.h"
#include "framework/module/pluginmetaclass.h"

namespace Vantorin::QX
{

class NetworkActivityService final : public Zyk::ModuleService
{
public:
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;

    // Answers IPluginInstance besides what ModuleService answers.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;

private:
    Zyk::PluginInstance instance{static_cast<Zyk::IComponent&>(*this)};
    bool published = false;
};

} // namespace Vantorin::QX
