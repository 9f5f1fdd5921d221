// UnknownList: a linked list of plain interfaces that need not be framework objects. The list
// holds one reference per element: add with share takes its own, add without share takes over
// the caller's. remove hands the element's reference back to the caller; removeAll and the
// destructor release every element. Not synchronised: one thread at a time.
#pragma once

#include "framework/core/containers/iunknowniterator.h"
#include "framework/core/objects/unknown.h"

namespace Zyk
{

struct IUnknownList : IUnknown
{
    // A new iterator (count 1) standing on the first element.
    virtual IUnknownIterator* createIterator() const = 0;
    virtual bool isEmpty() const = 0;
    // Borrowed; null when empty.
    virtual IUnknown* getFirst() const = 0;
    virtual IUnknown* getLast() const = 0;
    // True when an element is the same object, whichever of its interfaces either pointer is.
    virtual bool contains(IUnknown* object) const = 0;
    // Appends; retains when share is set. False for null.
    virtual bool add(IUnknown* object, bool share) = 0;
    // Unlinks the first node with that pointer without releasing it; false when absent.
    virtual bool remove(IUnknown* object) = 0;
    virtual void removeAll() = 0;

    // {462F2BF1-256F-402F-A575-F62C55615F71}
    ZYK_DECLARE_IID(0x462F2BF1, 0x256F, 0x402F, 0xA5, 0x75, 0xF6, 0x2C, 0x55, 0x61, 0x5F, 0x71)
};

class UnknownList : public Unknown, public IUnknownList
{
public:
    UnknownList() = default;
    UnknownList(const UnknownList&) = delete;
    UnknownList& operator=(const UnknownList&) = delete;
    ~UnknownList() override;

    // Unknown
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // IUnknownList
    IUnknownIterator* createIterator() const override;
    bool isEmpty() const override { return head == nullptr; }
    IUnknown* getFirst() const override { return head ? head->object : nullptr; }
    IUnknown* getLast() const override { return tail ? tail->object : nullptr; }
    bool contains(IUnknown* object) const override;
    bool add(IUnknown* object, bool share) override;
    bool remove(IUnknown* object) override;
    void removeAll() override;

private:
    class ListIterator;

    struct Node
    {
        IUnknown* object;
        Node* next;
        Node* previous;
    };

    Node* head = nullptr;
    Node* tail = nullptr;
};

} // namespace Zyk
