/*
 * Creates an object from a class UID by walking the class registry until a concrete class with
 * that UID turns up.
 */
#include "framework/components/builtinclasses.h"

#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

tresult BuiltInClasses::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    *object = nullptr;
    const UID wanted(classID);
    // A default-constructed UID is refused up front, so it cannot match a registered class that
    // carries no UID of its own.
    if (wanted == UID())
        return kClassNotRegistered;
    for (MetaClass* metaClass : Kernel::instance().getClassRegistry().getClasses())
    {
        if (!(metaClass->getClassID() == wanted) || metaClass->isAbstract())
            continue;
        // The creation reference is released on return. The object then lives on through the
        // reference queryInterface gave the caller, or is destroyed here when the interface is
        // lacking.
        auto created = SharedPtr<Object>::adopt(metaClass->createObject());
        if (!created)
            return kClassNotRegistered;
        return created->queryInterface(iid, object);
    }
    return kClassNotRegistered;
}

} // namespace Zyk
