// AsioDriverService: the service class "ASIO Driver Support" of the audio-device module. When the
// host initialises it, it fills a class registry of its own with one "AudioDevice" class per
// usable driver (asiodriverclasses.h) and answers every interface it does not know itself with
// that registry, so that the host finds the driver classes through the service object. At most
// one service lives at a time. Made and called on the host's main thread.
#pragma once

#include "framework/components/component.h"
#include "framework/core/objects/unknown.h"
#include "framework/module/classfactory.h"
#include "framework/module/pluginmetaclass.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class AsioDriverService : public Unknown, public IComponent
{
public:
    // {75E66289-FD67-40FE-A64A-FD8269E32DFB}
    static constexpr UIDBytes kClassID{0x75E66289, 0xFD67, 0x40FE, 0xA6, 0x4A, 0xFD,
                                       0x82,       0x69,   0xE3,   0x2D, 0xFB};
    static constexpr const char* kClassName = "ASIO Driver Support";
    static constexpr const char* kCategory = "UserService";
    static constexpr const char* kDescription = "Support for ASIO-compatible low latency Audio Devices";

    // The class factory's create function: the new service's IComponent, or null while another
    // service lives.
    static IUnknown* create(const UIDBytes& classID, void* userData);
    // The create function of every driver class: the audio device of the driver with classID,
    // or null when the driver has left the list.
    static IUnknown* createDriverDevice(const UIDBytes& classID, void* userData);

    // Registers the driver classes (again on every call; the registry refuses repeated IDs) and
    // keeps the context.
    tresult initialize(IUnknown* context) override;
    // Destroys the driver manager, then lets go of the registry and the context.
    tresult terminate() override;
    bool canTerminate() const override { return true; }

    // IComponent and IPluginInstance are the service's; everything else is the registry's
    // (nothing before the first initialize).
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

private:
    AsioDriverService();
    ~AsioDriverService() override;

    // The registry's owner hook: adds no attributes to any class.
    struct AttributeHook : IClassAttributeProvider
    {
        bool getClassAttributes(IAttributes&, const UIDBytes&, int32) override { return false; }
    };

    PluginInstance pluginInstance{static_cast<Unknown&>(*this)};
    AttributeHook attributeHook;
    SharedPtr<ClassFactory> classRegistry;
    SharedPtr<IUnknown> context;
};

} // namespace Zyk
