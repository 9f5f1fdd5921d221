// Attribute: one named value of an attribute list or an entry of an attribute queue. The list
// or queue owns it; it is used by one thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"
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

class Attribute : public Object, public IAttribute
{
    ZYK_DECLARE_CLASS(Attribute, Object)

    Attribute() = default;
    // The value starts empty.
    explicit Attribute(const CString& id);
    // Deep: objects the source holds are cloned, so the copy never shares them.
    Attribute(const Attribute& other);

    // flags: IAttributes::StoreFlags.
    void setValue(const Variant& value, int32 flags);
    // Hands the held reference of an object value to the caller's Variant and empties the
    // entry; other values are copied as getAttribute does.
    void takeValue(Variant& out);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override;
    // Writes "id" and "value"; loading reads "id" by its text form, so a numeric ID keeps its text.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // IAttribute; final, so that the archives' loops over a list's entries call them directly.
    const MutableCString& getID() const final { return id; }
    const Variant& getValue() const final { return value; }

private:
    MutableCString id;
    Variant value;
};

} // namespace Zyk
