// Promise: a value that holds one asynchronous operation and chains work onto it. then(X) makes
// a new link (AsyncCompletionOperation) that runs X when the held operation finishes, and
// returns a Promise of that link, so
//     Promise(startDownload()).then(this, &Panel::onDownloaded).then([](IAsyncOperation* op) { ... });
// runs the steps in order. A Promise never holds null: a null operation stands for one that
// has failed, on which then runs its handler at once.
#pragma once

#include "framework/module/asynccompletionhandler.h"

#include <type_traits>
#include <utility>

namespace Zyk
{

class Promise
{
public:
    // Takes over the caller's reference on operation.
    explicit Promise(IAsyncOperation* operation);
    Promise(const Promise&) = default;
    Promise(Promise&&) = default;
    Promise& operator=(const Promise&) = default;
    Promise& operator=(Promise&&) = default;
    ~Promise() = default;

    // Never null; not counted for the caller.
    IAsyncOperation* getOperation() const { return operation.get(); }

    // The handler runs with the held operation when it finishes; the returned Promise's
    // operation completes after it, carrying the held operation's result. Replaces any
    // completion handler the held operation had.
    Promise then(IAsyncCompletionHandler* handler) const;

    template <class T>
    Promise then(T* object, void (T::*function)(IAsyncOperation*)) const
    {
        return thenAdopting(new MemberFuncCompletionHandler<T>(object, function));
    }

    template <class F>
    requires std::is_invocable_v<F&, IAsyncOperation*> Promise then(F function)
    const { return thenAdopting(new LambdaCompletionHandler<F>(std::move(function))); }

private:
    SharedPtr<IAsyncOperation> operation;

    // Takes over the creation reference of handler.
    Promise thenAdopting(AsyncCompletionHandler* handler) const;
};

} // namespace Zyk
