// Iterator: the common base of the iterators over framework containers. An iterator holds a
// reference on its container, so it may outlive the caller's reference to it; the elements it
// returns are borrowed. Removing elements under an iterator is safe only where the container
// says so (ObjectList protects its first iterator). Scripts reach it through "done", "first",
// "last", "next" and "previous".
#pragma once

#include "framework/core/containers/iunknowniterator.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class Iterator : public Object, public IUnknownIterator
{
    ZYK_DECLARE_CLASS(Iterator, Object)

    // Go to the first or the last element.
    virtual void first() = 0;
    virtual void last() = 0;
    // The current element, then steps forward (next) or back (previous); null when there is
    // no current element.
    virtual Object* next() = 0;
    virtual Object* previous() = 0;

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IUnknownIterator: done stays for the concrete class.
    IUnknown* nextUnknown() override;
};

} // namespace Zyk
