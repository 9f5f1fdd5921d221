#include "framework/core/archives/attribute.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/objects/metaclass.h"

#include <utility>

namespace Zyk
{

ZYK_DEFINE_CLASS(Attribute, Object)

namespace
{

// Makes `stored`, empty on entry, a copy that owns exactly one reference on its string or
// object, or none for other values. Filled in place rather than returned: a returned Variant
// that holds a reference is copied out where the compiler cannot elide the copy (this function
// has more than one value to return), and the copy took one more reference and its source's
// destructor dropped it again, two atomic steps for every object a reader attaches.
void storeFormOf(Variant& stored, const Variant& source, int32 flags)
{
    if (source.getType() != VariantData::kObject)
    {
        stored = source;
        if (stored.getType() == VariantData::kString)
            stored.share();
        return;
    }
    if (flags & IAttributes::kTake)
    {
        // The caller's reference is adopted as it stands: no retain.
        stored.type = uint16((source.type & VariantData::kCopyMask) | VariantData::kShared);
        stored.object = source.object;
        return;
    }
    if (flags & IAttributes::kClone)
    {
        if (Object* original = Object::castFrom(source.object))
        {
            // A class that does not copy gives a held null.
            auto copy = SharedPtr<Object>::adopt(original->clone());
            stored.setObjectShared(copy ? static_cast<IObject*>(copy.get()) : nullptr);
            return;
        }
        flags |= IAttributes::kShare;
    }
    stored = source;
    if (flags & IAttributes::kShare)
        stored.share();
}

} // namespace

AttributeEntry::AttributeEntry(const CString& id, const Variant& source, int32 flags) : id(id)
{
    storeNew(source, flags);
}

AttributeEntry::AttributeEntry(MutableCString&& source, const Variant& value, int32 flags)
{
    id.swap(source);
    storeNew(value, flags);
}

AttributeEntry::AttributeEntry(MutableCString&& source, Variant&& taken)
{
    id.swap(source);
    if (taken.isShared())
        std::swap(static_cast<VariantData&>(value), static_cast<VariantData&>(taken));
    else
        storeNew(taken, IAttributes::kShare);
}

void AttributeEntry::storeNew(const Variant& source, int32 flags)
{
    // Loaded lists are made of numbers, which hold no reference and are copied as they stand,
    // and of strings, which the entry always holds: one reference of its own, taken directly.
    const uint16 kind = source.getType();
    if (kind == VariantData::kInt || kind == VariantData::kFloat || kind == VariantData::kString)
    {
        static_cast<VariantData&>(value) = source;
        value.type &= VariantData::kCopyMask;
        if (kind == VariantData::kString)
        {
            value.type |= VariantData::kShared;
            if (value.string)
                value.string->retain();
        }
    }
    else
        setValue(source, flags);
}

AttributeEntry::AttributeEntry(const AttributeEntry& other) : id(other.id)
{
    setValue(other.value, other.value.isShared() ? IAttributes::kClone : 0);
}

void AttributeEntry::swap(AttributeEntry& other) noexcept
{
    id.swap(other.id);
    swapValues(other);
}

void AttributeEntry::swapValues(AttributeEntry& other) noexcept
{
    std::swap(static_cast<VariantData&>(value), static_cast<VariantData&>(other.value));
}

void AttributeEntry::setValue(const Variant& source, int32 flags)
{
    // Built aside first, so a source that lives in this entry survives the assignment; the
    // old value leaves with `stored`, and the new one moves in without another reference.
    Variant stored;
    storeFormOf(stored, source, flags);
    std::swap(static_cast<VariantData&>(value), static_cast<VariantData&>(stored));
}

void AttributeEntry::takeValue(Variant& out)
{
    if (value.getType() == VariantData::kObject)
    {
        out.clear();
        out.type = value.type;
        out.object = value.object;
        value.type = VariantData::kEmpty; // the reference went to out
        value.lValue = 0;
        return;
    }
    out = value;
    value.clear();
}

tresult Attribute::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAttribute, iid, object)
    return Object::queryInterface(iid, object);
}

Attribute::Attribute(const AttributeEntry& source)
    : entry(source.getID(), source.getValue(), IAttributes::kShare)
{
}

Attribute::Attribute(const Attribute& other) : Object(other), IAttribute(), entry(other.entry) {}

Object* Attribute::clone() const
{
    return new Attribute(*this);
}

bool Attribute::save(const Storage& storage) const
{
    Attributes& list = storage.getAttributes();
    list.setCString("id", entry.id, kEncodingASCII);
    list.setAttribute("value", entry.value, 0);
    return true;
}

bool Attribute::load(const Storage& storage)
{
    Attributes& list = storage.getAttributes();
    // By its text form: an ID such as "7" comes back from the XML archive as a number.
    entry.id = MutableCString(list.getText("id"), kEncodingASCII);
    Variant loaded;
    list.getAttribute(loaded, "value");
    setValue(loaded, IAttributes::kShare);
    return true;
}

} // namespace Zyk
