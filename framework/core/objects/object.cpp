/*
 * Supplies the defaults that derived classes override: identity for comparison, the address for
 * hashing, and script hooks that answer false. Subject calls go on to the signal handler, which
 * the destructor tells to drop the object. castFrom gets from an interface back to the Object by
 * asking queryInterface for IObjectCast and then castToObject, which compares module keys. Class
 * questions go through the virtual getMetaClass, so they are answered for the run-time class.
 */
#include "framework/core/objects/object.h"

#include "framework/core/messaging/message.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// Each module links its own copy of this file, so each has its own key.
const char objectCastKey = 0;

} // namespace

MetaClass Object::kClass(nullptr, "Object", &MetaClass::newObject<Object>, nullptr, false);

Object::~Object()
{
    ISignalHandler& handler = GetSignalHandler();
    handler.cancelSignals(static_cast<ISubject*>(this));
    handler.cancelMessages(static_cast<IObserver*>(this));
}

tresult Object::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IObjectCast::iid)
    {
        *object = static_cast<IObjectCast*>(this);
        return kResultOk;
    }
    ZYK_QUERY_INTERFACE(ISubject, iid, object)
    ZYK_QUERY_INTERFACE(IObserver, iid, object)
    ZYK_QUERY_INTERFACE(IObject, iid, object)
    if (iid == IUnknown::iid)
    {
        // IUnknown is a base along several paths, so the plain cast would be ambiguous. Going
        // through ISubject each time gives one pointer per object, which lets callers compare
        // IUnknown pointers for identity.
        retain();
        *object = static_cast<IUnknown*>(static_cast<ISubject*>(this));
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

MetaClass& Object::getMetaClass() const
{
    return kClass;
}

bool Object::isClass(const MetaClass& metaClass) const
{
    return getMetaClass().isClass(metaClass);
}

bool Object::isKindOf(const MetaClass& metaClass) const
{
    return getMetaClass().isKindOf(metaClass);
}

Object* Object::clone() const
{
    // The result is a plain Object whatever the run-time class, so a derived class that can be
    // copied has to override this.
    return new Object;
}

void Object::signalChanged()
{
    GetSignalHandler().signalChange(static_cast<ISubject*>(this), new Message("changed"));
}

bool Object::equals(const Object& other) const
{
    return this == &other;
}

int32 Object::compare(const Object& other) const
{
    if (this == &other)
        return 0;
    // Orders by address: an object at 0x2000 compared with one at 0x1000 gives 1, the reverse
    // gives -1. The order holds while both objects live, but differs from run to run, so it must
    // not be stored.
    return reinterpret_cast<uintptr_t>(&other) < reinterpret_cast<uintptr_t>(this) ? 1 : -1;
}

bool Object::load(const Storage&)
{
    return true;
}

bool Object::save(const Storage&) const
{
    return true;
}

bool Object::toString(String&, int32) const
{
    return false;
}

int32 Object::getHashCode(int32 size) const
{
    if (size <= 0)
        return 0;
    auto address = reinterpret_cast<uintptr_t>(this);
    // The shift drops the low six bits, so addresses within one 64-byte block share an index; the
    // mask keeps 25 bits. Address 0x12345 shifts to 1165, which for size 100 gives 65.
    return int32(((address >> 6) & 0x1FFFFFF) % uintptr_t(size));
}

Object* Object::castToObject(const void* key)
{
    // Keys are compared by address, not by the value they point to, since the key in each module
    // holds the same 0.
    return key == getCastKey() ? this : nullptr;
}

void Object::addObserver(IObserver* observer)
{
    GetSignalHandler().addObserver(this, observer);
}

void Object::removeObserver(IObserver* observer)
{
    GetSignalHandler().removeObserver(this, observer);
}

void Object::signal(IMessage& message)
{
    GetSignalHandler().performSignal(this, message);
}

void Object::deferSignal(IMessage* message)
{
    // Delivered after the caller returns, so the message must not borrow what the caller built
    // it on. Messages of other kinds keep their arguments as their own classes decide.
    if (Message* own = unknown_cast<Message>(message))
        own->holdArguments();
    GetSignalHandler().queueSignal(this, message);
}

void Object::notify(ISubject*, IMessage&) {}

ITypeInfo* Object::getTypeInfo()
{
    return &getMetaClass();
}

bool Object::getProperty(Variant&, const CString&)
{
    return false;
}

bool Object::setProperty(const CString&, const Variant&)
{
    return false;
}

bool Object::getPropertyNames(IPropertyCollector& collector)
{
    bool any = false;
    // Walks from the run-time class up to the root, so a name that appears in the tables of both a
    // class and its ancestor is reported twice. The answer is true once a single row was passed
    // on.
    for (const MetaClass* c = &getMetaClass(); c; c = c->getParent())
        for (const PropertyDefinition* row = c->getProperties(); row && row->name; ++row)
        {
            collector.addPropertyName(row->name);
            any = true;
        }
    return any;
}

bool Object::invokeMethod(Variant&, IMessage&)
{
    return false;
}

const void* Object::getCastKey()
{
    return &objectCastKey;
}

Object* Object::castFrom(IUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    void* cast = nullptr;
    if (unknown->queryInterface(IObjectCast::iid, &cast) != kResultOk || !cast)
        return nullptr;
    // IObjectCast carries no reference: nothing to release.
    return static_cast<IObjectCast*>(cast)->castToObject(getCastKey());
}

} // namespace Zyk
