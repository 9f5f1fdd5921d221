/*
 * Checks how an asynchronous operation reports its state, keeps its result and handles references.
 * A recording handler is set on an operation, the state is changed directly, by cancel() or by a
 * posted message, and the recorded calls are compared with the expected ones. Reference counts,
 * and a flag cleared on destruction, show who holds a handler or a result at each step. The tests
 * that post work or defer a destruction need the main loop, so their fixture claims the thread and
 * pumps the loop before each of them.
 */
#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/string.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zyk;

namespace
{

// Records which operation called it, and in which state.
class RecordingHandler final : public Unknown, public IAsyncCompletionHandler
{
public:
    struct Call
    {
        // Kept without a reference, so it is good for comparing addresses and may dangle once the
        // operation is gone.
        IAsyncOperation* operation;
        int32 state;
    };
    std::vector<Call> calls;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IAsyncCompletionHandler, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    void onCompletion(IAsyncOperation* operation) override
    {
        // The state is read during the call, so later changes to the operation don't alter what
        // was recorded.
        calls.push_back({operation, operation->getState()});
    }
};

// retain() returns the raised count, so one is taken off: an object with a single holder gives 2 -
// 1 = 1. The release restores the count before returning.
int32 countOf(IUnknown* object)
{
    int32 count = object->retain() - 1;
    object->release();
    return count;
}

// Sets whether it still exists when it goes.
class Tracked final : public Object
{
public:
    explicit Tracked(bool* alive) : alive(alive) { *alive = true; }
    ~Tracked() override { *alive = false; }

private:
    // Not owned. The flag must outlive the object, because the destructor writes to it.
    bool* alive;
};

// Gives the address a handler receives. The interface part may lie at another address than the
// operation itself, so recorded pointers are compared with this one.
IAsyncOperation* asInterface(AsyncOperation& operation)
{
    return static_cast<IAsyncOperation*>(&operation);
}

class AsyncOperationOnLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The calling thread becomes the main thread first; the pump then works off what is
        // already waiting, so that messages left by an earlier test don't reach this one.
        GetMainLoop().setMainThread();
        GetMainLoop().pump(0);
    }
};

} // namespace

TEST(AsyncOperation, StateChangesCallTheHandlerForFinalStatesOnly)
{
    struct Step
    {
        int32 setTo;
        // The total number of calls so far, not the number this step adds.
        int32 callsAfter;
    };
    // From idle: started, started again, completed, completed again, failed, back to
    // started, canceled.
    const Step steps[] = {{1, 0}, {1, 0}, {2, 1}, {2, 1}, {3, 2}, {1, 2}, {4, 3}, {0, 3}};
    auto handler = SharedPtr<RecordingHandler>::adopt(new RecordingHandler);
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    operation->setCompletionHandler(handler.get());
    // A call comes when the state changes to 2, 3 or 4. The second 2 is no change and adds none, 3
    // after 2 adds one, and going back to 1 or 0 adds none, which gives the totals 1, 1, 2, 2, 3,
    // 3 from the third step on.
    for (const Step& step : steps)
    {
        operation->setState(step.setTo);
        EXPECT_EQ(operation->getState(), step.setTo);
        EXPECT_EQ(int32(handler->calls.size()), step.callsAfter) << "after setState " << step.setTo;
    }
    // The last step set the state to 0 without a call, so the last record is still the one for 4.
    EXPECT_EQ(handler->calls.back().state, AsyncOperation::kCanceled);
    EXPECT_EQ(handler->calls.back().operation, asInterface(*operation));
}

TEST(AsyncOperation, CancelOfACompletedOperationCallsTheHandlerAgainButNotTwiceWhenCanceled)
{
    auto handler = SharedPtr<RecordingHandler>::adopt(new RecordingHandler);
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    operation->setCompletionHandler(handler.get());
    operation->setState(AsyncOperation::kCompleted);
    // Completed to canceled is a change into another final state, hence the second call. The next
    // cancel() finds the state already canceled and makes none.
    operation->cancel();
    EXPECT_EQ(operation->getState(), AsyncOperation::kCanceled);
    operation->cancel();
    ASSERT_EQ(handler->calls.size(), 2u);
    EXPECT_EQ(handler->calls[0].state, AsyncOperation::kCompleted);
    EXPECT_EQ(handler->calls[1].state, AsyncOperation::kCanceled);
}

TEST(AsyncOperation, HandlerSetOnAFinishedOperationRunsAtOnceAndNullOnlyDropsTheOldOne)
{
    auto handler = SharedPtr<RecordingHandler>::adopt(new RecordingHandler);
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    operation->setCompletionHandler(handler.get());
    EXPECT_TRUE(handler->calls.empty()); // idle: nothing yet
    operation->setCompletionHandler(nullptr);
    // The handler was dropped before this, so the failure is not recorded. The operation is now
    // finished and has no handler.
    operation->setState(AsyncOperation::kFailed);

    // Only the test's own pointer is left: the operation gave back its reference when the handler
    // was set to null.
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 1);
    // The call comes from inside setCompletionHandler, since no further state change will follow.
    // The operation then keeps the handler, and the count rises from 1 to 2.
    operation->setCompletionHandler(handler.get());
    ASSERT_EQ(handler->calls.size(), 1u);
    EXPECT_EQ(handler->calls[0].state, AsyncOperation::kFailed);
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 2);
    operation->setCompletionHandler(nullptr);
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 1);
    EXPECT_EQ(handler->calls.size(), 1u);
}

TEST(AsyncOperation, BothInterfaceIdsAnswerTheSamePart)
{
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    void* info = nullptr;
    void* full = nullptr;
    ASSERT_EQ(operation->queryInterface(IAsyncInfo::iid, &info), kResultOk);
    ASSERT_EQ(operation->queryInterface(IAsyncOperation::iid, &full), kResultOk);
    EXPECT_EQ(info, full);
    // One reference for the smart pointer and one for each of the two successful queries, so 3.
    EXPECT_EQ(countOf(static_cast<ISubject*>(operation.get())), 3);
    // Each successful query handed out a reference that has to be given back. The first pointer
    // was asked for as IAsyncInfo; using it as IAsyncOperation relies on the equal addresses
    // checked above.
    static_cast<IAsyncOperation*>(info)->release();
    static_cast<IAsyncOperation*>(full)->release();
    void* other = nullptr;
    EXPECT_EQ(operation->queryInterface(IAsyncCompletionHandler::iid, &other), kNoInterface);
}

TEST(AsyncOperation, ResultTakenBeforeCloseKeepsAHeldObjectAlive)
{
    bool alive = false;
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    {
        // The object's own pointer ends with this block, so afterwards the operation's result is
        // what keeps it alive.
        auto object = SharedPtr<Tracked>::adopt(new Tracked(&alive));
        Variant value;
        value.setObjectShared(static_cast<ISubject*>(object.get()));
        operation->setResult(value);
    }
    ASSERT_TRUE(alive);
    Variant taken;
    // The value taken must hold a reference of its own, because close() empties the operation's
    // result and would otherwise destroy the object.
    operation->getResult(taken);
    operation->close();
    EXPECT_TRUE(alive);
    Variant afterClose;
    operation->getResult(afterClose);
    EXPECT_EQ(afterClose.getType(), VariantData::kEmpty);
    EXPECT_EQ(operation->getState(), AsyncOperation::kIdle);
    // This drops the last reference, which proves that the closed operation kept none.
    taken.clear();
    EXPECT_FALSE(alive);
}

TEST(AsyncOperation, CloneKeepsStateAndHandlerAndCallsNothingUntilItChanges)
{
    auto handler = SharedPtr<RecordingHandler>::adopt(new RecordingHandler);
    auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
    operation->setCompletionHandler(handler.get());
    operation->setState(AsyncOperation::kCompleted);
    ASSERT_EQ(handler->calls.size(), 1u);
    // One reference is the test's and one the operation's. The clone adds its own, which makes 3
    // below.
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 2);

    auto clone = SharedPtr<Object>::adopt(operation->clone());
    auto* cloned = unknown_cast<AsyncOperation>(static_cast<ISubject*>(clone.get()));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getState(), AsyncOperation::kCompleted);
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 3);
    EXPECT_EQ(handler->calls.size(), 1u);

    // The clone calls the handler it shares with the original but passes itself, and the
    // original's state stays as it was.
    cloned->cancel();
    ASSERT_EQ(handler->calls.size(), 2u);
    EXPECT_EQ(handler->calls[1].operation, asInterface(*cloned));
    EXPECT_EQ(operation->getState(), AsyncOperation::kCompleted);
    clone.reset();
    EXPECT_EQ(countOf(static_cast<IAsyncCompletionHandler*>(handler.get())), 2);
}

TEST(AsyncOperation, CloneOfABorrowedResultBorrowsAndOfAHeldOneHolds)
{
    bool alive = false;
    auto object = SharedPtr<Tracked>::adopt(new Tracked(&alive));
    IUnknown* unknown = static_cast<ISubject*>(object.get());
    for (bool held : {false, true})
    {
        SCOPED_TRACE(held ? "held" : "borrowed");
        auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
        Variant value;
        held ? value.setObjectShared(unknown) : value.setObject(unknown);
        operation->setResult(value);
        // Clearing the value leaves the operation's own hold to be counted: before is 2 when the
        // result is held and 1 when it is borrowed. Cloning then makes it 3 or leaves it at 1.
        value.clear();
        int32 before = countOf(unknown);
        auto clone = SharedPtr<Object>::adopt(operation->clone());
        EXPECT_EQ(countOf(unknown), before + (held ? 1 : 0));
        Variant cloneResult;
        unknown_cast<AsyncOperation>(static_cast<ISubject*>(clone.get()))->getResult(cloneResult);
        EXPECT_EQ(cloneResult.isShared(), held);
        EXPECT_EQ(cloneResult.getObject(), unknown);
    }
    EXPECT_EQ(countOf(unknown), 1);
}

TEST(AsyncOperation, HandlerMayDropTheLastReferenceOnTheOperation)
{
    class Dropper final : public Unknown, public IAsyncCompletionHandler
    {
    public:
        // Together with the handler reference inside the operation this forms a cycle, which
        // onCompletion breaks by letting go of the operation.
        SharedPtr<AsyncOperation> operation;
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            ZYK_QUERY_INTERFACE(IAsyncCompletionHandler, iid, object)
            return Unknown::queryInterface(iid, object);
        }
        ZYK_FORWARD_RETAIN_RELEASE(Unknown)
        void onCompletion(IAsyncOperation*) override { operation.reset(); }
    };
    auto dropper = SharedPtr<Dropper>::adopt(new Dropper);
    AsyncOperation* operation = new AsyncOperation;
    // The dropper now owns the only reference. The raw pointer may be used up to the setState call
    // below and not after it.
    dropper->operation = SharedPtr<AsyncOperation>::adopt(operation);
    operation->setCompletionHandler(dropper.get());
    operation->setState(AsyncOperation::kCompleted); // the operation goes after the call
    EXPECT_FALSE(dropper->operation);
}

TEST_F(AsyncOperationOnLoop, PostedSetStateTruncatesFloatsAndReadsOtherValuesAsIdle)
{
    struct Case
    {
        Variant argument;
        int32 expected;
    };
    // Must outlive the cases: a Variant made straight from a String refers to it without holding
    // the text.
    String text("3");
    const Case cases[] = {{Variant(1.9), 1}, {Variant(int64(3)), 3}, {Variant(2.0), 2}, {Variant(text), 0}};
    for (const Case& c : cases)
    {
        auto operation = SharedPtr<AsyncOperation>::adopt(new AsyncOperation);
        operation->setState(AsyncOperation::kStarted);
        // The operation has to start in a state other than the expected one, or the check before
        // the pump would prove nothing. For 1.9, which becomes 1, it starts idle; for 3, 2 and 0
        // it starts at 1.
        if (c.expected == AsyncOperation::kStarted)
            operation->setState(AsyncOperation::kIdle);
        auto* message = new Message("setState", c.argument);
        message->post(static_cast<IObserver*>(operation.get()));
        // Posting only queues the message. The state changes during the pump that follows.
        EXPECT_NE(operation->getState(), c.expected);
        GetMainLoop().pump(0);
        EXPECT_EQ(operation->getState(), c.expected);
    }
}

TEST_F(AsyncOperationOnLoop, DeferredDestructionWaitsForTheMainLoop)
{
    bool alive = false;
    // The new object's first reference is handed over here, so the test must not release it. The
    // pump below gives it up.
    deferDestruction(static_cast<ISubject*>(new Tracked(&alive)));
    EXPECT_TRUE(alive);
    GetMainLoop().pump(0);
    EXPECT_FALSE(alive);
    // Null has to be accepted; the test only needs the call to return.
    deferDestruction(nullptr);
}
