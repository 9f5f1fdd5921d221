// A "Core" plug-in module for the plug-in manager's tests. Built twice: by default its bundle
// lists a class the program asks for, a class of another category and then ends its list
// before its count; with ZYK_CORE_MODULE_EMPTY the bundle lists no class.
#include "platform/base/coreclassinfo.h"

namespace
{

int createdObject = 0;

void* create(Zyk::uint32 interfaceCode)
{
    return interfaceCode == Zyk::FourCC("Dfmg") ? &createdObject : nullptr;
}

constexpr Core::Plugins::ClassInfo kFamily = {0,
                                              "HardwareDeviceFamilyManager",
                                              "Test Family",
                                              "{5C0B7E21-4A6D-4F3B-8E19-2D7C6A0F9B34}",
                                              "a test family",
                                              &create};
constexpr Core::Plugins::ClassInfo kOther = {
    0, "SomethingElse", "Other", "{5C0B7E21-4A6D-4F3B-8E19-2D7C6A0F9B35}", "", &create};
#ifdef ZYK_CORE_MODULE_EMPTY
constexpr const Core::Plugins::ClassInfo* kClasses[] = {nullptr};
constexpr Core::Plugins::ClassInfoBundle kBundle = {0, kClasses, "vendor=Test"};
#else
constexpr const Core::Plugins::ClassInfo* kClasses[] = {&kFamily, &kOther, nullptr};
constexpr Core::Plugins::ClassInfoBundle kBundle = {4, kClasses, "vendor=Test"};
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) const Core::Plugins::ClassInfoBundle*
CoreGetClassInfoBundle(Zyk::int32 version)
{
    return version == Zyk::kCoreClassInfoVersion ? &kBundle : nullptr;
}
