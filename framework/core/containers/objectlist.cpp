/*
 * Keeps object pointers in a doubly linked chain, where insertBefore does the linking for both
 * ways of adding and unlink takes single nodes out. Iterators walk the same nodes and hold a
 * reference to the list. The list in turn points back, uncounted, at one tracked iterator, which
 * it moves before it frees a node. Searches walk from the head, so the first match wins and the
 * cost grows with the length.
 */
#include "framework/core/containers/objectlist.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ObjectList, Container)
ZYK_DEFINE_CLASS(ObjectStack, ObjectList)
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(ObjectListIterator, Iterator)

//------------------------------------------------------------------------------------------------
// ObjectList
//------------------------------------------------------------------------------------------------

ObjectList::ObjectList(const ObjectList& other) : Container(other)
{
    copyFrom(other);
}

ObjectList::~ObjectList()
{
    removeAll();
    if (trackedIterator)
    {
        // Reached only when the list dies while its iterator still holds it (a list that is a
        // member of another object): the iterator must not release it again.
        trackedIterator->list.detach();
        trackedIterator = nullptr;
    }
}

Iterator* ObjectList::newIterator() const
{
    return new ObjectListIterator(*this);
}

int32 ObjectList::count() const
{
    int32 n = 0;
    for (Node* node = head; node; node = node->next)
        ++n;
    return n;
}

Object* ObjectList::at(int32 index) const
{
    // A negative index would never count down to 0 in the loop. For index 2 the test sees 2, 1, 0
    // and stops at the third node.
    if (index < 0)
        return nullptr;
    for (Node* node = head; node; node = node->next)
        if (index-- == 0)
            return node->object;
    return nullptr;
}

int32 ObjectList::index(const Object* object) const
{
    int32 i = 0;
    for (Node* node = head; node; node = node->next, ++i)
        if (node->object == object)
            return i;
    return -1;
}

int32 ObjectList::indexOfEqual(const Object& object) const
{
    int32 i = 0;
    for (Node* node = head; node; node = node->next, ++i)
        if (node->object->equals(object))
            return i;
    return -1;
}

bool ObjectList::add(Object* object)
{
    if (!object)
        return false;
    insertBefore(nullptr, object);
    return true;
}

bool ObjectList::remove(Object* object)
{
    // Only the first node holding the pointer goes; an object added twice stays in the list once.
    Node* node = head;
    while (node && node->object != object)
        node = node->next;
    if (!node)
        return false;
    // Must come before unlink, since next reads the node that unlink deletes. In A, B, C with B
    // due next, removing B makes C the next result.
    if (trackedIterator && trackedIterator->current == node)
        trackedIterator->next();
    unlink(node);
    return true;
}

void ObjectList::removeAll()
{
    if (trackedIterator)
        trackedIterator->current = nullptr;
    // The list is already empty when the first element is disposed of, so code run by a dying
    // element finds no half-freed chain.
    Node* node = head;
    head = tail = nullptr;
    while (node)
    {
        Node* following = node->next;
        dispose(node->object);
        delete node;
        node = following;
    }
}

Object* ObjectList::findEqual(const Object& object) const
{
    for (Node* node = head; node; node = node->next)
        if (node->object->equals(object))
            return node->object;
    return nullptr;
}

bool ObjectList::addSorted(Object* object)
{
    if (!object)
        return false;
    // Relies on the list being sorted already. Equal elements are stepped over, so adding another
    // 3 to 1, 3, 5 puts it between the old 3 and the 5.
    Node* node = head;
    while (node && node->object->compare(*object) <= 0)
        node = node->next;
    insertBefore(node, object);
    return true;
}

void ObjectList::insertBefore(Node* at, Object* object)
{
    // A null position means the end: the old tail becomes the previous node. In an empty list both
    // neighbours are null, so the node becomes head and tail.
    auto* node = new Node{object, at, at ? at->previous : tail};
    if (node->previous)
        node->previous->next = node;
    else
        head = node;
    if (at)
        at->previous = node;
    else
        tail = node;
}

void ObjectList::unlink(Node* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail = node->previous;
    delete node;
}

//------------------------------------------------------------------------------------------------
// ObjectListIterator
//------------------------------------------------------------------------------------------------

ObjectListIterator::ObjectListIterator(const ObjectList& list)
    : list(const_cast<ObjectList*>(&list)), current(list.head)
{
    if (!list.trackedIterator)
        list.trackedIterator = this;
}

ObjectListIterator::~ObjectListIterator()
{
    // Only the tracked iterator clears the slot. Iterators that already exist do not move up into
    // it; the next one created does.
    if (list && list->trackedIterator == this)
        list->trackedIterator = nullptr;
}

void ObjectListIterator::first()
{
    current = list ? list->head : nullptr;
}

void ObjectListIterator::last()
{
    current = list ? list->tail : nullptr;
}

Object* ObjectListIterator::next()
{
    if (!current)
        return nullptr;
    Object* object = current->object;
    current = current->next;
    return object;
}

Object* ObjectListIterator::previous()
{
    // Returns the node stood on, then steps back: in A, B, a next that gave A is followed by a
    // previous that gives B. Once next has run off the end this gives null until last is called.
    if (!current)
        return nullptr;
    Object* object = current->object;
    current = current->previous;
    return object;
}

} // namespace Zyk
