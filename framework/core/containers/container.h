// Container: the common base of the framework's object containers (ObjectList, ObjectStack,
// ObjectArray). It gives them one operation table, the owns-objects flag, copying between
// containers, persistence as attributes and script access ("count", "at", "findEqual",
// "newIterator").
//
// A container borrows its elements unless setOwnsObjects(true) was called: an owning
// container took over the reference of every element added to it and releases each one when
// it removes it in removeAll or is destroyed. remove never releases: the caller gets the
// element's reference back. Elements returned by at, findEqual and iterators are borrowed.
// Null is never an element. Main thread only, like every framework object.
#pragma once

#include "framework/core/containers/iunknowniterator.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class Iterator;

// The containers as other modules and scripts see them.
struct IContainer : IUnknown
{
    // A new iterator (count 1) over the elements in order.
    virtual IUnknownIterator* createIterator() const = 0;

    // {703469C0-5C71-4488-9C9F-93DB435E72E8}
    ZYK_DECLARE_IID(0x703469C0, 0x5C71, 0x4488, 0x9C, 0x9F, 0x93, 0xDB, 0x43, 0x5E, 0x72, 0xE8)
};

class Container : public Object, public IContainer
{
    ZYK_DECLARE_CLASS(Container, Object)

    enum Flags : int32
    {
        kOwnsObjects = 1 << 0,
    };

    // What addAll puts into this container for each element of the other.
    enum AddMode : int32
    {
        kAddPointer = 0, // the pointer only: right for a borrowing container
        kAddShared = 1,  // the pointer with one reference of its own
        kAddClone = 2,   // a clone; elements that do not clone are skipped
    };

    Container() = default;
    // A copy starts empty and borrowing; the concrete copy constructors fill it.
    Container(const Container& other) : Object(other) {}

    // A new iterator (count 1) standing on the first element.
    virtual Iterator* newIterator() const = 0;
    virtual bool isEmpty() const = 0;
    virtual int32 count() const = 0;
    // Null outside 0..count-1.
    virtual Object* at(int32 index) const = 0;
    // The position of the element by identity, -1 when absent.
    virtual int32 index(const Object* object) const = 0;
    // The position of the first element whose equals(object) is true, -1 when none.
    virtual int32 indexOfEqual(const Object& object) const = 0;
    // Appends; an owning container takes over the caller's reference. False for null.
    virtual bool add(Object* object) = 0;
    // Takes out the first occurrence without releasing it; false when absent.
    virtual bool remove(Object* object) = 0;
    // Empties the container, releasing the elements when it owns them.
    virtual void removeAll() = 0;
    // The first element whose equals(object) is true, or null.
    virtual Object* findEqual(const Object& object) const = 0;
    // Inserts before the first element that compares greater than object, so equal elements
    // keep their insertion order. False for null.
    virtual bool addSorted(Object* object) = 0;

    void setOwnsObjects(bool state);
    bool ownsObjects() const { return (flags & kOwnsObjects) != 0; }
    // Adds every element of other, in its order, as mode says.
    void addAll(const Container& other, int32 mode = kAddPointer);
    // Adds clones of the other's elements and owns them (also when the other borrows its own).
    void copyFrom(const Container& other);

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IContainer
    IUnknownIterator* createIterator() const override;

protected:
    // An element leaves the container for good: released when the container owns it.
    void dispose(Object* object) const;

private:
    int32 flags = 0;

    Object* findByText(const Variant& key) const;
};

} // namespace Zyk
