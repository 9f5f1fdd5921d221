/*
 * Hands the host a constant bundle with one class record, whose create function is the factory
 * instantiated here for KorviaManager.
 */
#include "hwaccess/korviadevice/family/classinfo.h"

#include "hwaccess/korviadevice/family/korviamanager.h"

#include <new>

namespace Vantorin::QX
{

template <class Family>
void* DeviceFamilyFactory<Family>::create(Zyk::uint32 interfaceCode)
{
    if (interfaceCode != kFamilyManagerCode)
        return nullptr;
    Family* family = new (std::nothrow) Family;
    // The cast must come before the conversion to void*: with several bases the interface can sit
    // at another address than the object, and void* carries no type to correct it.
    return family ? static_cast<IDeviceFamilyManager*>(family) : nullptr;
}

namespace
{

constexpr Core::Plugins::ClassInfo kFamilyClass = {
    0,
    "HardwareDeviceFamilyManager",
    "KV Mixer Device Manager",
    "{70028B41-B6A5-43BF-9B54-0E5A030EFA0C}",
    "",
    &DeviceFamilyFactory<KorviaManager>::create,
};
constexpr const Core::Plugins::ClassInfo* kClasses[] = {&kFamilyClass, nullptr};
constexpr Core::Plugins::ClassInfoBundle kBundle = {1, kClasses, "vendor=Vantorin"};

} // namespace

const Core::Plugins::ClassInfoBundle* getClassInfoBundle(Zyk::int32 version)
{
    return version == Zyk::kCoreClassInfoVersion ? &kBundle : nullptr;
}

} // namespace Vantorin::QX
