// ObjectArray: a growable array of framework objects ("ObjectArray"), with its iterator.
//
// The storage grows in whole multiples of the growth step, and by at least half its capacity
// when an element needs room, so appending stays linear. When memory runs out, or a size
// cannot be held in 32 bits, the array keeps what it has and the operation that needed the
// room fails (add and insertAt return false). Iterators do not follow removals: do not remove
// elements under them.
#pragma once

#include "framework/core/containers/container.h"
#include "framework/core/containers/iterator.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class ObjectArray : public Container
{
    ZYK_DECLARE_CLASS(ObjectArray, Container)

    // Receives two pointers to elements (Object* const*), as the C library's qsort does.
    using CompareFunction = int (*)(const void* a, const void* b);

    static constexpr int32 kDefaultGrowStep = 10;

    // A growth step below 1 counts as 1.
    explicit ObjectArray(int32 capacity = 0, int32 growStep = kDefaultGrowStep);
    // Clones of the other's elements, owned; growth step 5.
    ObjectArray(const ObjectArray& other);
    ObjectArray& operator=(const ObjectArray&) = delete;
    ~ObjectArray() override;

    int32 getCapacity() const { return capacity; }
    int32 getGrowStep() const { return growStep; }
    // Rounds up to a multiple of the growth step; 0 or less frees the storage. Never drops
    // elements: a capacity below the count fails, as does a failed allocation.
    bool resize(int32 newCapacity);
    // Inserts at 0..count, moving the rest up. False for null or an index outside that range.
    bool insertAt(int32 index, Object* object);
    // Takes out the element at index without releasing it; false outside 0..count-1.
    bool removeAt(int32 index);
    void sort(CompareFunction compare);
    // Ascending by the elements' compare.
    void sortByCompare();

    // Range-for over the elements (borrowed).
    Object* const* begin() const { return items; }
    Object* const* end() const { return items + total; }

    // Container
    Iterator* newIterator() const override;
    bool isEmpty() const override { return total == 0; }
    int32 count() const override { return total; }
    Object* at(int32 index) const override { return (index >= 0 && index < total) ? items[index] : nullptr; }
    int32 index(const Object* object) const override;
    int32 indexOfEqual(const Object& object) const override;
    bool add(Object* object) override;
    bool remove(Object* object) override;
    void removeAll() override;
    Object* findEqual(const Object& object) const override;
    bool addSorted(Object* object) override;

    Object* clone() const override { return new ObjectArray(*this); }

private:
    Object** items = nullptr;
    int32 total = 0;
    int32 capacity = 0;
    int32 growStep;

    bool makeRoom();
};

class ObjectArrayIterator : public Iterator
{
    ZYK_DECLARE_CLASS(ObjectArrayIterator, Iterator)

    explicit ObjectArrayIterator(const ObjectArray& array);

    // Iterator. Past either end next and previous return null but keep stepping, so a step
    // back after running off the end returns null once more.
    void first() override { position = 0; }
    void last() override { position = array->count() - 1; }
    Object* next() override;
    Object* previous() override;
    bool done() const override { return position < 0 || position >= array->count(); }

private:
    SharedPtr<ObjectArray> array;
    int32 position = 0;
};

} // namespace Zyk
