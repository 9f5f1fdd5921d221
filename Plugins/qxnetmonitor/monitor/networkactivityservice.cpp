/*
 * Keeps the monitor reachable by name while the service runs: initialize puts the module's one
 * instance into the object table, and terminate disables it and takes it out again before the base
 * class shuts down.
 */
#include "Plugins/qxnetmonitor/monitor/networkactivityservice.h"

#include "Plugins/qxnetmonitor/monitor/networkactivitymonitor.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

namespace Vantorin::QX
{

using namespace Zyk;

tresult NetworkActivityService::initialize(IUnknown* context)
{
    NetworkActivityMonitor& monitor = NetworkActivityMonitor::instance();
    // A refused registration leaves published false and initialize goes on, so a later call tries
    // again and terminate skips the monitor.
    if (!published)
        published = GetObjectTable().registerObject(static_cast<IObject*>(&monitor), UIDBytes(),
                                                    NetworkActivityMonitor::kComponentName, 0) == kResultOk;
    return ModuleService::initialize(context);
}

tresult NetworkActivityService::terminate()
{
    if (published)
    {
        NetworkActivityMonitor& monitor = NetworkActivityMonitor::instance();
        monitor.setEnabled(false);
        GetObjectTable().unregisterObject(static_cast<IObject*>(&monitor));
        published = false;
    }
    return ModuleService::terminate();
}

tresult NetworkActivityService::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IPluginInstance::iid)
    {
        // instance is a member, so the caller's reference is one on the service.
        retain();
        *object = static_cast<IPluginInstance*>(&instance);
        return kResultOk;
    }
    return ModuleService::queryInterface(iid, object);
}

} // namespace Vantorin::QX
