#include "framework/module/promise.h"

#include "framework/module/asynccompletionoperation.h"

namespace Zyk
{

Promise::Promise(IAsyncOperation* held) : operation(SharedPtr<IAsyncOperation>::adopt(held))
{
    if (!operation)
    {
        auto* failed = new AsyncOperation;
        failed->setState(AsyncOperation::kFailed);
        operation = SharedPtr<IAsyncOperation>::adopt(failed);
    }
}

Promise Promise::then(IAsyncCompletionHandler* handler) const
{
    auto* link = new AsyncCompletionOperation(handler);
    // A link of its own for the returned Promise before the held operation may complete it.
    Promise next(static_cast<IAsyncOperation*>(link));
    operation->setCompletionHandler(link);
    return next;
}

Promise Promise::thenAdopting(AsyncCompletionHandler* handler) const
{
    auto owned = SharedPtr<AsyncCompletionHandler>::adopt(handler);
    return then(owned.get());
}

} // namespace Zyk
