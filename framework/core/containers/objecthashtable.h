// ObjectHashTable: a table of ObjectList buckets ("ObjectHashTable"). An object's bucket is its
// own getHashCode(bucket count), so value-like objects that override equals and getHashCode
// are found by an equal key. Borrows its elements unless told to own them, like the containers.
#pragma once

#include "framework/core/objects/metaclass.h"

#include <memory>

namespace Zyk
{

class ObjectList;

class ObjectHashTable : public Object
{
    ZYK_DECLARE_CLASS(ObjectHashTable, Object)

    static constexpr int32 kDefaultBucketCount = 512;

    // A bucket count below 1 counts as 1.
    explicit ObjectHashTable(int32 bucketCount = kDefaultBucketCount);
    // The same bucket count, with clones of the other's elements, owned.
    ObjectHashTable(const ObjectHashTable& other);
    ObjectHashTable& operator=(const ObjectHashTable&) = delete;
    ~ObjectHashTable() override;

    void setOwnsObjects(bool state);
    bool ownsObjects() const { return owning; }
    int32 getBucketCount() const { return bucketCount; }
    int32 count() const { return total; }
    bool isEmpty() const { return total == 0; }

    // An owning table takes over the caller's reference. False for null.
    bool add(Object* object);
    // Takes out the object (by identity) without releasing it; false when absent.
    bool remove(Object* object);
    // The first element that equals key, or null; borrowed.
    Object* lookup(const Object& key) const;
    bool contains(const Object& key) const { return lookup(key) != nullptr; }
    // Releases the elements when the table owns them.
    void removeAll();

    Object* clone() const override { return new ObjectHashTable(*this); }

private:
    std::unique_ptr<ObjectList[]> buckets;
    int32 bucketCount;
    int32 total = 0;
    bool owning = false;

    ObjectList& bucketOf(const Object& object) const;
};

} // namespace Zyk
