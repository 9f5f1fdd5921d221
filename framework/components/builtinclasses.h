// Creation by class UID over this module's built-in classes: the run-time classes of the class
// registry that carry a class UID, which the parameter lists create by class. Classes that
// modules offer to each other go through their ClassFactory and the plug-in manager instead;
// this is the module-internal path, without a factory registration per class.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

namespace BuiltInClasses
{

// A new object of the class queried for iid (one reference for the caller) in object; null and
// kClassNotRegistered for an unknown or abstract class, kNoInterface when it lacks iid.
tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object);

} // namespace BuiltInClasses

} // namespace Zyk
