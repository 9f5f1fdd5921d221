// Registers the console channel classes and the processing-block classes with the component
// model's class registry, so that the mixer models' templates build them by their "classname".
// Runs once, as a start-up hook of the module's kernel (a class registered twice is made by
// its first registration).
#pragma once

namespace Vantorin::Quillon
{

bool registerChannelClasses();

} // namespace Vantorin::Quillon
