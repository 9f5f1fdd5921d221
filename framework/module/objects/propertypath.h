// PropertyPath: names a property of an object, directly ("dataTarget"), through a chain of
// object-valued properties ("editor.selection.name"), or from an object of the object table
// ("object://qxapp/Launcher.title"). Resolved once at construction; getValue then reads the
// property. The target is borrowed: the path is used while the objects it walked live.
#pragma once

#include "platform/zyktext/cstring.h"

namespace Zyk
{

class Variant;
struct IObject;

class PropertyPath
{
public:
    PropertyPath(IObject* object, const CString& path);

    // The resolved target's property; false when the path did not resolve or the target has no
    // such property.
    bool getValue(Variant& value) const;

    IObject* getTarget() const { return target; }
    const CString& getPropertyName() const { return propertyName; }

private:
    IObject* target = nullptr;
    MutableCString propertyName;

    void resolveFrom(IObject* object, const char* path);
};

} // namespace Zyk
