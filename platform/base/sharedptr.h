// RAII holders of reference-counted interfaces. New code never pairs retain and release by
// hand: it holds references in these.
#pragma once

#include "platform/base/unknown.h"

#include <utility>

namespace Zyk
{

// Holds one reference on T (anything with retain and release).
template <class T>
class SharedPtr
{
public:
    SharedPtr() = default;
    // Takes a new reference on ptr.
    SharedPtr(T* ptr) : ptr(ptr)
    {
        if (ptr)
            ptr->retain();
    }
    SharedPtr(const SharedPtr& other) : SharedPtr(other.ptr) {}
    SharedPtr(SharedPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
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
    SharedPtr& operator=(T* other)
    {
        assign(other);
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
