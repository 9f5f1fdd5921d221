/*
 * Exercises reference counting, interface queries, casts, property lists and signals on a few
 * small classes defined at the top. The tests read the count from the return values of retain and
 * release, which answer the new count. An object made with new starts with one reference, which
 * SharedPtr::adopt takes over without adding another; the expected counts below rest on that. The
 * signal test also goes through the shared signal handler, where deferred messages wait until
 * dispatchPending is called.
 */
#include "platform/zyktext/cstring.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// An id that Fader and Object do not answer, for the failing query.
constexpr UIDBytes kOtherInterface{0x01020304, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

struct IFader : IUnknown
{
    virtual int32 position() const = 0;
    ZYK_DECLARE_IID(0x5E0B6A10, 0x0B2C, 0x4D5E, 0x9F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76)
};

class Fader : public Object, public IFader
{
    ZYK_DECLARE_CLASS(Fader, Object)

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IFader, iid, object)
        return Object::queryInterface(iid, object);
    }
    // Retain and release are declared on both the Object side and the IFader side; both go to
    // Object's count, so a reference taken through either is the same kind of reference.
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    int32 position() const override { return 7; }
};
ZYK_DEFINE_CLASS(Fader, Object)

// A destructor that takes and drops references to itself, as cleanup code often does.
class SelfQuerying : public Object
{
public:
    // The counter is borrowed and must outlive the object, since the destructor writes to it.
    explicit SelfQuerying(int* destructions) : destructions(destructions) {}
    ~SelfQuerying() override
    {
        // Counted before the query, so that a second run of the destructor would show as 2.
        ++*destructions;
        // Object reaches IUnknown by more than one base, so the cast names the one to query
        // through. The pointer drops its reference at the end of this body, while the destruction
        // is still under way.
        UnknownPtr<IObject> self(static_cast<ISubject*>(this));
        EXPECT_TRUE(bool(self));
    }

private:
    int* destructions;
};

struct Names : IPropertyCollector
{
    std::vector<std::string> names;
    // Copies the text, so the collected names do not depend on the life of the caller's pointer.
    void addPropertyName(const char* name) override { names.push_back(name); }
};

class Channel : public Object
{
    ZYK_DECLARE_CLASS(Channel, Object)
};
ZYK_DEFINE_CLASS(Channel, Object)
const PropertyDefinition kChannelProperties[] = {
    {"name", 0x301, nullptr}, {"parent", 2, nullptr}, {nullptr, 0, nullptr}};
// The entry with the null name ends the table; it is not reported as a property.
ZYK_DEFINE_CLASS_PROPERTIES(Channel, kChannelProperties)

class InputChannel : public Channel
{
    ZYK_DECLARE_CLASS(InputChannel, Channel)
};
ZYK_DEFINE_CLASS(InputChannel, Channel)
const PropertyDefinition kInputProperties[] = {{"gain", 0, nullptr}, {nullptr, 0, nullptr}};
ZYK_DEFINE_CLASS_PROPERTIES(InputChannel, kInputProperties)

// Records every message it is told of.
class Listener : public Object
{
public:
    std::vector<std::string> heard;
    void notify(ISubject*, IMessage&) override { heard.push_back("message"); }
};

// A minimal message for the signal paths; the framework's own message class comes later.
class Ping final : public Unknown, public IMessage
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // IMessage is not answered here: the signal calls take a Ping as a message directly,
        // without a query.
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    // With an argument count of 0 no index is valid; the empty value is answered whatever the
    // index.
    const Variant& getArg(int32) const override { return none; }

private:
    CString id = "ping";
    Variant none;
};

// Gives back, while it is destroyed, a reference it never took.
class OverReleasing final : public Unknown
{
public:
    ~OverReleasing() override { release(); }
};

} // namespace

TEST(Unknown, CountsFromOneAndRetainAnswersTheNewCount)
{
    auto* object = new Object;
    EXPECT_EQ(object->retain(), 2);
    EXPECT_EQ(object->retain(), 3);
    EXPECT_EQ(object->release(), 2);
    EXPECT_EQ(object->release(), 1);
    // The last release destroys the object, so the pointer must not be used after this line.
    EXPECT_EQ(object->release(), 0);
}

TEST(Unknown, DestructorMayTakeAndDropReferencesWithoutASecondDestruction)
{
    int destructions = 0;
    auto* object = new SelfQuerying(&destructions);
    // The count goes from 1 to 0 and the destructor runs. Its UnknownPtr then retains and
    // releases; if that release were taken for a last one, the object would be destroyed again.
    EXPECT_EQ(object->release(), 0);
    EXPECT_EQ(destructions, 1);
}

TEST(UnknownDeathTest, AReleaseThatNoRetainPaidForStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out with NDEBUG";
#else
    // This style starts the test program afresh for the child instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The outer release is the valid one and starts the destructor; the release inside the
    // destructor then fails the asserted condition. The text is matched against what the child
    // writes to stderr.
    EXPECT_DEATH((new OverReleasing)->release(),
                 "### ASSERT FAILED: before > 0 && before != kDestroyingCount");
#endif
}

TEST(Object, QueryInterfaceFollowsTheTable)
{
    auto fader = SharedPtr<Fader>::adopt(new Fader);
    // Starts out non-null, so the null found after the refused query shows that the query cleared
    // it.
    void* out = &out;
    EXPECT_EQ(fader->queryInterface(kOtherInterface, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);

    // IObjectCast comes without a reference.
    ASSERT_EQ(fader->queryInterface(IObjectCast::iid, &out), kResultOk);
    // The holder has 1; an answer of 2 here proves that the IObjectCast query added nothing.
    EXPECT_EQ(fader->retain(), 2);
    fader->release();

    void* unknown = nullptr;
    void* subject = nullptr;
    ASSERT_EQ(fader->queryInterface(IUnknown::iid, &unknown), kResultOk);
    ASSERT_EQ(fader->queryInterface(ISubject::iid, &subject), kResultOk);
    // Object has several interface bases, yet IUnknown must have one answer, the ISubject base,
    // because callers compare IUnknown pointers for identity.
    EXPECT_EQ(unknown, subject);
    EXPECT_EQ(unknown, static_cast<ISubject*>(fader.get()));
    // One reference of the holder, one for each of the two queries and this one make 4. The three
    // releases below bring it back to 1.
    EXPECT_EQ(fader->retain(), 4);
    fader->release();
    static_cast<IUnknown*>(unknown)->release();
    static_cast<ISubject*>(subject)->release();

    // A derived class's own interface first, the base's after it.
    UnknownPtr<IFader> part(static_cast<IObject*>(fader.get()));
    ASSERT_TRUE(bool(part));
    EXPECT_EQ(part->position(), 7);
    // Asked through the IFader pointer, the query still reaches the interfaces that Object
    // answers.
    UnknownPtr<IObserver> observer(part.get());
    EXPECT_TRUE(bool(observer));
}

TEST(Object, IdentityOrderingAndHash)
{
    auto a = SharedPtr<Object>::adopt(new Object);
    auto b = SharedPtr<Object>::adopt(new Object);
    EXPECT_EQ(a->compare(*a), 0);
    // Which of the two comes first is not fixed, so the test asks for opposite signs and a result
    // other than 0.
    EXPECT_EQ(a->compare(*b), -b->compare(*a));
    EXPECT_NE(a->compare(*b), 0);
    EXPECT_TRUE(a->equals(*a));
    EXPECT_FALSE(a->equals(*b));
    // A table of size 0 has no bucket; the answer is 0 and no division takes place. For real sizes
    // the bucket lies in 0 to size - 1, and size 1 leaves 0 alone.
    EXPECT_EQ(a->getHashCode(0), 0);
    for (int32 size : {1, 7, 512})
    {
        int32 bucket = a->getHashCode(size);
        EXPECT_GE(bucket, 0);
        EXPECT_LT(bucket, size);
    }
    String text("untouched");
    // False means that there is no text, and the caller's string must stay as it was.
    EXPECT_FALSE(a->toString(text, 0));
    EXPECT_EQ(text, String("untouched"));
    auto copy = SharedPtr<Object>::adopt(a->clone());
    EXPECT_TRUE(copy->isClass(Object::kClass));
}

TEST(Object, CastNeedsThisModulesKey)
{
    auto fader = SharedPtr<Fader>::adopt(new Fader);
    IUnknown* asInterface = static_cast<IObject*>(fader.get());
    EXPECT_EQ(Object::castFrom(asInterface), fader.get());
    EXPECT_EQ(unknown_cast<Fader>(asInterface), fader.get());
    EXPECT_EQ(unknown_cast<Channel>(asInterface), nullptr);

    // A key is compared as an address, so this static's own address serves as a key that differs
    // from the one Object uses.
    static const char otherModulesKey = 0;
    void* cast = nullptr;
    ASSERT_EQ(fader->queryInterface(IObjectCast::iid, &cast), kResultOk);
    EXPECT_EQ(static_cast<IObjectCast*>(cast)->castToObject(&otherModulesKey), nullptr);
    EXPECT_EQ(Object::castFrom(nullptr), nullptr);
}

TEST(Object, PropertyNamesRunFromTheClassToTheRoot)
{
    Names names;
    auto input = SharedPtr<InputChannel>::adopt(new InputChannel);
    // The derived table comes first, then its parent's: "gain" from InputChannel, "name" and
    // "parent" from Channel. Object adds none, which the plain object below confirms by answering
    // false.
    EXPECT_TRUE(input->getPropertyNames(names));
    EXPECT_EQ(names.names, (std::vector<std::string>{"gain", "name", "parent"}));

    Names none;
    auto plain = SharedPtr<Object>::adopt(new Object);
    EXPECT_FALSE(plain->getPropertyNames(none));
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(plain->getTypeInfo(), static_cast<ITypeInfo*>(&Object::kClass));
}

TEST(Object, SignalsGoThroughTheSignalHandlerAndDieWithTheObject)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    auto listener = SharedPtr<Listener>::adopt(new Listener);
    subject->addObserver(listener.get());
    // Lives on the stack with its first reference never released, so balanced retains and releases
    // on the way cannot delete it.
    Ping ping;
    subject->signal(ping);
    EXPECT_EQ(listener->heard.size(), 1u);

    // The queue takes over the new message's reference. The listener still has 1 message here and
    // hears the second during dispatchPending.
    subject->deferSignal(new Ping);
    EXPECT_EQ(listener->heard.size(), 1u);
    GetSignalHandler().dispatchPending(GetSystemTicks());
    EXPECT_EQ(listener->heard.size(), 2u);

    // A destroyed subject takes its queued messages with it (ASan would see them leak).
    subject->deferSignal(new Ping);
    subject.reset();
    // 0 messages are delivered, so the listener stays at 2 although it was never removed from the
    // destroyed subject.
    EXPECT_EQ(GetSignalHandler().dispatchPending(GetSystemTicks()), 0);
    EXPECT_EQ(listener->heard.size(), 2u);

    // A new subject starts without observers, so the listener has to be added again before its
    // removal can be tested.
    subject = SharedPtr<Object>::adopt(new Object);
    subject->addObserver(listener.get());
    subject->removeObserver(listener.get());
    subject->signal(ping);
    EXPECT_EQ(listener->heard.size(), 2u);
}
