#include "framework/core/messaging/asyncoperation.h"

#include "framework/core/messaging/message.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_HIDDEN(AsyncOperation, Object)

namespace
{

// Receives the "deferDestruction" messages of this module; the object goes when the delivered
// message is released. Static for the module's life; at unload it drops what still waits.
class DeferredDestroyer final : public Uncounted<IObserver>
{
public:
    DeferredDestroyer() = default;
    DeferredDestroyer(const DeferredDestroyer&) = delete;
    DeferredDestroyer& operator=(const DeferredDestroyer&) = delete;
    ~DeferredDestroyer() { GetSignalHandler().cancelMessages(this); }

    void notify(ISubject*, IMessage&) override {}
};

DeferredDestroyer& deferredDestroyer()
{
    static DeferredDestroyer destroyer;
    return destroyer;
}

int32 stateFromArgument(const Variant& value)
{
    switch (value.getType())
    {
    case VariantData::kInt:
    case VariantData::kFloat:
        return value.asInt();
    default:
        return AsyncOperation::kIdle;
    }
}

} // namespace

AsyncOperation::AsyncOperation(const AsyncOperation& other)
    : Object(other), IAsyncOperation(), state(other.state), result(other.result), handler(other.handler)
{
}

tresult AsyncOperation::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAsyncOperation, iid, object)
    ZYK_QUERY_INTERFACE(IAsyncInfo, iid, object)
    return Object::queryInterface(iid, object);
}

Object* AsyncOperation::clone() const
{
    return new AsyncOperation(*this);
}

void AsyncOperation::setResult(const Variant& value)
{
    result.clear();
    result = value;
}

void AsyncOperation::setState(int32 newState)
{
    if (newState == state)
        return;
    state = newState;
    if (isFinal(newState))
        callHandler();
}

void AsyncOperation::callHandler()
{
    // The handler may drop the last reference on this operation or replace its handler; both
    // stay alive until it returns.
    SharedPtr<IAsyncCompletionHandler> current = handler;
    if (!current)
        return;
    SharedPtr<AsyncOperation> self(this);
    current->onCompletion(this);
}

void AsyncOperation::notify(ISubject*, IMessage& message)
{
    if (isMessage(message, "setState"))
        setState(stateFromArgument(message.getArg(0)));
}

void AsyncOperation::getResult(Variant& out) const
{
    out = result;
}

void AsyncOperation::cancel()
{
    if (state == kCanceled)
        return;
    state = kCanceled;
    callHandler();
}

void AsyncOperation::close()
{
    result.clear();
}

void AsyncOperation::setCompletionHandler(IAsyncCompletionHandler* newHandler)
{
    handler = SharedPtr<IAsyncCompletionHandler>(newHandler);
    if (newHandler && isFinal(state))
        callHandler();
}

void deferDestruction(IUnknown* object)
{
    if (!object)
        return;
    // The message holds its own reference; the caller's ends here, once the message is posted.
    auto callersReference = SharedPtr<IUnknown>::adopt(object);
    auto* message = new Message("deferDestruction", Variant::heldObject(object));
    GetSignalHandler().postMessage(&deferredDestroyer(), message, 0);
}

} // namespace Zyk
