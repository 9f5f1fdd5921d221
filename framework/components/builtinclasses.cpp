#include "framework/components/builtinclasses.h"

#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

tresult BuiltInClasses::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    *object = nullptr;
    const UID wanted(classID);
    if (wanted == UID())
        return kClassNotRegistered;
    for (MetaClass* metaClass : Kernel::instance().getClassRegistry().getClasses())
    {
        if (!(metaClass->getClassID() == wanted) || metaClass->isAbstract())
            continue;
        Object* created = metaClass->createObject();
        if (!created)
            return kClassNotRegistered;
        const tresult result = created->queryInterface(iid, object);
        created->release();
        return result;
    }
    return kClassNotRegistered;
}

} // namespace Zyk
