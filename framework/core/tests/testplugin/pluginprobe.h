// The interface through which the module tests look into the test plug-in.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk::PluginTest
{

struct IPluginProbe : IUnknown
{
    // Whether the plug-in's own class registry knows the name.
    virtual bool hasClass(const char* name) const = 0;
    // The plug-in's object-cast key, to compare with the host's.
    virtual const void* getCastKey() const = 0;

    // {25013606-9DCE-479E-888F-A25EF6BA6A2B}
    ZYK_DECLARE_IID(0x25013606, 0x9DCE, 0x479E, 0x88, 0x8F, 0xA2, 0x5E, 0xF6, 0xBA, 0x6A, 0x2B)
};

// The plug-in's one export: a new probe object (count 1). The first call starts the
// plug-in's kernel; the framework stops it when the plug-in is unloaded.
using PluginEntry = IUnknown* (*)();
constexpr const char* kPluginEntryName = "ZykTestPluginEntry";

} // namespace Zyk::PluginTest
