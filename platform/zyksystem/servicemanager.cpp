/*
 * Starts the registered classes of the two service categories as components and stops them again
 * in reverse order. Starting creates each one through the plug-in manager, initializes it and, if
 * it also answers as a class factory, registers that factory so its classes can be created while
 * it runs. The list of running services and the running flag are shared by all calls and have no
 * lock here.
 */
#include "platform/zyksystem/servicemanager.h"

#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/pluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <string>

namespace Zyk
{

namespace
{

bool isServiceCategory(const String& category)
{
    return category == String(ServiceManager::kFrameworkServiceCategory) ||
           category == String(ServiceManager::kUserServiceCategory);
}

void reportSkipped(const ClassDesc& description, const char* reason, tresult result)
{
    MutableCString name(description.name, kEncodingUTF8);
    std::string line = "### Warning: service ";
    line += name.str() ? name.str() : "";
    line += " ";
    line += reason;
    line += " (" + std::to_string(result) + ")\n";
    DebugPrintCString(line.c_str());
}

} // namespace

ServiceManager& ServiceManager::instance()
{
    // Never deleted, so no destructor stops the services at exit: stopServices has to be called.
    static ServiceManager* manager = new ServiceManager;
    return *manager;
}

tresult ServiceManager::startServices(IUnknown* context)
{
    if (running)
        return kResultFalse;
    // Set before any service starts, so a nested call from a service's initialize returns
    // kResultFalse.
    running = true;
    IPlugInManager& plugIns = GetPlugInManager();
    // The list is read first: a service's start may load modules, which changes the indexes.
    std::vector<ClassDesc> wanted;
    for (int32 i = 0, count = plugIns.countClasses(); i < count; ++i)
    {
        ClassDesc description;
        if (plugIns.getClassDescription(description, i) && isServiceCategory(description.category))
            wanted.push_back(description);
    }
    for (const ClassDesc& description : wanted)
    {
        IComponent* service = nullptr;
        tresult result =
            plugIns.createInstance(description.classID, IComponent::iid, reinterpret_cast<void**>(&service));
        if (result != kResultOk || !service)
        {
            reportSkipped(description, "could not be created", result);
            continue;
        }
        result = service->initialize(context);
        if (result != kResultOk)
        {
            reportSkipped(description, "failed to start", result);
            // A service that failed to initialize is given back without terminate.
            plugIns.releaseInstance(service);
            continue;
        }
        Service started{service, {}};
        IClassFactory* classes = nullptr;
        if (service->queryInterface(IClassFactory::iid, reinterpret_cast<void**>(&classes)) == kResultOk &&
            classes)
        {
            // Takes over the reference queryInterface returned; the plug-in manager holds its own.
            started.classes = SharedPtr<IClassFactory>::adopt(classes);
            plugIns.registerFactory(classes);
        }
        services.push_back(std::move(started));
    }
    // Skipped services don't change the result; they are only reported.
    return kResultOk;
}

tresult ServiceManager::stopServices()
{
    if (!running)
        return kResultFalse;
    running = false;
    while (!services.empty())
    {
        // Taken off the list first, so getService no longer finds a service that is stopping.
        Service service = std::move(services.back());
        services.pop_back();
        // Nobody may make the service's classes once it stops.
        if (service.classes)
            PlugInManager::instance().unregisterFactory(service.classes.get());
        service.classes.reset();
        service.component->terminate();
        GetPlugInManager().releaseInstance(service.component);
    }
    return kResultOk;
}

IUnknown* ServiceManager::getService(int32 index)
{
    if (index < 0 || size_t(index) >= services.size())
        return nullptr;
    // Borrowed, with no reference added. Indexes count started services only: if the second of
    // three fails, index 1 is the third.
    return services[size_t(index)].component;
}

IServiceManager& GetServiceManager()
{
    return ServiceManager::instance();
}

} // namespace Zyk
