// RAII holders of reference-counted interfaces. New code never pairs retain and release by
// hand: it holds references in these. A raw pointer becomes a holder only by saying how: the
// explicit constructor adds a reference, adopt takes over one the caller owns, makeShared
// creates the object.
#pragma once

#include "platform/base/unknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Zyk
{

// Holds one reference on T (anything with retain and release).
template <class T>
class SharedPtr
{
public:
    SharedPtr() = default;
    SharedPtr(std::nullptr_t) {}
    // Takes a new reference on ptr; explicit so that a borrowed pointer never turns into a
    // holder unnoticed (an owned one is adopted instead). For the same reason a raw pointer is
    // not assigned: assign SharedPtr<T>(ptr) or adopt(ptr).
    explicit SharedPtr(T* ptr) : ptr(ptr)
    {
        if (ptr)
            ptr->retain();
    }
    SharedPtr(const SharedPtr& other) : SharedPtr(other.ptr) {}
    SharedPtr(SharedPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    // A holder of a derived class converts to a holder of its base (or interface).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(const SharedPtr<U>& other) : SharedPtr(static_cast<T*>(other.get()))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(SharedPtr<U>&& other) noexcept : ptr(other.detach())
    {
    }
    ~SharedPtr() { reset(); }

    SharedPtr& operator=(const SharedPtr& other)
    {
        assign(other.ptr);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ptr = std::exchange(other.ptr, nullptr);
        }
        return *this;
    }
    SharedPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (a create function's result).
    static SharedPtr adopt(T* owned)
    {
        SharedPtr p;
        p.ptr = owned;
        return p;
    }
    // Hands the held reference to the caller.
    T* detach() { return std::exchange(ptr, nullptr); }
    void reset()
    {
        if (T* old = std::exchange(ptr, nullptr))
            old->release();
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const SharedPtr& other) const { return ptr == other.ptr; }

private:
    T* ptr = nullptr;

    void assign(T* other)
    {
        if (other)
            other->retain();
        reset();
        ptr = other;
    }
};

// Creates a T and holds its creation reference (the count starts at 1, which the holder adopts).
template <class T, class... Args>
SharedPtr<T> makeShared(Args&&... args)
{
    return SharedPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Queries interface I on an object and holds the result (empty when not answered).
template <class I>
class UnknownPtr
{
public:
    UnknownPtr() = default;
    explicit UnknownPtr(IUnknown* object)
    {
        void* out = nullptr;
        if (object && object->queryInterface(I::iid, &out) == kResultOk)
            held = SharedPtr<I>::adopt(static_cast<I*>(out));
    }
    I* get() const { return held.get(); }
    I* operator->() const { return held.get(); }
    explicit operator bool() const { return bool(held); }

private:
    SharedPtr<I> held;
};

} // namespace Zyk
