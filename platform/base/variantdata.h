// The plain layout of a dynamically typed value: a 16-bit type word and a 64-bit value. The
// text library reads and writes it (parsing, formatting arguments); the framework's `Variant`
// derives from it and adds the operations, so both always agree on the layout.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

struct IString;
struct IUnknown;

struct VariantData
{
    // Type word: bits 0-3 the tag, bit 4 the held-reference mark, bits 8-15 flags kept by copies.
    enum : uint16
    {
        kEmpty = 0,
        kInt = 1,    // signed 64-bit integer; booleans as 0 or 1
        kFloat = 2,  // IEEE double
        kString = 3, // the text library's string object
        kObject = 4, // an IUnknown interface
        kTypeMask = 0x000F,
        kShared = 0x0010,   // the value holds a reference on its string or object
        kCopyMask = 0xFF0F, // what a copy keeps of the type word
    };

    VariantData() = default;
    // Field by field: a value written just before (a type word and a 64-bit word) is read back
    // from the store buffer, where the 16-byte block copy the compiler makes of the struct
    // cannot take it and waits for both stores to retire.
    VariantData(const VariantData& other) : type(other.type), lValue(other.lValue) {}
    VariantData& operator=(const VariantData& other)
    {
        type = other.type;
        lValue = other.lValue;
        return *this;
    }

    uint16 type = kEmpty;
    union
    {
        int64 lValue = 0;
        double fValue;
        IString* string;
        IUnknown* object;
    };

    uint16 getType() const { return type & kTypeMask; }
    bool isShared() const { return (type & kShared) != 0; }
};

static_assert(sizeof(VariantData) == 16, "type word, padding, 64-bit value");

} // namespace Zyk
