// ObjectList: a doubly linked list of framework objects ("ObjectList"), and ObjectStack, the
// same list under its own class name ("ObjectStack").
//
// Removing while iterating: the first iterator made for a list while it has none is the
// list's tracked iterator. remove steps it past the element it would return next, removeAll
// leaves it at the end, and destroying the list detaches it, so it never stands on a freed
// node. Other iterators of the list are not protected: do not remove elements under them.
#pragma once

#include "framework/core/containers/container.h"
#include "framework/core/containers/iterator.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class ObjectListIterator;

class ObjectList : public Container
{
    ZYK_DECLARE_CLASS(ObjectList, Container)

    ObjectList() = default;
    // A list of clones of the other's elements that owns them when the other owns its own.
    ObjectList(const ObjectList& other);
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() override;

    Object* getFirst() const { return head ? head->object : nullptr; }
    Object* getLast() const { return tail ? tail->object : nullptr; }

    // Container
    Iterator* newIterator() const override;
    bool isEmpty() const override { return head == nullptr; }
    int32 count() const override;
    Object* at(int32 index) const override;
    int32 index(const Object* object) const override;
    int32 indexOfEqual(const Object& object) const override;
    bool add(Object* object) override;
    bool remove(Object* object) override;
    void removeAll() override;
    Object* findEqual(const Object& object) const override;
    bool addSorted(Object* object) override;

    Object* clone() const override { return new ObjectList(*this); }

private:
    friend class ObjectListIterator;

    struct Node
    {
        Object* object;
        Node* next;
        Node* previous;
    };

    Node* head = nullptr;
    Node* tail = nullptr;
    mutable ObjectListIterator* trackedIterator = nullptr;

    void insertBefore(Node* at, Object* object);
    void unlink(Node* node);
};

class ObjectStack : public ObjectList
{
    ZYK_DECLARE_CLASS(ObjectStack, ObjectList)

    ObjectStack() = default;
    ObjectStack(const ObjectStack& other) : ObjectList(other) {}

    Object* clone() const override { return new ObjectStack(*this); }
};

class ObjectListIterator : public Iterator
{
    ZYK_DECLARE_CLASS(ObjectListIterator, Iterator)

    // Stands on the first node; becomes the list's tracked iterator when it has none.
    explicit ObjectListIterator(const ObjectList& list);
    ~ObjectListIterator() override;

    // Iterator
    void first() override;
    void last() override;
    Object* next() override;
    Object* previous() override;
    bool done() const override { return current == nullptr; }

private:
    friend class ObjectList;

    SharedPtr<ObjectList> list; // null once the list was destroyed under a tracked iterator
    ObjectList::Node* current = nullptr;
};

} // namespace Zyk
