// AsyncOperation: the handle of work that finishes later (remote file transfers, package and
// preset file tasks). It holds a state, a result and one completion handler, and calls the
// handler whenever the state becomes final, or at once when a handler is attached to an
// operation that has finished already. It does no work itself: whoever performs the work sets
// the result and the state, on its own thread or on the main thread through a posted
// "setState" message. The operation takes no locks.
//
// deferDestruction releases an object after the current call chain has returned.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct IAsyncOperation;

struct IAsyncInfo : IUnknown
{
    enum State : int32
    {
        kIdle = 0,
        kStarted = 1,
        kCompleted = 2, // this and the states above are final
        kFailed = 3,
        kCanceled = 4,
    };

    virtual int32 getState() const = 0;
    // A copy; a held string or object is held again by the copy.
    virtual void getResult(Variant& result) const = 0;
    // Moves to kCanceled and calls the handler, unless the operation is canceled already.
    virtual void cancel() = 0;
    // Drops the result; the state stays.
    virtual void close() = 0;

    // {26E783FE-62BF-427A-A544-6BD271E8DCF0}
    ZYK_DECLARE_IID(0x26E783FE, 0x62BF, 0x427A, 0xA5, 0x44, 0x6B, 0xD2, 0x71, 0xE8, 0xDC, 0xF0)
};

struct IAsyncCompletionHandler : IUnknown
{
    // The operation reached a final state.
    virtual void onCompletion(IAsyncOperation* operation) = 0;

    // {2F561B7F-36D0-4C10-8B01-B0F39D519EE4}
    ZYK_DECLARE_IID(0x2F561B7F, 0x36D0, 0x4C10, 0x8B, 0x01, 0xB0, 0xF3, 0x9D, 0x51, 0x9E, 0xE4)
};

struct IAsyncOperation : IAsyncInfo
{
    // Holds one reference on the handler and drops the old one; a handler set on a finished
    // operation is called at once. Null only drops the old one.
    virtual void setCompletionHandler(IAsyncCompletionHandler* handler) = 0;
    // Kept for the interface's layout; operations answer it without effect.
    virtual void setReserved(IUnknown* value) = 0;

    // {5395A579-E320-48DB-8B40-0FAE65B72DFD}
    ZYK_DECLARE_IID(0x5395A579, 0xE320, 0x48DB, 0x8B, 0x40, 0x0F, 0xAE, 0x65, 0xB7, 0x2D, 0xFD)
};

class AsyncOperation : public Object, public IAsyncOperation
{
    ZYK_DECLARE_CLASS(AsyncOperation, Object)
public:
    AsyncOperation() = default;
    // The same state, a Variant copy of the result (held exactly when the source's is) and the
    // same handler with a reference of its own. Copying calls no handler.
    AsyncOperation(const AsyncOperation& other);
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Stores a Variant copy of value.
    void setResult(const Variant& value);
    // A change to a final state calls the handler; setting the current state does nothing.
    // A final state does not lock the operation: the handler may run again later.
    void setState(int32 newState);

    // Object: answers IAsyncOperation and IAsyncInfo (the same part), then Object's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override;
    // "setState" with the new state as its first argument (an integer, or a float truncated
    // toward zero; anything else counts as 0).
    void notify(ISubject* subject, IMessage& message) override;

    // IAsyncOperation
    int32 getState() const override { return state; }
    void getResult(Variant& out) const override;
    void cancel() override;
    void close() override;
    void setCompletionHandler(IAsyncCompletionHandler* handler) override;
    void setReserved(IUnknown*) override {}

    static bool isFinal(int32 state) { return state >= kCompleted; }

private:
    int32 state = kIdle;
    Variant result;
    // Declared last, so destruction drops the handler before the result.
    SharedPtr<IAsyncCompletionHandler> handler;

    void callHandler();
};

// Takes over the caller's reference on object and releases it from the main loop once the
// current call chain has returned. Nothing for null.
void deferDestruction(IUnknown* object);

} // namespace Zyk
