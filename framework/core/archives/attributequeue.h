// AttributeQueue: a first-in, first-out queue of values kept in an attribute list (see
// IAttributes::queueAttribute). Its entries are Attribute objects with empty IDs, owned by the
// queue. Saved and loaded as a container. Not synchronised: one thread at a time.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "platform/zyktext/blockcache.h"

namespace Zyk
{

class Variant;

struct IAttributeQueue : IUnknown
{
    // Appends an entry whose value is stored as Attribute::setValue (value, flags) does.
    virtual void enqueue(const Variant& value, int32 flags) = 0;

    // {567820B2-B8BC-4A0C-B55D-44E4C5BE5034}
    ZYK_DECLARE_IID(0x567820B2, 0xB8BC, 0x4A0C, 0xB5, 0x5D, 0x44, 0xE4, 0xC5, 0xBE, 0x50, 0x34)
};

class AttributeQueue : public ObjectArray, public IAttributeQueue
{
    ZYK_DECLARE_CLASS(AttributeQueue, ObjectArray)
    // One for the children of every element of a document's tree that has any.
    ZYK_CACHED_BLOCKS

    // Owns its entries.
    AttributeQueue();
    // Deep: clones of the other's entries.
    AttributeQueue(const AttributeQueue& other) = default;

    // Takes the first value out. An object's reference passes to value, which holds it;
    // other values are copied. False when the queue is empty.
    bool dequeue(Variant& value);

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(ObjectArray)
    Object* clone() const override { return new AttributeQueue(*this); }

    // IAttributeQueue
    void enqueue(const Variant& value, int32 flags) override;
};

} // namespace Zyk
