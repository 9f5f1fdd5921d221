// The work of a plug-in module's exported ZykGetClassFactory, the same in every module: the
// first call starts the module (its kernel, then its module component with the module's
// identity, then its theme where it has one; a theme that cannot be read leaves the module
// without one) and a module whose kernel could not start answers null from then on; the class factory
// is filled once, while it is empty, by the module's own registration. Main thread only.
//     extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
//     {
//         return getModuleClassFactory({"qxnetmonitor", "Vantorin", "QXNET Activity Monitor"},
//         registerClasses);
//     }
#pragma once

#include "platform/zyksystem/iclassfactory.h"

namespace Zyk
{

class ClassFactory;

struct ModuleIdentity
{
    const char* id; // the module identifier, which also names its theme
    const char* vendor;
    const char* title;
    bool hasTheme = true; // a module without a theme starts without loading one
};

// Fills the factory with the module's classes in their fixed order.
using RegisterClassesFunction = void (*)(ClassFactory& factory);

// The module's factory with a reference for the caller, or null when the module cannot start.
IClassFactory* getModuleClassFactory(const ModuleIdentity& identity, RegisterClassesFunction registerClasses);

} // namespace Zyk
