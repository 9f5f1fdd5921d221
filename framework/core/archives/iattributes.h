// IAttributes: an ordered list of named values, the framework's general data tree. Objects
// save into and load from it; messages, settings, presets and class descriptions keep their
// data in it. IAttributeFilter picks the names that addFrom copies.
//
// IDs are 8-bit texts compared byte by byte, case-sensitively; the empty ID is allowed (queue
// entries and the anonymous queue use it). Lists are not synchronised: one thread at a time.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
class MutableCString;
class Variant;

struct IAttributeFilter : IUnknown
{
    virtual bool matches(const CString& id) const = 0;

    // {F8080968-7C0B-4761-B2EA-69EAE1E1D147}
    ZYK_DECLARE_IID(0xF8080968, 0x7C0B, 0x4761, 0xB2, 0xEA, 0x69, 0xEA, 0xE1, 0xE1, 0xD1, 0x47)
};

struct IAttributes : IUnknown
{
    // How an object value is stored (setAttribute, queueAttribute, Attribute::setValue); they
    // are tested in this order. With none of them the entry keeps the pointer as the source
    // had it, held only when the source was. Strings are always held; numbers are copied.
    enum StoreFlags : int32
    {
        kTake = 1,  // takes over the caller's reference: held without a retain
        kClone = 2, // holds a clone of a framework object; other objects are shared
        kShare = 4, // retains the object
    };

    // For the class UID of Attributes or AttributeQueue a new list or queue queried for iid
    // (out then holds the only reference); else out null and kNoInterface.
    virtual tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** out) = 0;
    virtual bool isEmpty() const = 0;
    virtual int32 countAttributes() const = 0;
    // Out of range: name emptied and false.
    virtual bool getAttributeName(MutableCString& name, int32 index) const = 0;
    // Out of range: value untouched and false.
    virtual bool getAttributeValue(Variant& value, int32 index) const = 0;
    // Replaces the value of an existing ID in place, else appends a new entry; always true.
    virtual bool setAttribute(const CString& id, const Variant& value, int32 flags) = 0;
    // A copy of the stored value (held when the stored one is); absent: untouched and false.
    virtual bool getAttribute(Variant& value, const CString& id) const = 0;
    // Appends to the queue under the ID; a missing or non-queue value becomes a new queue.
    virtual bool queueAttribute(const CString& id, const Variant& value, int32 flags) = 0;
    // Takes the queue's first value (first in, first out). An object's reference passes to
    // value, which holds it. False when the ID holds no queue or the queue is empty.
    virtual bool unqueueAttribute(const CString& id, Variant& value) = 0;
    virtual bool contains(const CString& id) const = 0;
    // Takes the entry out and releases it; false when absent.
    virtual bool removeAttribute(const CString& id) = 0;
    virtual void removeAll() = 0;
    // Replaces everything by the other list's entries: clones of the entries when the other is
    // a framework Attributes of this module, else its values stored with kShare.
    virtual void copyFrom(const IAttributes& other) = 0;
    // Stores with kShare every entry of the other list that the filter passes (all without
    // one); entries of this list are kept or replaced, never removed.
    virtual void addFrom(const IAttributes& other, const IAttributeFilter* filter) = 0;

    // {6BB2C332-0137-4820-B137-4701B390E512}
    ZYK_DECLARE_IID(0x6BB2C332, 0x0137, 0x4820, 0xB1, 0x37, 0x47, 0x01, 0xB3, 0x90, 0xE5, 0x12)
    // Answered too, for callers that ask by the second identifier.
    // {C489642F-ED26-490F-B60A-67886458B0C1}
    static constexpr UIDBytes iid2{0xC489642F, 0xED26, 0x490F, 0xB6, 0x0A, 0x67,
                                   0x88,       0x64,   0x58,   0xB0, 0xC1};
};

} // namespace Zyk
