// PresetSystem: the start-up of the preset system in the module that carries it. Kernel
// initializers install the built-in preset file handlers (the package handler as the default,
// the read-location list and the collection handler) and publish the module's preset manager
// and preset file registry in the object table; all of that only in the main module, so a
// plug-in's registry holds only the handlers its own code adds. Every initializer reports success, so the
// kernel's start never stops here. Main thread.
#pragma once

#include "platform/base/uidbytes.h"

namespace Zyk
{

class PresetSystem
{
public:
    static constexpr const char* kRegistryObjectName = "PresetFileRegistry";

    // Whether the code runs in the program's main module.
    static bool isMainModule();
};

} // namespace Zyk
