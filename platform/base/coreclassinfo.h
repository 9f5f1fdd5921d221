// The records through which a "Core" plug-in module offers its classes: the module exports the C
// function CoreGetClassInfoBundle, which answers for version kCoreClassInfoVersion a constant
// bundle of class records, each with a create function that takes a four-character interface
// code. The plug-in manager lists those classes and hands out, for each created instance, an
// object of IClassInfoHolder through which the host reaches the class record.
//
// The records are constant data of the module, valid while it is loaded.
#pragma once

#include "platform/base/unknown.h"

namespace Core::Plugins
{

using CreateFunction = void* (*)(Zyk::uint32 interfaceCode);

struct ClassInfo
{
    Zyk::uint32 flags;
    const char* category;
    const char* name;
    const char* classUID; // braced UID text
    const char* description;
    CreateFunction create;
};

struct ClassInfoBundle
{
    Zyk::int32 count;
    const ClassInfo* const* classes; // ended by a null pointer
    const char* attributes;          // "key=value"
};

} // namespace Core::Plugins

namespace Zyk
{

// The version a host asks for; a module answers null for any other.
constexpr int32 kCoreClassInfoVersion = 100;
using GetClassInfoBundleFunction = const Core::Plugins::ClassInfoBundle* (*)(int32 version);
constexpr const char* kClassInfoBundleEntryName = "CoreGetClassInfoBundle";

// An instance of a "Core" plug-in class as the plug-in manager creates it: it only holds the
// class's record, whose create function makes the plug-in's objects.
struct IClassInfoHolder : IUnknown
{
    virtual const Core::Plugins::ClassInfo* getClassInfo() = 0;

    // {43436371-235B-43B4-8961-6FBFEB3A24D4}
    ZYK_DECLARE_IID(0x43436371, 0x235B, 0x43B4, 0x89, 0x61, 0x6F, 0xBF, 0xEB, 0x3A, 0x24, 0xD4)
};

} // namespace Zyk
