// The plug-in's class records: one class of category "HardwareDeviceFamilyManager" whose create
// function, asked for 'Dfmg', makes a new KorviaManager. The module's exported
// CoreGetClassInfoBundle answers getClassInfoBundle.
#pragma once

#include "platform/base/coreclassinfo.h"

namespace Vantorin::QX
{

// The constant bundle for version 100, null for any other.
const Core::Plugins::ClassInfoBundle* getClassInfoBundle(Zyk::int32 version);

// Creates a Family for 'Dfmg' as an IDeviceFamilyManager; null for any other code or when
// allocation fails. The caller destroys it with release.
template <class Family>
struct DeviceFamilyFactory
{
    static void* create(Zyk::uint32 interfaceCode);
};

} // namespace Vantorin::QX
