// AttributeEntry: one named value, held by value inside an attribute list, so that a list of
// thousands costs one array rather than an object per entry. Attribute: the same as a framework
// object, for an attribute queue's elements and for lists saved as a queue of entries. Each is
// used by one thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/blockcache.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

struct IAttribute : IUnknown
{
    virtual const MutableCString& getID() const = 0;
    virtual const Variant& getValue() const = 0;

    // {E525580F-477C-44A6-9653-3037ECDA3B70}
    ZYK_DECLARE_IID(0xE525580F, 0x477C, 0x44A6, 0x96, 0x53, 0x30, 0x37, 0xEC, 0xDA, 0x3B, 0x70)
};

class AttributeEntry
{
public:
    AttributeEntry() = default;
    // The value starts empty.
    explicit AttributeEntry(const CString& id) : id(id) {}
    // The value stored as setValue stores it.
    AttributeEntry(const CString& id, const Variant& value, int32 flags);
    // The same with an ID made for this entry, taken over; the ID is left empty.
    AttributeEntry(MutableCString&& id, const Variant& value, int32 flags);
    // ID and value taken over: a string or object the value holds keeps that reference, which
    // the entry now owns (the value is left empty); a borrowed one is shared.
    AttributeEntry(MutableCString&& id, Variant&& value);
    // Deep: objects the source holds are cloned, so the copy never shares them.
    AttributeEntry(const AttributeEntry& other);
    // Moves exchange names and values with their references: a new entry leaves the source
    // empty, an assigned one hands it its old name and value, which the source then releases.
    AttributeEntry(AttributeEntry&& other) noexcept { swap(other); }
    AttributeEntry& operator=(AttributeEntry&& other) noexcept
    {
        swap(other);
        return *this;
    }
    AttributeEntry& operator=(const AttributeEntry&) = delete;

    const MutableCString& getID() const { return id; }
    const Variant& getValue() const { return value; }
    // flags: IAttributes::StoreFlags.
    void setValue(const Variant& value, int32 flags);
    // Hands the held reference of an object value to the caller's Variant and empties the
    // entry; other values are copied as getAttribute does.
    void takeValue(Variant& out);
    // Exchanges values with the other entry, references and all; the names stay.
    void swapValues(AttributeEntry& other) noexcept;

private:
    friend class Attribute;
    MutableCString id;
    Variant value;

    void swap(AttributeEntry& other) noexcept;
    // setValue for an entry still empty.
    void storeNew(const Variant& value, int32 flags);
};

class Attribute : public Object, public IAttribute
{
    ZYK_DECLARE_CLASS(Attribute, Object)
    // One for every element of every queue a document's tree holds.
    ZYK_CACHED_BLOCKS

    Attribute() = default;
    // The value starts empty.
    explicit Attribute(const CString& id) : entry(id) {}
    // A copy of a list's entry; its objects are shared, not cloned.
    explicit Attribute(const AttributeEntry& source);
    // Deep: objects the source holds are cloned, so the copy never shares them.
    Attribute(const Attribute& other);

    // flags: IAttributes::StoreFlags.
    void setValue(const Variant& value, int32 flags) { entry.setValue(value, flags); }
    void takeValue(Variant& out) { entry.takeValue(out); }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override;
    // Writes "id" and "value"; loading reads "id" by its text form, so a numeric ID keeps its text.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // IAttribute; final, so that the archives' loops over a list's entries call them directly.
    const MutableCString& getID() const final { return entry.id; }
    const Variant& getValue() const final { return entry.value; }

private:
    AttributeEntry entry;
};

} // namespace Zyk
