// Key/value dictionaries of the text library: one keyed and valued by Unicode text objects,
// one by 8-bit C strings. Entries keep the order in which their keys were first set; setting a
// key that is present replaces its value in place. Users walk them by index, 0 to count - 1.
// A dictionary belongs to one thread at a time.
#pragma once

#include "platform/zyktext/istring.h"

namespace Zyk
{

struct IStringDictionary : IUnknown
{
    virtual int32 countEntries() const = 0;
    // Borrowed text objects, valid until the dictionary changes; null outside 0..count-1.
    virtual IString* getKeyAt(int32 index) const = 0;
    virtual IString* getValueAt(int32 index) const = 0;
    // Borrowed; null when the key is absent. Keys compare case-sensitively, unit by unit.
    virtual IString* lookupValue(const IString& key) const = 0;
    // Copies key and value; later changes of the caller's texts do not show here.
    virtual tresult setEntry(const IString& key, const IString& value) = 0;
    virtual void removeAll() = 0;
    // Replaces every entry by a copy of the other's entries, in the other's order.
    virtual tresult copyFrom(const IStringDictionary& other) = 0;

    // {EA3B3F22-9F08-45D2-A780-4B0BF61E0787}
    ZYK_DECLARE_IID(0xEA3B3F22, 0x9F08, 0x45D2, 0xA7, 0x80, 0x4B, 0x0B, 0xF6, 0x1E, 0x07, 0x87)
};

struct ICStringDictionary : IUnknown
{
    virtual int32 countEntries() const = 0;
    // Terminated texts, valid until the dictionary changes; null outside 0..count-1.
    virtual const char* getKeyAt(int32 index) const = 0;
    virtual const char* getValueAt(int32 index) const = 0;
    // Null when the key is absent. Keys compare byte-wise.
    virtual const char* lookupValue(const char* key) const = 0;
    // Copies key and value; null is taken as "".
    virtual tresult setEntry(const char* key, const char* value) = 0;
    virtual void removeAll() = 0;
    // Replaces every entry by a copy of the other's entries, in the other's order.
    virtual tresult copyFrom(const ICStringDictionary& other) = 0;

    // {F60D4B7B-5FF3-4213-8BDF-D9656064B892}
    ZYK_DECLARE_IID(0xF60D4B7B, 0x5FF3, 0x4213, 0x8B, 0xDF, 0xD9, 0x65, 0x60, 0x64, 0xB8, 0x92)
};

} // namespace Zyk
