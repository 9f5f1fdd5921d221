/*
 * Exercises messages as values, their delivery through subjects and the main loop, and the slots
 * that turn signals into callbacks. Observers copy what they are told into vectors, which the
 * tests compare after signalling directly or after pumping the loop. Queued messages arrive only
 * when the loop is pumped, so those tests first empty it and then check both the count it returns
 * and what was heard. Much of the rest concerns lifetime: who holds a message, its arguments, an
 * observer or a slot while a delivery is pending or running.
 */
#include "framework/core/messaging/message.h"
#include "framework/core/messaging/signalslot.h"
#include "platform/zyktext/string.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

std::string idOf(const IMessage& message)
{
    return message.getID().str();
}

// Records the identifiers of what it is told.
class Recorder : public Object
{
public:
    // Holds copies of the identifiers, so the record stays readable after a delivered message is
    // gone.
    std::vector<std::string> heard;
    void notify(ISubject*, IMessage& message) override { heard.push_back(idOf(message)); }
};

// A message of another kind with more arguments than a Message keeps.
class WideMessage final : public Uncounted<IMessage>
{
public:
    // Each value is ten times its index, 0 to 90, so a copied argument shows which position it
    // came from.
    WideMessage()
    {
        for (int32 i = 0; i < 10; ++i)
            args[i] = Variant(i * 10);
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 10; }
    // There is no range check here: the caller must keep the index within 0 to 9.
    const Variant& getArg(int32 index) const override { return args[index]; }

private:
    CString id = "wide";
    Variant args[10];
};

class RecordingSlot final : public SignalSlot
{
public:
    // The vector is borrowed and must outlive the slot, because a late signal would still write to
    // it.
    RecordingSlot(ISubject* subject, const char* id, std::vector<std::string>* heard)
        : SignalSlot(subject, id), heard(heard)
    {
    }
    void onSignal(IMessage& message) override { heard->push_back(idOf(message)); }

private:
    std::vector<std::string>* heard;
};

ISubject* subjectOf(Object* object)
{
    return static_cast<ISubject*>(object);
}

// Runs every test of the loop on the test's thread with nothing left over from others.
class Loop : public ::testing::Test
{
protected:
    // The loop is shared by the whole process. Draining it here keeps leftovers of an earlier test
    // out of the counts that pump() returns later.
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().pump(0);
    }
    int32 pump() { return GetMainLoop().pump(0); }
};

} // namespace

TEST(Message, ArgumentsOutsideTheCountAreEmpty)
{
    Message full("full");
    for (int32 i = 0; i < Message::kMaxArgs; ++i)
        EXPECT_TRUE(full.appendArg(Variant(i)));
    // The ninth argument is refused and the count stays at 8. Index 7 is therefore the last one
    // filled, while 8 and -1 both read as empty through the free getArg instead of reaching past
    // the storage.
    EXPECT_FALSE(full.appendArg(Variant(99)));
    EXPECT_EQ(full.getArgCount(), 8);
    EXPECT_EQ(getArg(full, 7).asInt(), 7);
    EXPECT_EQ(getArg(full, 8).getType(), VariantData::kEmpty);
    EXPECT_EQ(getArg(full, -1).getType(), VariantData::kEmpty);
}

TEST(Message, CopyOfAnotherMessageKeepsTheFirstEightArguments)
{
    WideMessage wide;
    // Copying goes through the IMessage interface, so the source need not be a Message. Of the ten
    // arguments only indexes 0 to 7 fit, and the last one kept is 7 * 10 = 70.
    Message copy(wide);
    EXPECT_EQ(idOf(copy), "wide");
    ASSERT_EQ(copy.getArgCount(), 8);
    EXPECT_EQ(copy.getArg(7).asInt(), 70);

    String x("x");
    Message three("three", Variant(1), Variant(2.5), Variant(x));
    // The clone arrives with a reference of its own, which is adopted rather than added to. It is
    // typed as a plain Object, so the cast back to Message is checked before use.
    auto clone = SharedPtr<Object>::adopt(three.clone());
    auto* cloned = unknown_cast<Message>(static_cast<ISubject*>(clone.get()));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(idOf(*cloned), "three");
    EXPECT_EQ(cloned->getArgCount(), 3);
    EXPECT_EQ(cloned->getArg(1).asDouble(), 2.5);
}

TEST(Message, IdentifierComparisonIsByteWiseAndNullIsEmpty)
{
    Message changed("changed");
    EXPECT_TRUE(isMessage(changed, "changed"));
    EXPECT_FALSE(isMessage(changed, "Changed"));
    // Null stands for the empty identifier: it differs from "changed" but matches a message built
    // without one.
    EXPECT_FALSE(isMessage(changed, nullptr));
    Message empty;
    EXPECT_TRUE(isMessage(empty, nullptr));
    EXPECT_TRUE(isMessage(empty, ""));
    EXPECT_TRUE(changed.getID() == CString("changed"));
}

TEST(Message, ScriptAccessReadsAndWritesTheIdentifierAndArguments)
{
    String five("five"); // a Variant of a String borrows it
    Message message("valueChanged", Variant(5), Variant(five));
    Variant value;
    ASSERT_TRUE(message.getProperty(value, "id"));
    EXPECT_TRUE(value.isShared());
    EXPECT_TRUE(value.asString() == String("valueChanged"));
    ASSERT_TRUE(message.getProperty(value, "argCount"));
    EXPECT_EQ(value.asInt(), 2);
    EXPECT_FALSE(message.getProperty(value, "other"));

    // An identifier written as a number is turned into text, so 42 becomes "42".
    EXPECT_TRUE(message.setProperty("id", Variant(42)));
    EXPECT_EQ(idOf(message), "42");

    String one("1");
    struct Call
    {
        Variant index;
        // A value of -2 marks the row whose result is the text "five" and not a number.
        int32 expected; // -1: an empty result
    };
    // Fractions are cut toward zero: 0.9 and -0.5 both select argument 0, which is 5, and 1.7
    // selects argument 1. Text is not parsed as an index, so "1" also ends up at argument 0. Index
    // 2 lies past the two arguments and gives an empty result, yet the call itself still succeeds.
    const Call calls[] = {{Variant(0), 5},    {Variant(0.9), 5}, {Variant(-0.5), 5},
                          {Variant(1.7), -2}, {Variant(one), 5}, {Variant(2), -1}};
    for (const Call& call : calls)
    {
        Message invocation("getArg", call.index);
        Variant result;
        ASSERT_TRUE(message.invokeMethod(result, invocation));
        if (call.expected == -1)
            EXPECT_EQ(result.getType(), VariantData::kEmpty);
        else if (call.expected == -2)
            EXPECT_TRUE(result.asString() == String("five"));
        else
            EXPECT_EQ(result.asInt(), call.expected);
    }
    Message countCall("getArgCount");
    Variant count;
    ASSERT_TRUE(message.invokeMethod(count, countCall));
    EXPECT_EQ(count.asInt(), 2);
    Message unknown("noSuchMethod");
    // False means that the method name is not known, which differs from a known method returning
    // an empty value.
    EXPECT_FALSE(message.invokeMethod(count, unknown));
    EXPECT_TRUE(Message::kClass.getProperties() != nullptr);
}

TEST(Message, SubjectHelpersIgnoreNullAndNonSubjects)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    auto recorder = SharedPtr<Recorder>::adopt(new Recorder);
    // Of these three registrations only the first may take effect. The single "ping" recorded
    // below shows that the other two were ignored.
    ISubject::addObserver(static_cast<ISubject*>(subject.get()), recorder.get());
    ISubject::addObserver(nullptr, recorder.get());
    ISubject::addObserver(&Object::kClass, recorder.get()); // a run-time class is no subject
    Message ping("ping");
    subject->signal(ping);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"ping"});
    ISubject::removeObserver(static_cast<ISubject*>(subject.get()), recorder.get());
    subject->signal(ping);
    EXPECT_EQ(recorder->heard.size(), 1u);
}

TEST_F(Loop, PostedMessageReachesItsTargetWhenTheLoopRuns)
{
    auto recorder = SharedPtr<Recorder>::adopt(new Recorder);
    (new Message("later"))->post(recorder.get());
    (new Message("first"))->post(recorder.get(), -1);
    // Posting delivers nothing by itself. The message posted second carries -1 and so overtakes
    // the one posted before it, and the pump counts both deliveries.
    EXPECT_TRUE(recorder->heard.empty());
    EXPECT_EQ(pump(), 2);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"first", "later"}));
}

TEST_F(Loop, ChangesAreSignalledOnceAsChanged)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    auto recorder = SharedPtr<Recorder>::adopt(new Recorder);
    subject->addObserver(recorder.get());
    // A change that is already pending absorbs the later ones, so three calls leave one entry in
    // the loop and the observer hears a single "changed".
    subject->signalChanged();
    subject->signalChanged();
    subject->signalChanged();
    EXPECT_TRUE(recorder->heard.empty());
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"changed"});
}

TEST_F(Loop, DestroyedObjectsReceiveNothingOfWhatWasQueued)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    auto observer = SharedPtr<Recorder>::adopt(new Recorder);
    auto bystander = SharedPtr<Recorder>::adopt(new Recorder);
    subject->addObserver(observer.get());
    subject->addObserver(bystander.get());
    subject->deferSignal(new Message("deferred"));
    subject->signalChanged();
    (new Message("posted"))->post(observer.get(), 10);
    (new Message("posted"))->post(bystander.get());
    subject.reset();  // its deferred signal and change go with it
    observer.reset(); // its post goes with it; ASan would see a delivery to freed memory
    // Four things were queued and only the bystander's post survives. The bystander also observed
    // the subject, yet hears neither the deferred signal nor the change. The observer's post was
    // queued with 10, so the count alone might not tell a dropped entry from a waiting one; the -1
    // below shows that nothing is waiting.
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(bystander->heard, std::vector<std::string>{"posted"});
    EXPECT_EQ(GetMainLoop().getTimeUntilDue(), -1);
}

TEST_F(Loop, AnObserverDestroyedByAnEarlierDeliveryHearsNothingMore)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    // Kept as a raw pointer because the reference from its creation is handed to the killer, which
    // gives it up in the middle of the pump.
    auto* victim = new Recorder;
    subject->addObserver(victim);
    (new Message("posted"))->post(victim);

    // The first delivery destroys the victim.
    class Killer : public Object
    {
    public:
        Recorder* victim;
        void notify(ISubject*, IMessage&) override
        {
            // The pointer is cleared before the release, so a further delivery would find null and
            // not release the victim twice.
            if (victim)
                std::exchange(victim, nullptr)->release();
        }
    };
    auto killer = SharedPtr<Killer>::adopt(new Killer);
    killer->victim = victim;
    (new Message("kill"))->post(killer.get(), -1);
    // Queued while the victim still observes the subject. The "kill" message carries -1 and runs
    // first, so by the time this signal is delivered the observer must already have left the
    // subject's list.
    subject->deferSignal(new Message("deferred"));
    EXPECT_EQ(pump(), 2); // "kill" and the signal, which reaches nobody; the post was dropped
}

namespace
{

// An object argument that the receiver reads at delivery: ASan sees a read of a freed one.
class Token : public Object
{
public:
    std::string name = "token";
};

// Reads the text and the token of what it is told while it is told.
class ArgumentReader : public Object
{
public:
    std::vector<std::string> texts;
    std::vector<std::string> tokens;
    // Text and name are copied during the call, since the message may be released right after it.
    // The cast to Token is unchecked: whoever sends to this reader must pass a Token, or no
    // object, as argument 1.
    void notify(ISubject*, IMessage& message) override
    {
        texts.push_back(MutableCString(message.getArg(0).asString()).str());
        if (Object* token = Object::castFrom(message.getArg(1).getObject()))
            tokens.push_back(static_cast<Token*>(token)->name);
    }
};

} // namespace

TEST_F(Loop, DeferredAndPostedMessagesHoldTheTextsAndObjectsTheyWereBuiltOn)
{
    struct Path
    {
        const char* what;
        // Each route uses up the reference that came with the new message. The lambdas capture
        // nothing, which lets them convert to this plain function pointer.
        void (*handOver)(Object& subject, ArgumentReader& reader, Message* message);
    };
    const Path paths[] = {
        {"deferSignal",
         [](Object& subject, ArgumentReader&, Message* message) { subject.deferSignal(message); }},
        {"post", [](Object&, ArgumentReader& reader, Message* message) { message->post(&reader); }},
    };
    for (const Path& path : paths)
    {
        auto reader = SharedPtr<ArgumentReader>::adopt(new ArgumentReader);
        auto subject = SharedPtr<Object>::adopt(new Object);
        subject->addObserver(reader.get());
        // Declared outside the inner block so that the message can still be inspected once the
        // text and the token have left their scope.
        SharedPtr<Message> handedOver;
        {
            String text("temporary text ");
            text.appendIntValue(int32(7));
            auto token = SharedPtr<Token>::adopt(new Token);
            Variant object;
            object.setObject(static_cast<IObject*>(token.get()));
            // At this point both arguments merely borrow from the locals. Handing the message over
            // is what must turn them into held references.
            auto* message = new Message("built on temporaries", Variant(text), object);

            // A copy keeps the borrowed form; only the message handed over holds.
            Message copy(*message);
            EXPECT_FALSE(copy.getArg(0).isShared()) << path.what;
            EXPECT_FALSE(copy.getArg(1).isShared()) << path.what;

            // Takes a second reference before the first is handed over, so the message remains
            // usable here whatever the queue does with its own.
            handedOver = SharedPtr<Message>(message);
            path.handOver(*subject, *reader, message);
        } // the text and the token are gone but for the message's references
        EXPECT_TRUE(handedOver->getArg(0).isShared()) << path.what;
        EXPECT_TRUE(handedOver->getArg(1).isShared()) << path.what;
        // Given up before the pump, so delivery depends on nothing but the reference kept by the
        // queue.
        handedOver.reset();

        EXPECT_EQ(pump(), 1) << path.what;
        EXPECT_EQ(reader->texts, std::vector<std::string>{"temporary text 7"}) << path.what;
        EXPECT_EQ(reader->tokens, std::vector<std::string>{"token"}) << path.what;
    }
}

TEST(SignalSlot, IdentifierSelectsMessagesButDestroyedAlwaysArrives)
{
    auto subject = SharedPtr<Object>::adopt(new Object);
    std::vector<std::string> all, values, other;
    // Declared after the vectors, so it is destroyed before them and no slot in it is left
    // pointing at a dead vector.
    SignalSlotList list;
    // An empty identifier lets every message through, so this slot serves as the full record
    // against which the filtered ones are compared.
    auto* anySlot = new RecordingSlot(subjectOf(subject.get()), "", &all);
    auto* valueSlot = new RecordingSlot(subjectOf(subject.get()), "valueChanged", &values);
    auto* otherSlot = new RecordingSlot(subjectOf(subject.get()), "other", &other);
    list.append(anySlot);
    list.append(valueSlot);
    list.append(otherSlot);
    EXPECT_TRUE(valueSlot->isAdvised());

    Message changed("changed"), valueChanged("valueChanged"), destroyed("destroyed");
    subject->signal(changed);
    subject->signal(valueChanged);
    EXPECT_EQ(all, (std::vector<std::string>{"changed", "valueChanged"}));
    EXPECT_EQ(values, std::vector<std::string>{"valueChanged"});
    EXPECT_TRUE(other.empty());

    // This message passes any filter and also ends the connection. Slots waiting for "other" hear
    // it too, and the next "changed" reaches no one, so the full record stops at three entries:
    // "changed", "valueChanged" and "destroyed".
    subject->signal(destroyed);
    EXPECT_EQ(other, std::vector<std::string>{"destroyed"});
    EXPECT_FALSE(otherSlot->isAdvised());
    EXPECT_FALSE(anySlot->isAdvised());
    subject->signal(changed);
    EXPECT_EQ(all.size(), 3u);
}

TEST(SignalSlot, RemoveSlotsKeepsTheSlotsOfOtherSubjects)
{
    auto a = SharedPtr<Object>::adopt(new Object);
    auto b = SharedPtr<Object>::adopt(new Object);
    std::vector<std::string> heardA, heardB;
    SignalSlotList list;
    // The order a, b, a makes the removal take out both the head and the tail while the middle
    // slot has to stay linked and connected.
    list.append(new RecordingSlot(subjectOf(a.get()), "", &heardA));
    list.append(new RecordingSlot(subjectOf(b.get()), "", &heardB));
    list.append(new RecordingSlot(subjectOf(a.get()), "", &heardA));
    list.removeSlots(subjectOf(a.get()));
    Message ping("ping");
    a->signal(ping);
    b->signal(ping);
    EXPECT_TRUE(heardA.empty());
    EXPECT_EQ(heardB, std::vector<std::string>{"ping"});
    list.removeSlots(subjectOf(b.get()));
    EXPECT_TRUE(list.isEmpty());
    list.append(new RecordingSlot(subjectOf(b.get()), "", &heardB)); // the tail was reset
    b->signal(ping);
    EXPECT_EQ(heardB.size(), 2u);
}

TEST(SignalSlot, SlotWhoseCallbackRemovesItOnDestroyedAndSlotOutlivingItsSubject)
{
    std::vector<std::string> heard;
    SignalSlotList list;
    auto subject = SharedPtr<Object>::adopt(new Object);

    class SelfRemoving final : public SignalSlot
    {
    public:
        SelfRemoving(ISubject* subject, SignalSlotList& list) : SignalSlot(subject, "changed"), list(list) {}
        // Removes the running slot from its own list, although its filter is "changed" and the
        // message is "destroyed". The slot may be gone when removeSlots returns, so nothing after
        // that call may touch its members, and the signalling code must cope with the loss too.
        void onSignal(IMessage&) override { list.removeSlots(getSubject()); }

    private:
        SignalSlotList& list;
    };
    list.append(new SelfRemoving(subjectOf(subject.get()), list));
    Message destroyed("destroyed");
    subject->signal(destroyed);
    EXPECT_TRUE(list.isEmpty());

    // A subject that dies without saying so: the slot must not call into it afterwards.
    list.append(new RecordingSlot(subjectOf(subject.get()), "", &heard));
    subject.reset();
    list.removeAll();
    EXPECT_TRUE(heard.empty());
}
