#include "framework/module/asynccompletionoperation.h"

namespace Zyk
{

AsyncCompletionOperation::AsyncCompletionOperation(IAsyncCompletionHandler* inner) : inner(inner) {}

tresult AsyncCompletionOperation::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAsyncCompletionHandler, iid, object)
    return AsyncOperation::queryInterface(iid, object);
}

void AsyncCompletionOperation::onCompletion(IAsyncOperation* source)
{
    // The inner handler may drop what refers to this link; it stays until it has completed.
    SharedPtr<AsyncCompletionOperation> self(this);
    setState(kStarted);
    if (SharedPtr<IAsyncCompletionHandler> handler = inner)
        handler->onCompletion(source);
    if (source)
    {
        Variant sourceResult;
        source->getResult(sourceResult);
        setResult(sourceResult);
    }
    setState(kCompleted);
}

} // namespace Zyk
