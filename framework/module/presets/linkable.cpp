/*
 * Keeps a doubly linked chain through the elements' own links. Additions pass admit, which vets
 * the element, and then insertBefore, the one place that links; remove is the one place that
 * unlinks, and clear relies on it. Head, tail, size and each element's owner change together
 * there, and the searches walk from the head.
 */
#include "framework/module/presets/linkable.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(Linkable, Object)

Linkable* LinkableList::admit(Object* element)
{
    if (!element || !element->isKindOf(Linkable::kClass))
        return nullptr;
    auto* linkable = static_cast<Linkable*>(element);
    // An element has one pair of links, so admitting one that has an owner would break the list it
    // is in.
    return linkable->owner ? nullptr : linkable;
}

// A null at means the end. The two conditional targets below stand for head or tail when there is
// no neighbour on that side, which also covers the empty list.
void LinkableList::insertBefore(Linkable* at, Linkable* element)
{
    element->owner = this;
    element->next = at;
    element->previous = at ? at->previous : tail;
    (element->previous ? element->previous->next : head) = element;
    (at ? at->previous : tail) = element;
    ++size;
}

bool LinkableList::append(Object* element)
{
    Linkable* linkable = admit(element);
    if (!linkable)
        return false;
    insertBefore(nullptr, linkable);
    return true;
}

bool LinkableList::insertSorted(Object* element)
{
    Linkable* linkable = admit(element);
    if (!linkable)
        return false;
    Linkable* at = head;
    // Passing equal elements keeps arrival order: a new 2 put into 1, 2, 3 stops at 3 and lands
    // after the old 2.
    while (at && at->compare(*linkable) <= 0)
        at = at->next;
    insertBefore(at, linkable);
    return true;
}

SharedPtr<Linkable> LinkableList::remove(Object* element)
{
    if (!element || !element->isKindOf(Linkable::kClass))
        return {};
    auto* linkable = static_cast<Linkable*>(element);
    // Must precede the unlinking: the links of an element held elsewhere would alter this list's
    // head or tail.
    if (linkable->owner != this)
        return {};
    (linkable->previous ? linkable->previous->next : head) = linkable->next;
    (linkable->next ? linkable->next->previous : tail) = linkable->previous;
    linkable->next = linkable->previous = nullptr;
    linkable->owner = nullptr;
    --size;
    // Adopted without a further retain, since this is the reference the list took over on
    // insertion.
    return SharedPtr<Linkable>::adopt(linkable);
}

Linkable* LinkableList::find(const Object& value) const
{
    for (Linkable* element : *this)
        if (element->equals(value))
            return element;
    return nullptr;
}

int32 LinkableList::indexOf(const Object& value) const
{
    int32 position = 0;
    for (Linkable* element : *this)
    {
        if (element->equals(value))
            return position;
        ++position;
    }
    return -1;
}

int32 LinkableList::index(const Object* element) const
{
    int32 position = 0;
    for (Linkable* at : *this)
    {
        if (at == element)
            return position;
        ++position;
    }
    return -1;
}

Linkable* LinkableList::at(int32 index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    Linkable* element = head;
    while (index-- > 0)
        element = element->next;
    return element;
}

void LinkableList::clear()
{
    while (head)
        remove(head); // the returned holder releases the list's reference
}

} // namespace Zyk
