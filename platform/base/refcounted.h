// The one implementation of IUnknown's count and interface table for the objects of the
// platform layers (and the framework's static records and embedded parts):
//
// - RefCounted<Interfaces...>: a heap object reached through the listed interfaces. It starts
//   with the count 1, owned by its creator (SharedPtr::adopt takes that reference), and
//   deletes itself on the release that ends the last reference.
// - Uncounted<Interfaces...>: an object whose life something else governs (a process-wide
//   service, an entry of a list, a test's stack object): retain and release answer 1 and
//   never destroy it.
// - EmbeddedPart<Interface>: an interface part embedded in another object, whose count and
//   interfaces it shares.
//
// The interface table answers each listed interface and IUnknown (with the first one); a
// class that answers more checks its own IDs with ZYK_QUERY_INTERFACE (an interface it reaches
// through a listed one) or ZYK_QUERY_PART (an embedded part of a member) and hands every other
// ID to its base. A class that adds interfaces beside a base that already counts forwards to
// that base with ZYK_FORWARD_RETAIN_RELEASE.
//
// Threads: retain, release, isShared and getRetainCount may be called from any thread; the
// rest of a derived class is its owner's business.
#pragma once

#include "platform/base/unknown.h"
#include "platform/base/zykassert.h"

#include <atomic>

namespace Zyk
{

// Answers part (a pointer to the object or to a part it embeds, which shares its count) when
// iid names Interface, with one added reference on the object.
#define ZYK_QUERY_PART(Interface, part, iidArg, objectArg)                                                   \
    if ((iidArg) == Interface::iid)                                                                          \
    {                                                                                                        \
        this->retain();                                                                                      \
        *(objectArg) = static_cast<Interface*>(part);                                                        \
        return ::Zyk::kResultOk;                                                                             \
    }

// Answers an interface part of the object when iid names Interface, with one added reference.
// Used in a queryInterface override that then hands every other ID to its base.
#define ZYK_QUERY_INTERFACE(Interface, iidArg, objectArg) ZYK_QUERY_PART(Interface, this, iidArg, objectArg)

// Makes retain and release of every interface of a class those of Base, the base class that
// implements them (interfaces beside that base declare them again, unimplemented).
#define ZYK_FORWARD_RETAIN_RELEASE(Base)                                                                     \
    ::Zyk::int32 retain() override                                                                           \
    {                                                                                                        \
        return Base::retain();                                                                               \
    }                                                                                                        \
    ::Zyk::int32 release() override                                                                          \
    {                                                                                                        \
        return Base::release();                                                                              \
    }

namespace RefCountDetail
{

// The interface table of self: the part of the first listed interface for IUnknown and for
// its own ID, the part of each other listed interface for its ID, with one added reference;
// null and kNoInterface for anything else.
template <class First, class... Rest, class Self>
tresult answerInterface(Self* self, const UIDBytes& iid, void** object)
{
    void* part = nullptr;
    if (iid == First::iid || iid == IUnknown::iid)
        part = static_cast<First*>(self);
    else
        (void)((iid == Rest::iid ? (part = static_cast<Rest*>(self), true) : false) || ...);
    *object = part;
    if (!part)
        return kNoInterface;
    self->retain();
    return kResultOk;
}

} // namespace RefCountDetail

template <class... Interfaces>
class RefCounted : public Interfaces...
{
    static_assert(sizeof...(Interfaces) > 0, "a counted object implements at least one interface");

public:
    // The count a destroyed object carries while its destructor runs: references the
    // destructor takes and drops (a query of its own interfaces, a holder of itself) never
    // bring it back to zero, so the object is not destroyed a second time.
    static constexpr int32 kDestroyingCount = 0x7FFF;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        return RefCountDetail::answerInterface<Interfaces...>(this, iid, object);
    }
    // Returns the count after the increment. Relaxed: a new reference is made from an
    // existing one, which already orders everything before it.
    int32 retain() override { return retainCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Returns the count after the decrement, 0 once the object is destroyed. Acquire-release,
    // so that every use through other references happens before the destructor runs.
    int32 release() override
    {
        // The only holder skips the atomic decrement: nobody else can take a reference then,
        // and the acquire load orders the other holders' last uses before the destructor.
        if (retainCount.load(std::memory_order_acquire) == 1)
        {
            retainCount.store(kDestroyingCount, std::memory_order_relaxed);
            delete this;
            return 0;
        }
        const int32 before = retainCount.fetch_sub(1, std::memory_order_acq_rel);
        // A release that no retain paid for, or one made by the destructor itself.
        ZYK_ASSERT(before > 0 && before != kDestroyingCount);
        if (before != 1)
            return before - 1;
        retainCount.store(kDestroyingCount, std::memory_order_relaxed);
        delete this;
        return 0;
    }

    // True while somebody else holds a reference too: a holder that wants to change the
    // object in place copies it first. Acquire, so that a false answer also sees every
    // change the other holders made before they let go.
    bool isShared() const { return retainCount.load(std::memory_order_acquire) > 1; }
    // The count as it stands, for tests and diagnostics: another thread may change it the
    // next moment, so no decision of the object's users may rest on it.
    int32 getRetainCount() const { return retainCount.load(std::memory_order_relaxed); }

protected:
    RefCounted() = default;
    // A copy is a new object: it starts with its own count of 1.
    RefCounted(const RefCounted&) : Interfaces()... {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

    // Objects that must never be destroyed (interned constants) start far above any count
    // that their holders could release.
    std::atomic<int32> retainCount{1};
};

template <class... Interfaces>
class Uncounted : public Interfaces...
{
    static_assert(sizeof...(Interfaces) > 0, "an object implements at least one interface");

public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        return RefCountDetail::answerInterface<Interfaces...>(this, iid, object);
    }
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

protected:
    Uncounted() = default;
    ~Uncounted() = default;
};

template <class Interface>
class EmbeddedPart : public Interface
{
public:
    // outer must outlive the part (the part is normally its member).
    explicit EmbeddedPart(IUnknown& outer) : outer(outer) {}
    EmbeddedPart(const EmbeddedPart&) = delete;
    EmbeddedPart& operator=(const EmbeddedPart&) = delete;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        return outer.queryInterface(iid, object);
    }
    int32 retain() override { return outer.retain(); }
    int32 release() override { return outer.release(); }

protected:
    ~EmbeddedPart() = default;

private:
    IUnknown& outer;
};

} // namespace Zyk
