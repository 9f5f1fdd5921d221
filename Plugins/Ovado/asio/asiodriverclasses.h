// The audio-device classes of the installed drivers: one class of category "AudioDevice" and
// sub-category "ASIO" per usable driver, named by the driver's description with the vendor
// interface's prefix and suffix cut off. The service registers them into its class registry
// when the host initialises it. Main thread only.
#pragma once

#include "framework/module/classfactory.h"

namespace Zyk
{

class AsioDriverManager;

// The class name of a driver description; false for the generic drivers that get no class.
bool getDriverClassName(String& name, const String& description);

// Registers one class per usable driver of manager, in the manager's order, made by create.
void registerDriverClasses(ClassFactory& registry, const AsioDriverManager& manager,
                           ClassFactory::CreateFunction create);

} // namespace Zyk
