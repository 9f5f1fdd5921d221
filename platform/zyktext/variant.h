// Variant: the framework's one dynamically typed value (nothing, a 64-bit integer, a double, a
// string or an interface), with the layout the text library knows (VariantData). A string or
// object value is borrowed unless it is shared (kShared): a shared value holds a reference
// and releases it when cleared. Copies take their own reference exactly when the source holds
// one. Not synchronised: one thread at a time.
#pragma once

#include "platform/base/export.h"
#include "platform/base/variantdata.h"

namespace Zyk
{

class String;

class ZYKTEXT_API Variant : public VariantData
{
public:
    Variant() = default;
    Variant(double value)
    {
        type = kFloat;
        fValue = value;
    }
    Variant(float value) : Variant(double(value)) {}
    Variant(int64 value)
    {
        type = kInt;
        lValue = value;
    }
    Variant(int32 value) : Variant(int64(value)) {}
    // Borrows the String's text object; a Variant that outlives the String is made with held.
    Variant(const String& value);
    Variant(const Variant& other) : VariantData() { copyFrom(other); }
    // Numbers and borrowed values are copied in place; a held value goes the long way.
    Variant& operator=(const Variant& other)
    {
        if (isShared() || other.isShared())
            return assignHeld(other);
        copyFrom(other);
        return *this;
    }
    ~Variant() { clear(); }

    // A string value that holds its own reference on the text: it stays valid after the String
    // it came from is gone, as a stored or returned text must.
    static Variant held(const String& text);
    // An object value that holds a reference on the object until it is cleared.
    static Variant heldObject(IUnknown* object);
    // An object value without a reference: whoever keeps the object keeps it alive while the
    // Variant is used (an existing object handed back as a result).
    static Variant borrowedObject(IUnknown* object);

    Variant& assignInt(int32 value);
    Variant& assignBool(bool value);
    // Borrows the object, as borrowedObject.
    Variant& setObject(IUnknown* object);
    // Holds a reference on the object, as heldObject.
    Variant& setObjectShared(IUnknown* object);

    // kInt: the low 32 bits; kFloat: truncated toward zero; else 0.
    int32 asInt() const;
    int64 asInt64() const;
    double asDouble() const
    {
        return getType() == kFloat ? fValue : getType() == kInt ? double(lValue) : 0.0;
    }
    float asFloat() const;
    // The String of a string value; empty for every other type (no conversion).
    String asString() const;
    // The interface of an object value, no reference added; else null.
    IUnknown* getObject() const;
    // The text form: decimal integer, float text, the string, "[OBJECT]", or empty.
    bool toString(String& text) const;

    // Releases a held value; the whole type word becomes 0.
    void clear()
    {
        if (isShared())
            releaseHeld();
        else
        {
            type = kEmpty;
            lValue = 0;
        }
    }
    // Makes a borrowed string or object value held (one retain).
    void share();
    // An integer, a float or a held string value, as the text library reads the text.
    void parse(const String& text);

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    bool operator<(const Variant& other) const;
    bool operator>(const Variant& other) const;

private:
    // Over a value that holds nothing: a copy takes its own reference where the source holds one.
    void copyFrom(const Variant& other)
    {
        VariantData::operator=(other);
        type = uint16(type & kCopyMask);
        if (other.isShared())
            share();
    }
    Variant& assignHeld(const Variant& other);
    void releaseHeld();
};

static_assert(sizeof(Variant) == sizeof(VariantData), "arrays of Variant are handed on as VariantData");

} // namespace Zyk
