// The system library's IServiceManager. Internal; reached through GetServiceManager.
#pragma once

#include "platform/base/icomponent.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/iservicemanager.h"

#include <vector>

namespace Zyk
{

class ServiceManager final : public Uncounted<IServiceManager>
{
public:
    static ServiceManager& instance();

    static constexpr const char* kFrameworkServiceCategory = "FrameworkService";
    static constexpr const char* kUserServiceCategory = "UserService";

    tresult startServices(IUnknown* context) override;
    tresult stopServices() override;
    int32 countServices() override { return int32(services.size()); }
    IUnknown* getService(int32 index) override;

private:
    bool running = false;
    // One reference each, made by the plug-in manager and given back to it at the stop.
    std::vector<IComponent*> services;
};

} // namespace Zyk
