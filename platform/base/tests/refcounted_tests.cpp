/*
 * Checks reference counting and interface queries of RefCounted, Uncounted and EmbeddedPart with
 * small classes built on the interfaces declared here. A counted object starts with one reference,
 * which a test either releases by hand or lets a SharedPtr adopt; a counter outside the object
 * then shows how often its destructor ran. Queries are checked for the address they return and for
 * the reference that comes with it. The threaded tests start their threads' work or releases
 * together on a latch and look at the results after joining.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace Zyk;

namespace
{

struct IFirst : IUnknown
{
    ZYK_DECLARE_IID(0xA1A1A1A1, 0x0001, 0x0001, 1, 1, 1, 1, 1, 1, 1, 1)
    virtual int32 first() = 0;
};

struct ISecond : IUnknown
{
    ZYK_DECLARE_IID(0xA2A2A2A2, 0x0002, 0x0002, 2, 2, 2, 2, 2, 2, 2, 2)
    virtual int32 second() = 0;
};

struct IDerived : IFirst
{
    ZYK_DECLARE_IID(0xA3A3A3A3, 0x0003, 0x0003, 3, 3, 3, 3, 3, 3, 3, 3)
};

// No class here lists it, so a query for its ID has to fail.
struct INowhere : IUnknown
{
    ZYK_DECLARE_IID(0xA4A4A4A4, 0x0004, 0x0004, 4, 4, 4, 4, 4, 4, 4, 4)
};

// Counts how often its destructor runs, so a second destruction shows even where the memory
// checker would not (the counter lives outside the object).
class Probe final : public RefCounted<IFirst, ISecond>
{
public:
    explicit Probe(std::atomic<int>* destructions) : destructions(destructions) {}

    int32 first() override { return 1; }
    int32 second() override { return 2; }

    // Makes the destructor take and drop references of its own, as a destructor does that
    // hands the object to a helper or queries one of its interfaces.
    bool touchItselfWhenDestroyed = false;

private:
    std::atomic<int>* destructions;

    // Private, so a test can neither put a Probe on the stack nor delete it directly and has to go
    // through release.
    ~Probe() override
    {
        if (touchItselfWhenDestroyed)
        {
            void* part = nullptr;
            // A successful query takes a reference, which the release below gives back.
            if (queryInterface(ISecond::iid, &part) == kResultOk)
                static_cast<ISecond*>(part)->release();
            // Retains here and releases at the end of the block, a second pair of count changes
            // during destruction.
            SharedPtr<IFirst> holder(static_cast<IFirst*>(this));
        }
        destructions->fetch_add(1);
    }
};

} // namespace

TEST(RefCounted, ANewObjectHoldsTheCreatorsReferenceAndTheLastReleaseDestroysIt)
{
    std::atomic<int> destructions{0};
    auto* probe = new Probe(&destructions);
    EXPECT_FALSE(probe->isShared());
    EXPECT_EQ(probe->retain(), 2);
    EXPECT_TRUE(probe->isShared());
    EXPECT_EQ(probe->release(), 1);
    EXPECT_FALSE(probe->isShared());
    EXPECT_EQ(destructions.load(), 0);
    // The probe is gone after this call; the check below reads only the counter outside it.
    EXPECT_EQ(probe->release(), 0);
    EXPECT_EQ(destructions.load(), 1);
}

TEST(RefCounted, AHolderAdoptsTheCreationReference)
{
    std::atomic<int> destructions{0};
    {
        // Takes over the reference the object was created with; adding another would leave one
        // that nobody releases.
        auto held = SharedPtr<Probe>::adopt(new Probe(&destructions));
        SharedPtr<Probe> second = held;
        EXPECT_TRUE(held->isShared());
        second.reset();
        EXPECT_FALSE(held->isShared());
    }
    EXPECT_EQ(destructions.load(), 1);
}

TEST(RefCounted, ReferencesTakenAndDroppedByTheDestructorDoNotDestroyTheObjectAgain)
{
    std::atomic<int> destructions{0};
    auto* probe = new Probe(&destructions);
    probe->touchItselfWhenDestroyed = true;
    EXPECT_EQ(probe->release(), 0);
    EXPECT_EQ(destructions.load(), 1);
}

TEST(RefCounted, TheDestructorSeesTheDestroyingCountInsteadOfZero)
{
    // A destructor's own retain starts from the guard value, far from the zero that would
    // destroy the object again.
    struct Watcher final : RefCounted<IFirst>
    {
        // Points outside the object, because the value is read after the object is destroyed.
        int32* seen;
        explicit Watcher(int32* seen) : seen(seen) {}
        int32 first() override { return 0; }
        ~Watcher() override
        {
            *seen = retain();
            release();
        }
    };
    int32 seen = 0;
    (new Watcher(&seen))->release();
    // retain returns the count after adding, so one retain on top of the guard value gives the
    // guard value plus 1.
    EXPECT_EQ(seen, Watcher::kDestroyingCount + 1);
}

TEST(RefCounted, TheTableAnswersEachListedInterfaceAndIUnknownWithAReference)
{
    std::atomic<int> destructions{0};
    auto probe = SharedPtr<Probe>::adopt(new Probe(&destructions));
    struct Case
    {
        const char* name;
        UIDBytes iid;
        // Each interface part of a Probe has its own address, so the pointer is cast to the
        // interface before it becomes void*; casting the Probe pointer straight to void* would
        // lose that adjustment.
        void* expected;
    };
    const Case cases[] = {
        {"first", IFirst::iid, static_cast<IFirst*>(probe.get())},
        {"second", ISecond::iid, static_cast<ISecond*>(probe.get())},
        {"IUnknown is the first interface's part", IUnknown::iid, static_cast<IFirst*>(probe.get())},
    };
    for (const Case& c : cases)
    {
        void* part = nullptr;
        EXPECT_EQ(probe->queryInterface(c.iid, &part), kResultOk) << c.name;
        EXPECT_EQ(part, c.expected) << c.name;
        // The query raised the count from 1 to 2, so this release answers 1 and leaves the next
        // case the same start.
        EXPECT_EQ(probe->release(), 1) << c.name << ": the answer carried one reference";
    }
    // If both parts had one address, the checks above could not tell a right answer from the other
    // part.
    EXPECT_NE(static_cast<void*>(static_cast<IFirst*>(probe.get())),
              static_cast<void*>(static_cast<ISecond*>(probe.get())));
}

TEST(RefCounted, TheTableAnswersAnUnknownInterfaceWithNullAndTakesNoReference)
{
    std::atomic<int> destructions{0};
    auto probe = SharedPtr<Probe>::adopt(new Probe(&destructions));
    void* part = &destructions; // not null, so a missing reset shows
    EXPECT_EQ(probe->queryInterface(INowhere::iid, &part), kNoInterface);
    EXPECT_EQ(part, nullptr);
    EXPECT_FALSE(probe->isShared());
}

TEST(RefCounted, AnOverrideAnswersAnInheritedInterfaceAndHandsTheRestToTheTable)
{
    struct Stream final : RefCounted<IDerived>
    {
        int32 first() override { return 3; }
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            // The base class is given IDerived alone, so the ID of its parent IFirst is answered
            // here and other IDs go on to the table.
            ZYK_QUERY_INTERFACE(IFirst, iid, object)
            return RefCounted::queryInterface(iid, object);
        }
    };
    auto stream = SharedPtr<Stream>::adopt(new Stream);
    for (const UIDBytes& iid : {IFirst::iid, IDerived::iid, IUnknown::iid})
    {
        void* part = nullptr;
        // Has to stop the test on failure, since `part` is used below.
        ASSERT_EQ(stream->queryInterface(iid, &part), kResultOk);
        EXPECT_EQ(part, static_cast<IDerived*>(stream.get()));
        // IUnknown, IFirst and IDerived form a single chain of inheritance here, so the same
        // address serves whichever of the three was asked for.
        static_cast<IUnknown*>(part)->release();
    }
    void* part = nullptr;
    EXPECT_EQ(stream->queryInterface(ISecond::iid, &part), kNoInterface);
    EXPECT_FALSE(stream->isShared());
}

TEST(RefCounted, ACopyStartsWithItsOwnSingleReference)
{
    struct Value final : RefCounted<IFirst>
    {
        int32 number = 7;
        int32 first() override { return number; }
    };
    auto original = SharedPtr<Value>::adopt(new Value);
    SharedPtr<Value> alsoOriginal = original;
    // The original's count is 2 at this moment. Were it copied along, the new object would report
    // itself shared, and its only holder could not destroy it.
    auto copy = SharedPtr<Value>::adopt(new Value(*original));
    EXPECT_EQ(copy->number, 7);
    EXPECT_FALSE(copy->isShared());
    EXPECT_TRUE(original->isShared());
}

TEST(RefCounted, ForwardsOfAnInterfaceBesideTheBaseReachTheBasesCount)
{
    // A class that adds an interface beside a counting base: without the forwards it would
    // not compile, with wrong ones its two parts would count apart.
    struct Base : RefCounted<IFirst>
    {
        int32 first() override { return 1; }
    };
    struct Both final : Base, ISecond
    {
        std::atomic<int>* destructions;
        explicit Both(std::atomic<int>* destructions) : destructions(destructions) {}
        ~Both() override { destructions->fetch_add(1); }
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            // Base's table lists only IFirst, so the interface added beside it has to be answered
            // here.
            ZYK_QUERY_INTERFACE(ISecond, iid, object)
            return Base::queryInterface(iid, object);
        }
        ZYK_FORWARD_RETAIN_RELEASE(Base)
        int32 second() override { return 2; }
    };
    std::atomic<int> destructions{0};
    auto* both = new Both(&destructions);
    // Points to the ISecond part, whose retain and release must reach the count kept in Base.
    ISecond* second = both;
    EXPECT_EQ(second->retain(), 2);
    EXPECT_TRUE(both->isShared());
    void* part = nullptr;
    // Raises the count to 3: creation, the retain above and this answer. The three releases below
    // bring it to 2, 1 and 0, the last one through the other part.
    ASSERT_EQ(static_cast<IFirst*>(both)->queryInterface(ISecond::iid, &part), kResultOk);
    EXPECT_EQ(part, second);
    EXPECT_EQ(second->release(), 2);
    EXPECT_EQ(second->release(), 1);
    EXPECT_EQ(static_cast<IFirst*>(both)->release(), 0);
    EXPECT_EQ(destructions.load(), 1);
}

TEST(RefCounted, ThreadsRetainingAndReleasingTogetherLeaveTheCountExact)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> destructions{0};
    auto* probe = new Probe(&destructions);
    // Holds the threads until all eight have arrived, so their loops overlap instead of running
    // one after another.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                start.arrive_and_wait();
                for (int i = 0; i < kRounds; ++i)
                {
                    // Each round takes two references, here and by the query, and drops two. The
                    // creator's own reference keeps the count at 1 or more throughout, so no
                    // thread can destroy the probe.
                    probe->retain();
                    void* part = nullptr;
                    probe->queryInterface(ISecond::iid, &part);
                    static_cast<ISecond*>(part)->release();
                    probe->release();
                }
            });
    for (auto& thread : threads)
        thread.join();
    // Only the creation reference may be left; a lost increment or decrement among the threads
    // would show here or in the destruction count.
    EXPECT_FALSE(probe->isShared());
    EXPECT_EQ(destructions.load(), 0);
    probe->release();
    EXPECT_EQ(destructions.load(), 1);
}

TEST(RefCounted, TheLastOfManyConcurrentReleasesDestroysOnceAfterEveryOtherHoldersWrites)
{
    // Each thread writes into the object through its own reference and then lets go. The
    // destructor, run by whichever release is last, reads every write: the acquire-release
    // order of release makes them visible (a thread sanitizer checks that it does).
    constexpr int kThreads = 8;
    struct Shared final : RefCounted<IFirst>
    {
        // One slot per thread, so the plain ints are written without two threads touching the same
        // one.
        std::array<int, kThreads> written{};
        std::atomic<int>* sum;
        std::atomic<int>* destructions;
        Shared(std::atomic<int>* sum, std::atomic<int>* destructions) : sum(sum), destructions(destructions)
        {
        }
        int32 first() override { return 0; }
        ~Shared() override
        {
            int total = 0;
            for (int value : written)
                total += value;
            // Both results go to atomics on the test's stack, which outlive the object.
            sum->store(total);
            destructions->fetch_add(1);
        }
    };
    // Which thread releases last varies from run to run, so the race is repeated with a fresh
    // object.
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> sum{0};
        std::atomic<int> destructions{0};
        auto* shared = new Shared(&sum, &destructions);
        // Starts at 1 because the creation reference serves as one thread's own: 1 plus 7 retains
        // makes 8 references for 8 threads.
        for (int t = 1; t < kThreads; ++t)
            shared->retain();
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    // Must come before this thread's release, after which the object may already
                    // be gone. `t` is captured by value because the loop goes on changing it while
                    // the threads run.
                    shared->written[std::size_t(t)] = t + 1;
                    // All writes are done before any thread passes, so the eight releases fall
                    // close together.
                    start.arrive_and_wait();
                    shared->release();
                });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(destructions.load(), 1);
        // The threads wrote 1 to 8, so the destructor's sum is 8 * 9 / 2 = 36.
        EXPECT_EQ(sum.load(), kThreads * (kThreads + 1) / 2);
    }
}

TEST(Uncounted, RetainAndReleaseAnswerOneAndNeverDestroy)
{
    struct Service final : Uncounted<IFirst, ISecond>
    {
        int32 first() override { return 1; }
        int32 second() override { return 2; }
    };
    Service service; // on the stack: a destruction would be a fault the memory checker reports
    EXPECT_EQ(service.retain(), 1);
    EXPECT_EQ(service.release(), 1);
    // One release more than there were retains, and the answer is still 1.
    EXPECT_EQ(service.release(), 1);
    void* part = nullptr;
    ASSERT_EQ(service.queryInterface(ISecond::iid, &part), kResultOk);
    EXPECT_EQ(part, static_cast<ISecond*>(&service));
    ASSERT_EQ(service.queryInterface(IUnknown::iid, &part), kResultOk);
    EXPECT_EQ(part, static_cast<IFirst*>(&service));
    EXPECT_EQ(service.queryInterface(INowhere::iid, &part), kNoInterface);
    // `part` still held the IFirst address from the query before, so null shows that the failed
    // query cleared it.
    EXPECT_EQ(part, nullptr);
}

TEST(EmbeddedPart, SharesItsOwnersCountAndInterfaces)
{
    struct Part final : EmbeddedPart<ISecond>
    {
        explicit Part(IUnknown& outer) : EmbeddedPart(outer) {}
        int32 second() override { return 2; }
    };
    struct Owner final : RefCounted<IFirst>
    {
        // Bases are built before members, so the IUnknown passed to the part already exists.
        Part part{*this};
        std::atomic<int>* destructions;
        explicit Owner(std::atomic<int>* destructions) : destructions(destructions) {}
        ~Owner() override { destructions->fetch_add(1); }
        int32 first() override { return 1; }
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            // Owner does not derive from ISecond, so the answer is the address of the member
            // instead of a cast of the owner.
            ZYK_QUERY_PART(ISecond, &part, iid, object)
            return RefCounted::queryInterface(iid, object);
        }
    };
    std::atomic<int> destructions{0};
    auto* owner = new Owner(&destructions);
    ISecond& part = owner->part;
    EXPECT_EQ(part.retain(), 2);
    EXPECT_TRUE(owner->isShared());
    void* found = nullptr;
    // Asked through the part, yet answered with the owner's interface; the reference it takes
    // brings the shared count to 3.
    ASSERT_EQ(part.queryInterface(IFirst::iid, &found), kResultOk);
    EXPECT_EQ(found, static_cast<IFirst*>(owner));
    EXPECT_EQ(part.release(), 2);
    EXPECT_EQ(part.release(), 1);
    // The last reference goes through the part and destroys the owner with the part inside it, so
    // `part` must not be used afterwards.
    EXPECT_EQ(part.release(), 0);
    EXPECT_EQ(destructions.load(), 1);
}
