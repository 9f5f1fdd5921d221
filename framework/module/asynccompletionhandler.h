// Completion handlers: what an asynchronous operation calls when it reaches a final state.
// AsyncCompletionHandler is the base that does nothing; the two templates call a member function
// of an object or a function object with the operation. Handlers are reference counted and
// held by the operation they are set on; they run on the thread that finishes the operation.
#pragma once

#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/objects/unknown.h"

#include <utility>

namespace Zyk
{

class AsyncCompletionHandler : public Unknown, public IAsyncCompletionHandler
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    void onCompletion(IAsyncOperation*) override {}
};

// Calls (object->*function)(operation). The object is not counted: it outlives the operation
// or takes its handler away (setCompletionHandler(nullptr)) before it goes, which also keeps
// an object that holds its own operation free of a reference cycle.
template <class T>
class MemberFuncCompletionHandler : public AsyncCompletionHandler
{
public:
    using Function = void (T::*)(IAsyncOperation*);

    MemberFuncCompletionHandler(T* object, Function function) : object(object), function(function) {}

    void onCompletion(IAsyncOperation* operation) override
    {
        if (object && function)
            (object->*function)(operation);
    }

private:
    T* object;
    Function function;
};

// Calls a copy of the function object with the operation.
template <class F>
class LambdaCompletionHandler : public AsyncCompletionHandler
{
public:
    explicit LambdaCompletionHandler(F function) : function(std::move(function)) {}

    void onCompletion(IAsyncOperation* operation) override { function(operation); }

private:
    F function;
};

} // namespace Zyk
