#include "framework/core/archives/attributequeue.h"

#include "framework/core/archives/attribute.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(AttributeQueue, ObjectArray)
ZYK_DEFINE_CLASS_UID(AttributeQueue, 0xA0303ADD, 0x0E4F, 0x4557, 0x8C, 0xA4, 0xAE, 0x3E, 0xCC, 0x42, 0xC4,
                     0x93)
ZYK_DEFINE_CLASS_NAMESPACE(AttributeQueue, "System")

AttributeQueue::AttributeQueue()
{
    setOwnsObjects(true);
}

bool AttributeQueue::dequeue(Variant& value)
{
    // Values leave from the front, so the read position always stands at the first entry.
    Object* first = at(0);
    if (!first || !removeAt(0))
        return false;
    // An owning queue hands its reference over; a borrowing one never had one.
    SharedPtr<Object> entry = ownsObjects() ? SharedPtr<Object>::adopt(first) : SharedPtr<Object>(first);
    if (Attribute* attribute = unknown_cast<Attribute>(static_cast<IObject*>(first)))
        attribute->takeValue(value);
    else
        value.setObjectShared(static_cast<IObject*>(first)); // foreign element added as a container
    return true;
}

tresult AttributeQueue::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAttributeQueue, iid, object)
    return ObjectArray::queryInterface(iid, object);
}

void AttributeQueue::enqueue(const Variant& value, int32 flags)
{
    SharedPtr<Attribute> entry = SharedPtr<Attribute>::adopt(new Attribute);
    entry->setValue(value, flags);
    if (add(entry.get()))
        entry.detach(); // the queue took over the creation reference
}

} // namespace Zyk
