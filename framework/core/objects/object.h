// Object: the base of every framework class. It adds to Unknown its run-time class, identity
// and ordering, cloning, persistence hooks, a text form, a hash, the subject/observer
// operations (forwarded to the system library's signal handler) and script access.
//
// Objects of another module are reached only through their interfaces: the cast from an
// interface to an Object succeeds only with this module's own cast key.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/observer.h"

namespace Zyk
{

class MetaClass;
class Object;
class String;
class Storage;
struct ITypeInfo;

// Turns an interface of this module's object back into the Object. Queried without a
// reference; callers use it at once and never release it.
struct IObjectCast : IUnknown
{
    // The Object behind the interface when key is this module's cast key, else null.
    virtual Object* castToObject(const void* key) = 0;

    // {96314A11-726A-4D00-82A9-E710C7DFF928}
    ZYK_DECLARE_IID(0x96314A11, 0x726A, 0x4D00, 0x82, 0xA9, 0xE7, 0x10, 0xC7, 0xDF, 0xF9, 0x28)
};

// Receives property names from IObject::getPropertyNames.
struct IPropertyCollector
{
    virtual void addPropertyName(const char* name) = 0;

protected:
    ~IPropertyCollector() = default;
};

// Script and introspection access to an object.
struct IObject : IUnknown
{
    // The object's run-time class; not reference counted.
    virtual ITypeInfo* getTypeInfo() = 0;
    // False when the object has no such property.
    virtual bool getProperty(Variant& value, const CString& name) = 0;
    virtual bool setProperty(const CString& name, const Variant& value) = 0;
    // Passes the names of the property tables from the object's class up to the root.
    virtual bool getPropertyNames(IPropertyCollector& collector) = 0;
    // The message's identifier names the method and its arguments are the call's.
    virtual bool invokeMethod(Variant& result, IMessage& call) = 0;

    // {2E726012-522C-4108-9862-0CD571795249}
    ZYK_DECLARE_IID(0x2E726012, 0x522C, 0x4108, 0x98, 0x62, 0x0C, 0xD5, 0x71, 0x79, 0x52, 0x49)
};

class Object : public Unknown, public IObjectCast, public ISubject, public IObserver, public IObject
{
public:
    Object() = default;
    Object(const Object& other) : Unknown(other) {}
    // Forgets the object as subject and as observer, so no queued message reaches it.
    ~Object() override;

    static MetaClass kClass;

    // Answers IObjectCast (no reference), ISubject, IObserver, IObject and IUnknown (the
    // ISubject part). Derived classes check their own IDs first, then call their base.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    virtual MetaClass& getMetaClass() const;
    // Exactly this class.
    virtual bool isClass(const MetaClass& metaClass) const;
    // This class or an ancestor of it.
    virtual bool isKindOf(const MetaClass& metaClass) const;
    // A new object (count 1) owned by the caller; null when the class does not copy.
    virtual Object* clone() const;
    virtual void signalChanged();
    // Identity unless a value-like class overrides equals, compare, toString and getHashCode.
    virtual bool equals(const Object& other) const;
    virtual int32 compare(const Object& other) const;
    virtual bool load(const Storage& storage);
    virtual bool save(const Storage& storage) const;
    virtual bool toString(String& text, int32 flags) const;
    // A bucket index in 0..size-1; 0 when size is not positive.
    virtual int32 getHashCode(int32 size) const;

    // IObjectCast
    Object* castToObject(const void* key) override;

    // ISubject
    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(IMessage& message) override;
    void deferSignal(IMessage* message) override;

    // IObserver
    void notify(ISubject* subject, IMessage& message) override;

    // IObject
    ITypeInfo* getTypeInfo() override;
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool getPropertyNames(IPropertyCollector& collector) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // This module's cast key: the address of a static of which each module has its own copy.
    static const void* getCastKey();
    // The Object behind an interface of this module's object; null for objects of other
    // modules and for non-framework objects.
    static Object* castFrom(IUnknown* unknown);
};

// The object behind unknown when it belongs to this module and is of class T (or derived).
template <class T>
T* unknown_cast(IUnknown* unknown)
{
    Object* object = Object::castFrom(unknown);
    return (object && object->isKindOf(T::kClass)) ? static_cast<T*>(object) : nullptr;
}

} // namespace Zyk
