// Creation by class UID, as the plug-in manager does it, over this module's built-in classes:
// the run-time classes of the class registry that carry a class UID. What the parameter lists
// create by class, and what other modules' classes will join once plug-ins load.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

namespace ClassFactory
{

// A new object of the class queried for iid (one reference for the caller) in object; null and
// kClassNotRegistered for an unknown or abstract class, kNoInterface when it lacks iid.
tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object);

} // namespace ClassFactory

} // namespace Zyk
