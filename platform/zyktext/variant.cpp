/*
 * Carries the parts of a tagged value that are not inline: changing what it holds, reading it as
 * another type, turning it into text and back, and comparing it. A borrowed value is only a type
 * word and a payload, while share() takes one reference and marks the type word, and clear() reads
 * that mark to decide whether something must be released. The setters therefore clear before they
 * write. Reads do not change the value, and a type that does not fit yields zero, null or an empty
 * string.
 */
#include "platform/zyktext/variant.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <cstdint>

namespace Zyk
{

namespace
{

constexpr uint16 kFlagBits = 0xFF00;

// -1, 0 or 1. Values of one type compare by their own order (objects by address); across
// types a float compares by number (anything else counts as 0), then a string by text (anything
// else counts as empty), else the integer words compare.
int orderOf(const Variant& a, const Variant& b)
{
    uint16 ta = a.getType(), tb = b.getType();
    // Compares rather than subtracts, so distant 64-bit integers cannot overflow. A NaN is neither
    // less nor greater and gives 0, although operator== calls it unequal.
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (ta == tb)
    {
        switch (ta)
        {
        case VariantData::kFloat:
            return sign(a.fValue, b.fValue);
        case VariantData::kString:
            return a.asString().compare(b.asString());
        case VariantData::kObject:
            // Relational operators on unrelated pointers have no specified result; as integers
            // they do. The order follows addresses, so it can differ from run to run.
            return sign(reinterpret_cast<uintptr_t>(a.object), reinterpret_cast<uintptr_t>(b.object));
        default:
            return sign(a.lValue, b.lValue);
        }
    }
    // An integer 2 against a float 2.5 compares 2.0 with 2.5 and gives -1. Integers beyond 2^53
    // may be rounded here.
    if (ta == VariantData::kFloat || tb == VariantData::kFloat)
        return sign(a.asDouble(), b.asDouble());
    if (ta == VariantData::kString || tb == VariantData::kString)
        return a.asString().compare(b.asString());
    return sign(a.lValue, b.lValue);
}

} // namespace

Variant::Variant(const String& value)
{
    type = kString;
    string = value.getTextObject();
}

Variant& Variant::assignHeld(const Variant& other)
{
    // For the same object, clear() below would wipe the value before copyFrom reads it.
    if (this == &other)
        return *this;
    Variant old(*this); // released after the copy, in case other lives inside it
    clear();
    copyFrom(other);
    return *this;
}

Variant Variant::held(const String& text)
{
    Variant value(text);
    value.share();
    return value;
}

Variant Variant::heldObject(IUnknown* object)
{
    Variant value;
    value.setObjectShared(object);
    return value;
}

Variant Variant::borrowedObject(IUnknown* object)
{
    Variant value;
    value.setObject(object);
    return value;
}

Variant& Variant::assignInt(int32 value)
{
    // Must precede the new type word: overwriting the shared mark first would leave a held
    // reference unreleased.
    clear();
    type = kInt;
    lValue = value;
    return *this;
}

Variant& Variant::assignBool(bool value)
{
    return assignInt(value ? 1 : 0);
}

Variant& Variant::setObject(IUnknown* value)
{
    clear();
    type = kObject;
    object = value;
    return *this;
}

Variant& Variant::setObjectShared(IUnknown* value)
{
    setObject(value);
    share();
    return *this;
}

int32 Variant::asInt() const
{
    // Keeps the low 32 bits, so 4294967301 (2^32 + 5) gives 5.
    return int32(asInt64());
}

int64 Variant::asInt64() const
{
    if (getType() == kInt)
        return lValue;
    if (getType() == kFloat)
    {
        // Out-of-range doubles would be undefined to convert: they saturate.
        if (!(fValue > -9223372036854775808.0))
            return fValue != fValue ? 0 : INT64_MIN;
        // The bound is 2^63 itself because INT64_MAX has no exact double. NaN has already returned
        // above.
        if (!(fValue < 9223372036854775808.0))
            return INT64_MAX;
        return int64(fValue);
    }
    return 0;
}

float Variant::asFloat() const
{
    return float(asDouble());
}

String Variant::asString() const
{
    return getType() == kString ? String(string) : String();
}

IUnknown* Variant::getObject() const
{
    return getType() == kObject ? object : nullptr;
}

bool Variant::toString(String& text) const
{
    text.empty();
    switch (getType())
    {
    case kInt:
        text.appendIntValue(lValue);
        break;
    case kFloat:
        text.appendFloatValue(fValue);
        break;
    case kString:
        text = asString();
        break;
    case kObject:
    {
        static const String objectText = String::constant("[OBJECT]");
        text = objectText;
        break;
    }
    default:
        break;
    }
    return true;
}

void Variant::releaseHeld()
{
    ClearVariantData(*this);
}

void Variant::share()
{
    // A value already held is not retained again, so repeated calls still own one reference.
    if (!isShared())
    {
        if (getType() == kString && string)
            string->retain();
        else if (getType() == kObject && object)
            object->retain();
    }
    // Set for numbers and null pointers too, which sends their next clear() through releaseHeld().
    type |= kShared;
}

void Variant::parse(const String& text)
{
    clear();
    ParseVariantString(*this, text.getTextObject());
    share();
}

bool Variant::operator==(const Variant& other) const
{
    // The flag bits must match as well, so two values can be unequal while neither is less than
    // the other.
    if (getType() != other.getType() || (type & kFlagBits) != (other.type & kFlagBits))
        return false;
    switch (getType())
    {
    case kFloat:
        return fValue == other.fValue;
    case kString:
        return asString().compare(other.asString()) == 0;
    case kObject:
        return object == other.object;
    default:
        return lValue == other.lValue;
    }
}

bool Variant::operator<(const Variant& other) const
{
    return orderOf(*this, other) < 0;
}

bool Variant::operator>(const Variant& other) const
{
    return orderOf(*this, other) > 0;
}

} // namespace Zyk
