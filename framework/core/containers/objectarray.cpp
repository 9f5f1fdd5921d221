#include "framework/core/containers/objectarray.h"

#include "platform/zyktext/blockcache.h"
#include "platform/zyktext/zyktext.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zyk
{

ZYK_DEFINE_CLASS(ObjectArray, Container)
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(ObjectArrayIterator, Iterator)

namespace
{

constexpr int32 kCopyGrowStep = 5;

// Storage of up to this many elements comes from the thread's block cache: a document's tree
// makes and frees a short array for the children of every element that has any, and the C
// library's allocator took several times the work of the cache for each.
constexpr int64 kCachedCapacity = int64(BlockCache::kMaxBytes / sizeof(Object*));

bool isCached(int64 capacity)
{
    return capacity > 0 && capacity <= kCachedCapacity;
}

void freeItems(Object** items, int32 capacity)
{
    if (isCached(capacity))
        BlockCache::release(items, std::size_t(capacity) * sizeof(Object*));
    else
        core_free(items);
}

// Storage for newCapacity elements holding the first `total` of the old storage, which is freed;
// null, with the old storage kept, when memory ran out.
Object** reallocItems(Object** items, int32 capacity, int32 total, int64 newCapacity)
{
    const std::size_t bytes = std::size_t(newCapacity) * sizeof(Object*);
    if (!isCached(capacity) && !isCached(newCapacity))
        return static_cast<Object**>(core_realloc(items, bytes));
    Object** fresh = nullptr;
    if (isCached(newCapacity))
    {
        try
        {
            fresh = static_cast<Object**>(BlockCache::allocate(bytes));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
    else
        fresh = static_cast<Object**>(core_malloc(bytes));
    if (!fresh)
        return nullptr;
    if (total > 0)
        std::memcpy(fresh, items, std::size_t(total) * sizeof(Object*));
    if (items)
        freeItems(items, capacity);
    return fresh;
}

int compareElements(const void* a, const void* b)
{
    const Object* first = *static_cast<Object* const*>(a);
    const Object* second = *static_cast<Object* const*>(b);
    return first->compare(*second);
}

} // namespace

//------------------------------------------------------------------------------------------------
// ObjectArray
//------------------------------------------------------------------------------------------------

ObjectArray::ObjectArray(int32 initialCapacity, int32 step) : growStep(step < 1 ? 1 : step)
{
    if (initialCapacity > 0)
        resize(initialCapacity);
}

ObjectArray::ObjectArray(const ObjectArray& other) : Container(other), growStep(kCopyGrowStep)
{
    copyFrom(other);
}

ObjectArray::~ObjectArray()
{
    removeAll();
}

bool ObjectArray::resize(int32 newCapacity)
{
    if (newCapacity <= 0)
    {
        if (total > 0)
            return false;
        freeItems(items, capacity);
        items = nullptr;
        capacity = 0;
        return true;
    }
    if (newCapacity < total)
        return false;
    int64 rounded = (int64(newCapacity) + growStep - 1) / growStep * growStep;
    if (rounded > INT32_MAX)
        return false;
    Object** grown = reallocItems(items, capacity, total, rounded);
    if (!grown)
        return false;
    items = grown;
    capacity = int32(rounded);
    return true;
}

bool ObjectArray::makeRoom()
{
    if (total < capacity)
        return true;
    if (total == INT32_MAX)
        return false;
    // By half the capacity at least, so that n appends copy the array O(log n) times, not
    // n / step times; near the 32-bit limit or short of memory, by the one step still possible.
    const int64 geometric = int64(capacity) + capacity / 2;
    if (geometric > int64(total) + 1 && geometric <= INT32_MAX && resize(int32(geometric)))
        return true;
    return resize(total + 1);
}

bool ObjectArray::insertAt(int32 index, Object* object)
{
    if (!object || index < 0 || index > total || !makeRoom())
        return false;
    std::memmove(items + index + 1, items + index, std::size_t(total - index) * sizeof(Object*));
    items[index] = object;
    ++total;
    return true;
}

bool ObjectArray::removeAt(int32 index)
{
    if (index < 0 || index >= total)
        return false;
    std::memmove(items + index, items + index + 1, std::size_t(total - index - 1) * sizeof(Object*));
    --total;
    return true;
}

void ObjectArray::sort(CompareFunction compare)
{
    if (total > 1)
        std::qsort(items, std::size_t(total), sizeof(Object*), compare);
}

void ObjectArray::sortByCompare()
{
    sort(compareElements);
}

Iterator* ObjectArray::newIterator() const
{
    return new ObjectArrayIterator(*this);
}

int32 ObjectArray::index(const Object* object) const
{
    for (int32 i = 0; i < total; ++i)
        if (items[i] == object)
            return i;
    return -1;
}

int32 ObjectArray::indexOfEqual(const Object& object) const
{
    for (int32 i = 0; i < total; ++i)
        if (items[i]->equals(object))
            return i;
    return -1;
}

bool ObjectArray::add(Object* object)
{
    return insertAt(total, object);
}

bool ObjectArray::remove(Object* object)
{
    return removeAt(index(object));
}

void ObjectArray::removeAll()
{
    // Emptied first, so that an element's destructor never sees a half-released array.
    Object** old = items;
    int32 oldTotal = total;
    int32 oldCapacity = capacity;
    items = nullptr;
    total = capacity = 0;
    for (int32 i = 0; i < oldTotal; ++i)
    {
        // The next elements are asked for while this one is released: freeing a tree, each
        // lies in a line the cache no longer holds.
        if (i + 2 < oldTotal)
            __builtin_prefetch(old[i + 2]);
        dispose(old[i]);
    }
    if (old)
        freeItems(old, oldCapacity);
}

Object* ObjectArray::findEqual(const Object& object) const
{
    int32 i = indexOfEqual(object);
    return i >= 0 ? items[i] : nullptr;
}

bool ObjectArray::addSorted(Object* object)
{
    if (!object)
        return false;
    int32 i = 0;
    while (i < total && items[i]->compare(*object) <= 0)
        ++i;
    return insertAt(i, object);
}

//------------------------------------------------------------------------------------------------
// ObjectArrayIterator
//------------------------------------------------------------------------------------------------

ObjectArrayIterator::ObjectArrayIterator(const ObjectArray& array) : array(const_cast<ObjectArray*>(&array))
{
}

Object* ObjectArrayIterator::next()
{
    Object* object = array->at(position);
    if (position < INT32_MAX)
        ++position;
    return object;
}

Object* ObjectArrayIterator::previous()
{
    Object* object = array->at(position);
    if (position > INT32_MIN)
        --position;
    return object;
}

} // namespace Zyk
