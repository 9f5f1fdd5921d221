// The system library's IServiceManager. Internal; reached through GetServiceManager.
#pragma once

#include "platform/base/icomponent.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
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
    struct Service
    {
        // One reference, made by the plug-in manager and given back to it at the stop.
        IComponent* component;
        // The classes the service offers once started, registered with the plug-in manager
        // while it runs; null when it offers none.
        SharedPtr<IClassFactory> classes;
    };

    bool running = false;
    std::vector<Service> services;
};

} // namespace Zyk
