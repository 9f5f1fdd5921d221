// Association: one key and one value, both text. Dictionaries travel through archives as a
// queue of associations, one per entry. Keeps Object's identity for equality and ordering.
// Stored as the strings "key" and "value"; loading takes the text form of whatever they hold.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Association : public Object
{
    ZYK_DECLARE_CLASS(Association, Object)

public:
    // Created by name it has an empty key and value.
    Association() = default;
    Association(const String& key, const String& value) : key(key), value(value) {}
    Association(const Association& other) : Object(other), key(other.key), value(other.value) {}

    const String& getKey() const { return key; }
    void setKey(const String& newKey) { key = newKey; }
    const String& getValue() const { return value; }
    void setValue(const String& newValue) { value = newValue; }

    Object* clone() const override;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    String key;
    String value;
};

} // namespace Zyk
