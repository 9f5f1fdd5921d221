// AsyncCompletionOperation: the link of chained asynchronous work. Set as the completion
// handler of another operation, it completes when that one finishes: it runs its inner
// handler with the finished operation, takes over that operation's result and moves to
// kCompleted, which calls its own completion handler, the next link. It always completes, also
// when the operation before it failed or was canceled; the inner handler reads that state.
//
// It has no run-time class of its own: it reports AsyncOperation, and its clone is a plain
// AsyncOperation with the same state, result and completion handler.
#pragma once

#include "framework/core/messaging/asyncoperation.h"

namespace Zyk
{

class AsyncCompletionOperation : public AsyncOperation, public IAsyncCompletionHandler
{
public:
    // Holds one reference on inner, which may be null.
    explicit AsyncCompletionOperation(IAsyncCompletionHandler* inner = nullptr);

    // Answers IAsyncCompletionHandler, then what AsyncOperation answers.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(AsyncOperation)

    // IAsyncCompletionHandler
    void onCompletion(IAsyncOperation* source) override;

private:
    SharedPtr<IAsyncCompletionHandler> inner;
};

} // namespace Zyk
