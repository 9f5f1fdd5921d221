/*
 * Keeps the run-time record of a class: it answers kind questions along the parent chain, creates
 * objects through a stored function and describes the class to callers of ITypeInfo.
 */
#include "framework/core/objects/metaclass.h"

#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"

namespace Zyk
{

MetaClass::MetaClass(MetaClass* parent, const char* className, CreateFunction create,
                     const char* persistentName, bool hidden)
    : parent(parent), create(create), className(className), persistentName(persistentName)
{
    // Registration happens before the static setters run, so the class ID and the script tables
    // are still unset here.
    if (!hidden)
        Kernel::instance().getClassRegistry().add(this);
}

Object* MetaClass::createObject() const
{
    return create ? create() : nullptr;
}

bool MetaClass::isKindOf(const MetaClass& other) const
{
    // Starts at this record, so a class is a kind of itself; records are matched by address, not
    // by name.
    for (const MetaClass* c = this; c; c = c->parent)
        if (c == &other)
            return true;
    return false;
}

void MetaClass::setClassID(const UID& uid)
{
    classID = uid;
}

void MetaClass::setMethodTable(const MethodDefinition* rows)
{
    methods = rows;
}

void MetaClass::setPropertyTable(const PropertyDefinition* rows)
{
    properties = rows;
}

void MetaClass::setNamespace(const char* name)
{
    scriptNamespace = name;
}

tresult MetaClass::queryInterface(const UIDBytes& iid, void** object)
{
    // The second identifier is answered with the same interface as the first.
    if (iid == ITypeInfo::iid2)
        return Uncounted::queryInterface(ITypeInfo::iid, object);
    return Uncounted::queryInterface(iid, object);
}

uint32 MetaClass::getClassFlags() const
{
    // Derived on each call, so tables set after construction count too.
    uint32 flags = storedFlags;
    if (!create)
        flags |= kAbstract;
    if (methods || properties)
        flags |= kScriptable;
    return flags;
}

const void* MetaClass::getModuleReference() const
{
    return Kernel::getModuleReference();
}

IObject* MetaClass::createInstance() const
{
    Object* object = createObject();
    return object ? static_cast<IObject*>(object) : nullptr;
}

} // namespace Zyk
