// Command definitions a module declares statically, as static objects of its source files:
//     const CommandRegistration kNewPreset("Presets", "New", 0);
// registerCommands hands them to the GUI library's command table once, from the module
// component's constructor, with each title translated in the "Command" scope. The list is the
// module's own: every module that carries the framework has one. Main thread only.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

struct CommandRegistration
{
    // Both texts are static literals that outlive the module's run.
    CommandRegistration(const char* category, const char* name, int32 flags = 0);
};

// Registers every definition declared so far; a definition the table refuses is passed over.
void registerCommands();

} // namespace Zyk
