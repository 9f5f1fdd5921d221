// Linkable: an object that carries its own next and previous links, so that a list of them
// costs no node per element (the preset scanner's folder views and entries are made and
// dropped by the thousand in one re-index). LinkableList holds them: it owns every element it
// holds (appending hands over the caller's reference, clearing releases them all) and takes
// only Linkable objects; any other object is refused with false and changes nothing.
//
// An element is in at most one list at a time. One thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class LinkableList;

class Linkable : public Object
{
    ZYK_DECLARE_CLASS(Linkable, Object)

public:
    Linkable() = default;
    // A copy starts outside every list.
    Linkable(const Linkable& other) : Object(other) {}
    Linkable& operator=(const Linkable&) = delete;

    Linkable* getNext() const { return next; }
    Linkable* getPrevious() const { return previous; }

    Object* clone() const override { return new Linkable(*this); }

private:
    friend class LinkableList;
    Linkable* next = nullptr;
    Linkable* previous = nullptr;
    const LinkableList* owner = nullptr;
};

class LinkableList
{
public:
    LinkableList() = default;
    ~LinkableList() { clear(); }
    LinkableList(const LinkableList&) = delete;
    LinkableList& operator=(const LinkableList&) = delete;

    // Takes over the caller's reference: on false the caller keeps it.
    bool append(Object* element);
    // Before the first element that compares greater (Object::compare), else at the end; so
    // elements that compare equal keep the order in which they came.
    bool insertSorted(Object* element);
    // Unlinks the element and hands the list's reference to the caller; null when the element
    // is not in this list.
    SharedPtr<Linkable> remove(Object* element);
    // The first element equal to value (Object::equals), or null.
    Linkable* find(const Object& value) const;
    // The position of the first element equal to value, or -1.
    int32 indexOf(const Object& value) const;
    // The position of this very element, or -1.
    int32 index(const Object* element) const;
    int32 count() const { return size; }
    bool isEmpty() const { return size == 0; }
    // Null outside 0..count-1.
    Linkable* at(int32 index) const;
    Linkable* getFirst() const { return head; }
    Linkable* getLast() const { return tail; }
    void clear();

    // Forward iteration; the element at hand must not be removed while iterating.
    class Iterator
    {
    public:
        explicit Iterator(Linkable* at) : at(at) {}
        Linkable* operator*() const { return at; }
        Iterator& operator++()
        {
            at = at->getNext();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }

    private:
        Linkable* at;
    };
    Iterator begin() const { return Iterator(head); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Linkable* head = nullptr;
    Linkable* tail = nullptr;
    int32 size = 0;

    // The element when it is a Linkable outside every list, else null.
    static Linkable* admit(Object* element);
    void insertBefore(Linkable* at, Linkable* element);
};

} // namespace Zyk
