/*
 * Saves a key and a value as two attributes and loads them back as text. Both directions must use
 * the same IDs.
 */
#include "framework/core/containers/association.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(Association, Object)

Object* Association::clone() const
{
    return new Association(*this);
}

bool Association::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    attributes.setAttribute("key", Variant(key), 0);
    attributes.setAttribute("value", Variant(value), 0);
    return true;
}

bool Association::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    // Asked for as text because an XML archive reads a stored "42" back as a number.
    key = attributes.getText("key");
    value = attributes.getText("value");
    return true;
}

} // namespace Zyk
