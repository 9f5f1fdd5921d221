/*
 * Spreads elements over an array of lists by hash and leaves storing, comparing and releasing to
 * those lists. Adding, removing and looking up all choose the list through bucketOf, so an element
 * must keep the same hash while it is in the table. Equal elements are not merged: a lookup gives
 * the one added first.
 */
#include "framework/core/containers/objecthashtable.h"

#include "framework/core/containers/iterator.h"
#include "framework/core/containers/objectlist.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ObjectHashTable, Object)

ObjectHashTable::ObjectHashTable(int32 count)
    : buckets(new ObjectList[std::size_t(count < 1 ? 1 : count)]), bucketCount(count < 1 ? 1 : count)
{
}

ObjectHashTable::ObjectHashTable(const ObjectHashTable& other) : ObjectHashTable(other.bucketCount)
{
    // Set before the first add, because the clones made below have no other owner.
    setOwnsObjects(true);
    for (int32 b = 0; b < other.bucketCount; ++b)
    {
        SharedPtr<Iterator> it = SharedPtr<Iterator>::adopt(other.buckets[b].newIterator());
        while (Object* object = it->next())
            if (Object* copy = object->clone())
                add(copy);
    }
}

ObjectHashTable::~ObjectHashTable()
{
    removeAll();
}

void ObjectHashTable::setOwnsObjects(bool state)
{
    owning = state;
    for (int32 b = 0; b < bucketCount; ++b)
        buckets[b].setOwnsObjects(state);
}

ObjectList& ObjectHashTable::bucketOf(const Object& object) const
{
    // An object's own hash may be anything: folded into range, it can never index outside.
    int32 hash = object.getHashCode(bucketCount) % bucketCount;
    // The remainder keeps the sign of the hash: with 512 buckets, a remainder of -3 becomes bucket
    // 509.
    return buckets[hash < 0 ? hash + bucketCount : hash];
}

bool ObjectHashTable::add(Object* object)
{
    if (!object || !bucketOf(*object).add(object))
        return false;
    ++total;
    return true;
}

bool ObjectHashTable::remove(Object* object)
{
    if (!object || !bucketOf(*object).remove(object))
        return false;
    --total;
    return true;
}

Object* ObjectHashTable::lookup(const Object& key) const
{
    return bucketOf(key).findEqual(key);
}

void ObjectHashTable::removeAll()
{
    for (int32 b = 0; b < bucketCount; ++b)
        buckets[b].removeAll();
    total = 0;
}

} // namespace Zyk
