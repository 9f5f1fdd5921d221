// PersistentAttributes: an attribute list that saves itself as a queue of Attribute objects,
// each carrying an "id" and a "value", where a plain Attributes nests its entries directly.
// Archives that keep only named values (JSON) therefore keep nothing of it as a root object.
#pragma once

#include "framework/core/archives/attributes.h"

namespace Zyk
{

class PersistentAttributes : public Attributes
{
    ZYK_DECLARE_CLASS(PersistentAttributes, Attributes)

    PersistentAttributes() = default;
    PersistentAttributes(const PersistentAttributes& other) = default;

    Object* clone() const override { return new PersistentAttributes(*this); }
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
};

} // namespace Zyk
