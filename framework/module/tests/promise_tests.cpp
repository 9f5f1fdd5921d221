/*
 * Drives chains of promises by hand through setState and setResult on their first operation. Each
 * then() gives a new promise with an operation of its own, which completes once its handler has
 * run, so one final state travels down the whole chain. StepLog and Listener note what the
 * handlers were given. The last test takes a single link out of the chain and calls its completion
 * handler directly.
 */
#include "framework/module/asynccompletionoperation.h"
#include "framework/module/promise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

struct Step
{
    std::string who;
    // Not owned: a test may follow this pointer only while something else keeps the operation
    // alive.
    IAsyncOperation* operation;
    int32 state;
};

// Writes down who ran, with which operation and in which state.
class StepLog
{
public:
    std::vector<Step> steps;
    // The name is copied into the handler but the log is captured by address, so the log must
    // outlive every promise that can still call it.
    auto recorder(std::string who)
    {
        return [this, who](IAsyncOperation* operation) {
            steps.push_back({who, operation, operation ? operation->getState() : -1});
        };
    }
};

class Listener
{
public:
    int32 heardState = -1;
    void onDone(IAsyncOperation* operation) { heardState = operation->getState(); }
};

int64 resultOf(IAsyncOperation* operation)
{
    Variant value;
    operation->getResult(value);
    return value.asInt64();
}

} // namespace

TEST(Promise, OfNullHoldsAFailedOperationAndThenRunsAtOnce)
{
    StepLog log;
    Promise failed(nullptr);
    ASSERT_NE(failed.getOperation(), nullptr);
    EXPECT_EQ(failed.getOperation()->getState(), AsyncOperation::kFailed);

    // The operation has already failed, so the handler runs inside then() and its step is there on
    // the next line.
    Promise next = failed.then(log.recorder("x"));
    ASSERT_EQ(log.steps.size(), 1u);
    EXPECT_EQ(log.steps[0].operation, failed.getOperation());
    EXPECT_EQ(log.steps[0].state, AsyncOperation::kFailed);
    EXPECT_EQ(next.getOperation()->getState(), AsyncOperation::kCompleted);
}

TEST(Promise, ChainRunsInOrderPassesTheResultOnAndAlwaysCompletes)
{
    StepLog log;
    auto* first = new AsyncOperation;
    Promise start(first);
    Listener listener;
    Promise last = start.then(log.recorder("x")).then(log.recorder("y")).then(&listener, &Listener::onDone);
    EXPECT_TRUE(log.steps.empty());
    EXPECT_EQ(last.getOperation()->getState(), AsyncOperation::kIdle);

    // Started is no final state, so no handler may run yet.
    first->setState(AsyncOperation::kStarted);
    EXPECT_TRUE(log.steps.empty());
    // The result has to be in place first, because the final state below runs the whole chain
    // before setState returns.
    first->setResult(Variant(int64(42)));
    first->setState(AsyncOperation::kFailed);

    ASSERT_EQ(log.steps.size(), 2u);
    EXPECT_EQ(log.steps[0].who, "x");
    EXPECT_EQ(log.steps[0].operation, static_cast<IAsyncOperation*>(first));
    EXPECT_EQ(log.steps[0].state, AsyncOperation::kFailed);
    EXPECT_EQ(log.steps[1].who, "y");
    // y hears the link after x, completed although the first operation failed, and carrying
    // its result.
    EXPECT_EQ(log.steps[1].state, AsyncOperation::kCompleted);
    EXPECT_EQ(resultOf(log.steps[1].operation), 42);
    EXPECT_EQ(listener.heardState, AsyncOperation::kCompleted);
    EXPECT_EQ(last.getOperation()->getState(), AsyncOperation::kCompleted);
    EXPECT_EQ(resultOf(last.getOperation()), 42);
}

TEST(Promise, ChainOutlivesThePromisesThatBuiltIt)
{
    StepLog log;
    auto* first = new AsyncOperation;
    // Holds the operation once the temporary promises are gone; without it the setState below
    // could reach a deleted object.
    SharedPtr<AsyncOperation> keep(first);
    {
        Promise(first).then(log.recorder("a")).then(log.recorder("b"));
    }
    first->setState(AsyncOperation::kCompleted);
    ASSERT_EQ(log.steps.size(), 2u);
    EXPECT_EQ(log.steps[1].who, "b");
}

TEST(AsyncCompletionOperation, AnswersTheHandlerInterfaceButClonesIntoAPlainOperation)
{
    auto link = SharedPtr<AsyncCompletionOperation>::adopt(new AsyncCompletionOperation);
    EXPECT_TRUE(link->isClass(AsyncOperation::kClass));
    UnknownPtr<IAsyncCompletionHandler> handler(static_cast<IAsyncOperation*>(link.get()));
    EXPECT_TRUE(handler);

    auto source = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    source->setResult(Variant(int64(7)));
    // No state was set on the source: the call itself completes the link, which takes over the
    // result 7.
    link->onCompletion(source.get());
    EXPECT_EQ(link->getState(), AsyncOperation::kCompleted);

    auto clone = SharedPtr<Object>::adopt(link->clone());
    auto* plain = unknown_cast<AsyncOperation>(static_cast<ISubject*>(clone.get()));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getState(), AsyncOperation::kCompleted);
    EXPECT_EQ(resultOf(plain), 7);
    UnknownPtr<IAsyncCompletionHandler> notAHandler(static_cast<ISubject*>(clone.get()));
    // The clone keeps state and result but can no longer be hooked up as a handler.
    EXPECT_FALSE(notAHandler);
}
