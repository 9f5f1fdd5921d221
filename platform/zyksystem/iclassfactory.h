// The class factory of a module: the one object through which the plug-in manager lists a
// module's classes, reads their attributes and creates their instances. Every module answers
// it from its exported entry ZykGetClassFactory; a platform layer hands its own to the plug-in
// manager directly.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// What the host reads of one class; passed by value and copied.
struct ClassDesc
{
    int32 flags = 0; // unused in this system, always 0
    UIDBytes classID;
    String category; // "FrameworkService", "ControlPanel", "DemoServer", "AudioDevice", "UserService"
    String name;
    String subCategory; // a second grouping, reported as the class's folder
    String description;
};

// A module's version record.
struct ModuleVersion
{
    String title;
    String version;
    String vendor;
    String rights;
    String url;
};

// Called on the host's main thread only.
struct IClassFactory : IUnknown
{
    // A new instance of the class queried for iid; object holds the only reference when it
    // succeeds. kClassNotRegistered for an unknown class (object untouched), kNoInterface when
    // the new object lacks iid (the object is destroyed again).
    virtual tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) = 0;
    virtual void getVersion(ModuleVersion& version) = 0;
    virtual int32 getNumClasses() = 0;
    // The description at index, in registration order; false outside 0..count-1.
    virtual bool getClassDescription(ClassDesc& description, int32 index) = 0;
    // Adds the class's attributes to list, a framework attribute list (the framework's
    // IAttributes, asked for by the factory: no platform layer names a framework type).
    // argument goes to the factory's attribute provider only. False when nothing was added.
    virtual bool getClassAttributes(IUnknown& list, const UIDBytes& classID, int32 argument) = 0;

    // {BEAC2A68-8C44-4CE3-B446-589BD9215CEE}
    ZYK_DECLARE_IID(0xBEAC2A68, 0x8C44, 0x4CE3, 0xB4, 0x46, 0x58, 0x9B, 0xD9, 0x21, 0x5C, 0xEE)
    // Answered too, for hosts that ask by the second identifier.
    // {C489642F-ED26-490F-B60A-67886458B0C1}
    static constexpr UIDBytes iid2{0xC489642F, 0xED26, 0x490F, 0xB6, 0x0A, 0x67,
                                   0x88,       0x64,   0x58,   0xB0, 0xC1};
};

// Every plug-in module exports this entry (extern "C"). Its first call starts the module's
// kernel; it answers the factory with one reference for the caller, or null when the module
// cannot run.
using GetClassFactoryFunction = IClassFactory* (*)();
constexpr const char* kClassFactoryEntryName = "ZykGetClassFactory";

} // namespace Zyk
