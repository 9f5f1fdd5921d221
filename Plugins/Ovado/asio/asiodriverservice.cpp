/*
 * Creates the single service object, lets it fill a class registry with the driver classes and the
 * mixer class, and makes driver devices on request. A module-wide pointer, set in the constructor
 * and cleared in the destructor, is what makes create refuse a second service. initialize builds
 * the registry before filling it, queryInterface falls back on that registry, and terminate drops
 * it after destroying the driver manager.
 */
#include "Plugins/Ovado/asio/asiodriverservice.h"

#include "Plugins/Ovado/asio/asioaudiodevice.h"
#include "Plugins/Ovado/asio/asiodriverclasses.h"
#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "Plugins/Ovado/asio/asiomixerdevice.h"
#include "platform/zyktext/istring.h"

#include <new>

namespace Zyk
{

namespace
{

AsioDriverService* theService = nullptr;

String asciiText(const char* text)
{
    String result;
    result.appendCString(kEncodingASCII, text);
    return result;
}

} // namespace

AsioDriverService::AsioDriverService()
{
    theService = this;
}

AsioDriverService::~AsioDriverService()
{
    AsioDriverManager::destroyInstance();
    // The hook is a member of this object, while others may still hold references to the registry,
    // so the registry must lose its pointer to the hook first.
    if (classRegistry)
        classRegistry->setAttributeProvider(nullptr);
    if (theService == this)
        theService = nullptr;
}

IUnknown* AsioDriverService::create(const UIDBytes&, void*)
{
    if (theService)
        return nullptr;
    AsioDriverService* service = new (std::nothrow) AsioDriverService;
    return service ? static_cast<IComponent*>(service) : nullptr;
}

IUnknown* AsioDriverService::createDriverDevice(const UIDBytes& classID, void*)
{
    // The driver is opened by the device when it is initialised, not here.
    if (!AsioDriverManager::instance().findDriver(classID))
        return nullptr;
    AsioAudioDevice* device = new (std::nothrow) AsioAudioDevice(classID);
    return device ? static_cast<Devices::IAudioDevice*>(device) : nullptr;
}

tresult AsioDriverService::initialize(IUnknown* newContext)
{
    if (!classRegistry)
    {
        classRegistry = SharedPtr<ClassFactory>::adopt(ClassFactory::createRegistry());
        if (!classRegistry)
            return kResultFailed;
        classRegistry->setAttributeProvider(&attributeHook);
    }
    registerDriverClasses(*classRegistry, AsioDriverManager::instance(), createDriverDevice);
    classRegistry->registerClass({0, AsioMixerDevice::kClassID, asciiText(AsioMixerDevice::kCategory),
                                  asciiText(AsioMixerDevice::kClassName), String(), String()},
                                 AsioMixerDevice::create, nullptr, nullptr);
    // Reached only once the registry exists, so a failed first initialize keeps no context.
    context = SharedPtr<IUnknown>(newContext);
    return kResultOk;
}

tresult AsioDriverService::terminate()
{
    AsioDriverManager::destroyInstance();
    if (classRegistry)
        classRegistry->setAttributeProvider(nullptr);
    classRegistry.reset();
    context.reset();
    return kResultOk;
}

tresult AsioDriverService::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IComponent, iid, object)
    ZYK_QUERY_PART(IPluginInstance, &pluginInstance, iid, object)
    if (!classRegistry)
    {
        *object = nullptr;
        // Also the answer after terminate, which resets the registry.
        return kNoInterface;
    }
    return classRegistry->queryInterface(iid, object);
}

} // namespace Zyk
