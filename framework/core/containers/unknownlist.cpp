/*
 * Chains interface pointers in a doubly linked list that keeps one reference for each node.
 * Elements enter at the tail, and iterators walk from the head while holding a reference to the
 * list itself. Membership is judged by object identity, but removal by the exact pointer that was
 * added.
 */
#include "framework/core/containers/unknownlist.h"

#include "platform/base/sharedptr.h"

namespace Zyk
{

namespace
{

// The identity of an object whichever interface of it a pointer is: its IUnknown answer.
IUnknown* identityOf(IUnknown* object)
{
    void* out = nullptr;
    if (!object || object->queryInterface(IUnknown::iid, &out) != kResultOk)
        return object;
    // The query added a reference, which is given back on return. The result serves for comparison
    // only; the caller's own reference keeps the object alive.
    SharedPtr<IUnknown> held = SharedPtr<IUnknown>::adopt(static_cast<IUnknown*>(out));
    return held.get();
}

} // namespace

// Holds the list, so that it may outlive the caller's reference to the list.
class UnknownList::ListIterator final : public Unknown, public IUnknownIterator
{
public:
    ListIterator(const UnknownList& list) : list(const_cast<UnknownList*>(&list)), current(list.head) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IUnknownIterator, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool done() const override { return current == nullptr; }
    IUnknown* nextUnknown() override
    {
        if (!current)
            return nullptr;
        IUnknown* object = current->object;
        // The iterator now stands on the node after the returned one, so that node must stay in
        // the list until the next call.
        current = current->next;
        return object;
    }

private:
    SharedPtr<UnknownList> list;
    Node* current;
};

UnknownList::~UnknownList()
{
    removeAll();
}

tresult UnknownList::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUnknownList, iid, object)
    return Unknown::queryInterface(iid, object);
}

IUnknownIterator* UnknownList::createIterator() const
{
    return new ListIterator(*this);
}

bool UnknownList::contains(IUnknown* object) const
{
    // Two interfaces of one object may have different addresses, so both sides are reduced to
    // their IUnknown before comparing.
    IUnknown* wanted = identityOf(object);
    for (Node* node = head; node; node = node->next)
        if (identityOf(node->object) == wanted)
            return true;
    return false;
}

bool UnknownList::add(IUnknown* object, bool share)
{
    if (!object)
        return false;
    // Without share no count changes: the reference the caller held now belongs to the list.
    if (share)
        object->retain();
    auto* node = new Node{object, nullptr, tail};
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    return true;
}

bool UnknownList::remove(IUnknown* object)
{
    // Compares raw pointers, so another interface of a stored object is not found here even though
    // contains reports it.
    Node* node = head;
    while (node && node->object != object)
        node = node->next;
    if (!node)
        return false;
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail = node->previous;
    delete node;
    return true;
}

void UnknownList::removeAll()
{
    // The list is emptied first, because a release may destroy an element whose destructor calls
    // back into this list.
    Node* node = head;
    head = tail = nullptr;
    while (node)
    {
        Node* following = node->next;
        node->object->release();
        delete node;
        node = following;
    }
}

} // namespace Zyk
