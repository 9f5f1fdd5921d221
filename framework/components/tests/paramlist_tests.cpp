/*
 * Exercises named parameters from the single object up to the list that owns them: finding them,
 * telling their controllers about changes, handing references in and out, saving and loading
 * values, and standing in for others through aliases and proxies. A value set with `true` as the
 * second argument reaches the controller at once, while observers, aliases and proxies hear of it
 * through messages that wait in the main loop. Tests therefore check controller counts straight
 * after a call and pump the loop before they check what depends on a message. The main loop is
 * shared by the whole program, so many tests end by emptying it. The idle timer tests put a clock
 * of their own into that loop.
 */
#include "framework/components/aliasparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/idleclient.h"
#include "framework/components/intparam.h"
#include "framework/components/multiparamproxy.h"
#include "framework/components/paramcontainer.h"
#include "framework/components/tests/paramtesthelpers.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/persistentattributes.h"
#include "framework/core/archives/storage.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using namespace ZykTest;

namespace
{

// Reads through a Variant as a double, so integer, float and on/off parameters can be compared in
// one way.
double valueOf(const IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asDouble();
}

// A string argument that holds its text (a plain Variant of a String only borrows it).
Variant text(const char* ascii)
{
    return Variant::held(String(ascii));
}

// A message handler may post further messages, so one pass is not enough: passes repeat until one
// returns zero. At the end of a test this runs while the test's objects still exist.
void drain()
{
    while (pump() > 0)
    {
    }
}

// A parameter that records its destruction, so a test sees who still holds it.
class TrackedParam : public FloatParam
{
public:
    // The flag is borrowed, not owned. The destructor writes through it, so the bool must outlive
    // every holder of the parameter.
    TrackedParam(const char* name, bool* destroyed) : FloatParam(0.0, 1.0, name), destroyed(destroyed) {}
    ~TrackedParam() override { *destroyed = true; }

private:
    bool* destroyed;
};

TEST(ParamList, LookupByNameTagAndArrayElement)
{
    auto container = makeShared<ParamContainer>();
    IParameter* gain = container->addFloat(-80, 10, "gain", 1);
    IParameter* mute = container->addParam("mute", 2);
    container->addParam("@meters", 3); // a plain name that merely begins with "@"
    auto& meters = container->addArray("meters");
    for (int i = 0; i < 3; ++i)
        meters.add(new FloatParam(0, 1, "meter"));
    // Connecting without a controller only gives the element tag 77, which no parameter of the
    // list itself has. A later search for 77 can thus succeed only by looking into the arrays.
    meters.at(2)->connect(nullptr, 77);

    struct Row
    {
        const char* name;
        IParameter* expected;
    };
    // An index in brackets is looked up in the array of that name, and one outside 0 to 2 gives
    // null. Without brackets "@meters" is an ordinary name and finds the third parameter, not the
    // array.
    const Row rows[] = {
        {"gain", gain},
        {"mute", mute},
        {"Gain", nullptr}, // byte for byte
        {"@meters[1]", meters.at(1)},
        {"@meters[x]", meters.at(0)}, // no number reads 0
        {"@meters[3]", nullptr},
        {"@meters[-1]", nullptr},
        {"@faders[0]", nullptr},
        {"@meters", container->at(2)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(container->lookup(row.name), row.expected) << row.name;

    EXPECT_EQ(container->findParameterByTag(2), mute);
    EXPECT_EQ(container->findParameterByTag(77), meters.at(2));
    EXPECT_EQ(container->findParameterByTag(99), nullptr);
    // The list counts gain, mute and "@meters" only; the three array elements are not part of it.
    // Position 3 is thus already past the end and yields null.
    EXPECT_EQ(container->count(), 3);
    EXPECT_EQ(container->at(3), nullptr);

    // The controller's view of the list.
    UnknownPtr<IController> asController{static_cast<IObject*>(container.get())};
    ASSERT_TRUE(asController);
    EXPECT_EQ(asController->findParameter("gain"), gain);
    EXPECT_EQ(asController->getParameterByTag(2), mute);

    // remove hands the list's reference to the caller.
    container->remove(mute);
    EXPECT_EQ(container->lookup("mute"), nullptr);
    // The pointer stays valid after removal because the list's reference was passed on, not
    // released. Adopting takes over that reference without adding another, so it is released when
    // the test ends.
    auto held = SharedPtr<IParameter>::adopt(mute);
    EXPECT_STREQ(held->getName().str(), "mute");
    drain();
}

// Short lists are scanned and long ones indexed; both answer alike: the first of equal names,
// removal moves later parameters down, and a parameter named anew is found by its new name only.
ZYK_BEGIN_GCC12_STRING_BUILDING
TEST(ParamList, LookupAnswersAlikeOnBothSidesOfTheIndexSize)
{
    // The sizes lie below, just under, exactly at and well above the point where the index starts.
    // At 3 the names are p0, p1, p0, enough to have both a duplicate and a unique name.
    for (size_t count : {size_t(3), NameIndex::kMinCount - 1, NameIndex::kMinCount, size_t(100)})
    {
        SCOPED_TRACE(count);
        auto container = makeShared<ParamContainer>();
        std::vector<IParameter*> added;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string name = "p" + std::to_string(i % (count - 1)); // the last repeats p0
            added.push_back(container->addParam(name.c_str(), int32(i)));
        }
        EXPECT_EQ(container->lookup("p0"), added.front()); // the first of equal names
        EXPECT_EQ(container->lookup("p1"), added[1]);
        EXPECT_EQ(container->lookup("absent"), nullptr);

        // Removing the first "p0" makes the later one the first; later parameters move down.
        container->remove(added.front());
        auto removed = SharedPtr<IParameter>::adopt(added.front());
        // An index that still pointed at the removed parameter, or that had dropped the name
        // altogether, would fail here.
        EXPECT_EQ(container->lookup("p0"), added.back());
        EXPECT_EQ(container->at(0), added[1]);
        // The last parameter stood at count - 1 and has moved down by one: with 100 parameters,
        // from 99 to 98.
        EXPECT_EQ(container->at(int32(count) - 2), added.back());
        EXPECT_EQ(container->count(), int32(count) - 1);

        // Named anew after joining the list.
        added[1]->setName("renamed");
        // Renaming goes through the parameter, not the container, so the list has to notice the
        // new name by itself.
        EXPECT_EQ(container->lookup("renamed"), added[1]);
        EXPECT_EQ(container->lookup("p1"), nullptr);
        added.back()->setName("p2");
        EXPECT_EQ(container->lookup("p0"), nullptr);
        // In the longer lists the third parameter has been called p2 from the start and stands
        // earlier, so it wins over the newly renamed last one. With 3 parameters the last one is
        // itself the third and the only p2.
        EXPECT_EQ(container->lookup("p2"), count > 3 ? added[2] : added.back());
    }
}
ZYK_END_GCC12_STRING_BUILDING

TEST(ParamList, AddedParametersReportToTheListsController)
{
    // Passed on as a raw pointer and declared before the container, so this local holder is
    // released after the container's.
    auto controller = makeShared<RecordingController>();
    auto container = makeShared<ParamContainer>();
    container->setController(controller.get());
    IParameter* level = container->addInteger(0, 10, "level", 5);
    EXPECT_EQ(level->getTag(), 5);
    Variant max;
    level->getMax(max);
    EXPECT_EQ(max.asInt(), 10);
    // The count is checked without pumping: the controller is called from within setValue.
    level->setValue(Variant(int64(3)), true);
    EXPECT_EQ(controller->changed, 1);
    // Sets the state on the parameters already in the list; here it shows as kNotifyController on
    // level.
    container->setStateAll(true);
    EXPECT_TRUE(level->getState(IParameter::kNotifyController));
    drain();
}

// Runs the same check twice with only the handler's answer changed, so a parameter's enabled state
// must follow the answer both ways and not just its initial value.
TEST(ParamList, CheckingCommandsEnablesEachCommandParameterByItsControllersAnswerInArraysToo)
{
    // Answers "Edit"/"Copy" only, and only while allowed.
    struct Handler final : RecordingController, ICommandHandler
    {
        bool copyAllowed = false;
        // Adds ICommandHandler to the interfaces the controller can be asked for, and leaves the
        // others to the base. The container is given only an IParamObserver, from which the
        // command interface must be obtainable.
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            ZYK_QUERY_INTERFACE(ICommandHandler, iid, object)
            return RecordingController::queryInterface(iid, object);
        }
        // Both bases can be held by reference, so counting is sent to the one count in
        // RecordingController.
        ZYK_FORWARD_RETAIN_RELEASE(RecordingController)
        bool checkCommandCategory(const CommandMsg&) override { return true; }
        bool interpretCommand(const CommandMsg& message) override
        {
            // Since every category is accepted, the name alone decides. A message that is not a
            // mere check is refused, so nothing is executed by asking.
            return copyAllowed && message.checkOnly() && message.name == CString("Copy");
        }
    };
    auto handler = makeShared<Handler>();
    auto container = makeShared<ParamContainer>();
    container->setController(static_cast<IParamObserver*>(handler.get()));
    IParameter* copy = container->addCommand("Edit", "Copy", "copy", 1);
    IParameter* paste = container->addCommand("Edit", "Paste", "paste", 2);
    IParameter* level = container->addInteger(0, 10, "level", 3);
    ParamList::ParamArray& more = container->addArray("more");
    // Moves a command parameter from the list into the array. take removes it and returns a
    // holder, detach gives up the holder's reference without releasing it, and the array takes
    // that reference over. Passing the plain pointer without detach would leave two owners for one
    // reference.
    more.add(container->take(container->addCommand("Edit", "Copy", "copyToo", 4)).detach());
    ASSERT_TRUE(copy && paste && level && more.at(0));

    // With copying not allowed, all three command parameters are refused, including the one inside
    // the array.
    container->checkCommands();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(more.at(0)->isEnabled());
    handler->copyAllowed = true;
    container->checkCommands();
    EXPECT_TRUE(copy->isEnabled());
    // Paste stays off because its name is not the one the handler accepts.
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_TRUE(more.at(0)->isEnabled());
    EXPECT_TRUE(level->isEnabled()) << "no command, nothing to check";
    drain();
}

// Methods called by name choose the tag themselves. With three parameters present, the added
// fourth gets 104, which is 100 plus the new count. The command that follows is the fifth but gets
// 0, and the float after it is the sixth and gets 106, so the command still counts.
TEST(ParamList, ScriptMethodsTagAndFlagWhatTheyAdd)
{
    auto container = makeShared<ParamContainer>();
    container->addParam("a", 1);
    container->addParam("b", 2);
    container->addParam("c", 3);
    Variant result;
    Message addParam("addParam", text("d"));
    EXPECT_TRUE(container->invokeMethod(result, addParam));
    // The result carries a general object; the holder asks it for IParameter and is empty if that
    // fails.
    UnknownPtr<IParameter> added{result.getObject()};
    ASSERT_TRUE(added);
    EXPECT_EQ(added->getTag(), 104);
    EXPECT_TRUE(added->getState(IParameter::kStorable));
    EXPECT_TRUE(added->getState(IParameter::kRemote));

    Message addCommand("addCommand", text("File"), text("Save"), text("save"));
    EXPECT_TRUE(container->invokeMethod(result, addCommand));
    EXPECT_EQ(UnknownPtr<IParameter>(result.getObject())->getTag(), 0);

    Message addFloat("addFloat", Variant(1.0), Variant(2.0), text("f"));
    container->invokeMethod(result, addFloat);
    EXPECT_EQ(UnknownPtr<IParameter>(result.getObject())->getTag(), 106);

    // The result still carries the float parameter from the call before. An unknown method must
    // return false and also clear it, or a caller could mistake the old object for a new one.
    Message unknownAdd("addSomething", text("x"));
    EXPECT_FALSE(container->invokeMethod(result, unknownAdd));
    EXPECT_EQ(result.getObject(), nullptr);

    Message removeIt("remove", text("d"));
    EXPECT_TRUE(container->invokeMethod(result, removeIt));
    // The return value says that the method exists; the result says that a parameter of that name
    // was removed.
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_EQ(container->lookup("d"), nullptr);
    drain();
}

TEST(ParamList, AddKeepsItsOwnReferenceAndTakeHandsItBack)
{
    // Declared before every holder, because the destructors of the tracked parameters write to
    // these flags.
    bool gainGone = false, meterGone = false;
    auto gain = makeShared<TrackedParam>("gain", &gainGone);
    // These live outside the block so that they outlast the list, whose destructor must not touch
    // what it has handed back.
    SharedPtr<IParameter> taken, fromArray;
    {
        ParamList list;
        // Given a shared holder, add takes a reference of its own and leaves the caller's alone,
        // so resetting gain makes the list the sole owner.
        IParameter* added = list.add(gain, 7);
        EXPECT_EQ(added, static_cast<IParameter*>(gain.get()));
        EXPECT_EQ(added->getTag(), 7);
        gain.reset();
        EXPECT_FALSE(gainGone); // the list holds its own reference

        auto& meters = list.addArray("meters");
        // Given a plain new object, the array takes over its first reference; no other holder
        // exists here.
        meters.add(new TrackedParam("meter", &meterGone));
        IParameter* meter = meters.at(0);

        taken = list.take(added);
        // The list is asked, not the array: take also searches the arrays.
        fromArray = list.take(meter);
        EXPECT_EQ(taken.get(), added);
        EXPECT_EQ(fromArray.get(), meter);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(meters.count(), 0);
        // The pointer is still valid since taken holds it. A release here would be one too many
        // and would destroy the parameter early.
        EXPECT_FALSE(list.take(added)); // no longer there: an empty holder, nothing released
    }
    EXPECT_FALSE(gainGone); // the emptied list released nothing it had handed back
    EXPECT_FALSE(meterGone);
    taken.reset();
    fromArray.reset();
    // The last references are gone only now, which shows that neither list nor array kept one and
    // leaked it.
    EXPECT_TRUE(gainGone);
    EXPECT_TRUE(meterGone);
}

TEST(ParamContainerStorage, OnlyStorableParametersAreSavedAndRestored)
{
    auto source = makeShared<ParamContainer>();
    IParameter* gain = source->addFloat(-80, 10, "Gain L/R", 1);
    IParameter* name = source->addString("name", 2);
    IParameter* scratch = source->addInteger(0, 10, "scratch", 3);
    gain->setState(IParameter::kStorable, true);
    name->setState(IParameter::kStorable, true);
    gain->setValue(Variant(-12.5), false);
    name->fromString(String("Kick"), false);
    // Given a value other than the default, so that a wrongly saved scratch would show up after
    // loading.
    scratch->setValue(Variant(int64(7)), false);

    auto plain = makeShared<Attributes>();
    source->save(Storage(*plain));
    // For plain attributes the space and the slash in the name become underscores; persistent
    // attributes keep "Gain L/R" as it is. Loading must apply the same change to find the value
    // again.
    EXPECT_TRUE(plain->contains("Gain_L_R"));
    EXPECT_TRUE(plain->contains("name"));
    EXPECT_FALSE(plain->contains("scratch"));
    auto persistent = makeShared<PersistentAttributes>();
    source->save(Storage(*persistent));
    EXPECT_TRUE(persistent->contains("Gain L/R"));

    // The text is stored as a copy: changing the parameter later leaves the saved text alone.
    name->fromString(String("Snare"), false);
    String saved;
    plain->getString("name", saved);
    EXPECT_TRUE(saved == String("Kick"));

    auto controller = makeShared<RecordingController>();
    auto target = makeShared<ParamContainer>();
    target->setController(controller.get());
    IParameter* gain2 = target->addFloat(-80, 10, "Gain L/R", 1);
    IParameter* name2 = target->addString("name", 2);
    IParameter* scratch2 = target->addInteger(0, 10, "scratch", 3);
    IParameter* absent = target->addInteger(0, 10, "absent", 4);
    for (IParameter* p : {gain2, name2, absent})
        p->setState(IParameter::kStorable, true);
    // Set without telling the controller, so that its count holds only what loading causes.
    absent->setValue(Variant(int64(4)), false);
    target->load(Storage(*plain));
    EXPECT_EQ(valueOf(*gain2), -12.5);
    String text;
    name2->getString(text);
    EXPECT_TRUE(text == String("Kick"));
    EXPECT_EQ(valueOf(*scratch2), 0);
    EXPECT_EQ(valueOf(*absent), 4); // no saved attribute: keeps its value
    // One call each for gain2 and name2. Scratch is not storable and absent has no saved
    // attribute, so neither is set or reported.
    EXPECT_EQ(controller->changed, 2);
    drain();
}

// A float parameter's value is saved as the shortest text of its float (not the widened double,
// 0.0010000000474974513), which reads back to the same float.
TEST(ParamContainerStorage, SavedFloatIsTheShortestTextOfTheSameFloat)
{
    struct Row
    {
        double value;
        const char* text;
    };
    // Each value is a float widened to double, as the parameter holds it. The first would need
    // many digits as a double, but "0.001" is enough to get the same float back.
    const Row rows[] = {
        {double(0.001f), "0.001"},     {double(0.1f), "0.1"},    {double(-80.0f), "-80"},
        {double(123.456f), "123.456"}, {double(1e-7f), "1e-07"}, {double(0.3f), "0.3"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        auto source = makeShared<ParamContainer>();
        // The range takes in every row, from -80 to 123.456, so no value is limited on the way.
        IParameter* level = source->addFloat(-100, 1000, "level", 1);
        level->setState(IParameter::kStorable, true);
        level->setValue(Variant(row.value), false);

        auto saved = makeShared<Attributes>();
        source->save(Storage(*saved));
        String text;
        ASSERT_TRUE(saved->getString("level", text));
        EXPECT_TRUE(text == String(row.text)) << MutableCString(text, kEncodingASCII).str();

        auto target = makeShared<ParamContainer>();
        IParameter* loaded = target->addFloat(-100, 1000, "level", 1);
        loaded->setState(IParameter::kStorable, true);
        target->load(Storage(*saved));
        // Compared as floats, since the text promises the same float and not the same double.
        EXPECT_EQ(float(valueOf(*loaded)), float(row.value));
    }
    drain();
}

// Walks one alias through its life in order: attached, pointed elsewhere, left without an
// original, and copied. The two controllers show which side is told of a change.
TEST(AliasParam, FollowsRepointsAndSurvivesTheOriginal)
{
    auto originalController = makeShared<RecordingController>();
    auto aliasController = makeShared<RecordingController>();
    auto observer = makeShared<RecordingObserver>();
    auto first = makeShared<FloatParam>(0, 10, "first");
    auto second = makeShared<FloatParam>(0, 100, "second");
    first->connect(originalController.get(), 1);
    auto alias = makeShared<AliasParam>("alias");
    alias->connect(aliasController.get(), 9);
    alias->addObserver(observer.get());

    alias->setOriginal(first.get());
    // Attaching an original counts as a change of the alias and is signalled at once, without
    // pumping.
    EXPECT_EQ(observer->count("changed"), 1);
    alias->setValue(Variant(3.0), true);
    EXPECT_EQ(valueOf(*first), 3.0);
    // The value is set on the original, so its own controller hears of it and the alias's does
    // not.
    EXPECT_EQ(originalController->changed, 1);
    EXPECT_EQ(aliasController->changed, 0);
    pump();
    // The original's change message waits in the main loop; once pumped it reaches the alias,
    // which tells its observer.
    EXPECT_EQ(observer->count("changed"), 2); // passed on from the original
    EXPECT_EQ(alias->getTag(), 9);
    EXPECT_EQ(alias->getOriginal(), first.get());

    // Its own bits stay its own.
    first->setState(IParameter::kNotifyController, true);
    // Values are shared with the original, but this flag is kept for each object separately.
    EXPECT_FALSE(alias->getState(IParameter::kNotifyController));
    UnknownPtr<IParameter> asParameter{static_cast<IObject*>(alias.get())};
    EXPECT_TRUE(asParameter);

    alias->setOriginal(second.get());
    EXPECT_EQ(valueOf(*alias), 0.0);
    first->setValue(Variant(5.0), false);
    pump();
    // Read after pumping, so that signals from the repointing or from the change of first cannot
    // be mistaken for the one second causes next.
    const int before = observer->count("changed");
    second->setValue(Variant(50.0), false);
    pump();
    EXPECT_EQ(observer->count("changed"), before + 1);

    second.reset(); // the original goes away
    // The alias holds no reference, so the reset really destroys second. The alias learns of it,
    // drops its pointer and tells its observer before anything can use the dead object.
    EXPECT_EQ(observer->count("originalDestroyed"), 1);
    Variant max;
    alias->getMax(max);
    // Without an original there is no range to report, and the maximum reads -1.
    EXPECT_EQ(max.asInt(), -1);
    EXPECT_EQ(alias->getOriginal(), nullptr);
    alias->setValue(Variant(1.0), true); // nothing to pass on to
    EXPECT_TRUE(alias->getState(IParameter::kDisplayFlag));

    // A copy observes the original as well, so it lets go of it too.
    alias->setOriginal(first.get());
    // clone returns a reference that belongs to the caller, hence adopt.
    auto copy = SharedPtr<Object>::adopt(alias->clone());
    first.reset();
    // Had the copy taken over only the pointer and not the observing, it would now point at a
    // destroyed parameter.
    EXPECT_EQ(static_cast<AliasParam*>(copy.get())->getOriginal(), nullptr);
    drain();
}

// Time moves only when a test changes it, so timer results do not depend on the speed of the
// machine.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 100000;
    uint64 getTicks() override { return now; }
};

// Lives on the test's stack, so its lifetime is the scope and not a reference count.
class CountingClient final : public Uncounted<IdleClient>
{
public:
    int calls = 0;

protected:
    void onIdleTimer() override { ++calls; }
};

// The main loop keeps a plain pointer to the clock. TearDown runs before the fixture's members are
// destroyed and takes the pointer out again, so later tests do not read a dead clock.
class IdleClients : public ::testing::Test
{
protected:
    FakeClock clock;
    void SetUp() override { GetMainLoop().setTickSource(&clock); }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
    // The clock moves first, since the pump compares timers with the time it finds.
    void tick()
    {
        clock.now += uint64(GetGUI().getTimerPeriod());
        pump();
    }
};

// The counts fit a timer period of 10: after 49 ticks 490 have passed, less than 500, and the
// fiftieth tick reaches it.
TEST_F(IdleClients, OneShotFiresOnceAfterItsPeriod)
{
    CountingClient client;
    client.startTimer(500, false);
    for (int i = 0; i < 49; ++i)
        tick();
    EXPECT_EQ(client.calls, 0);
    tick();
    EXPECT_EQ(client.calls, 1);
    // A one-shot timer is stopped by firing; the further tick confirms that it does not start
    // again.
    EXPECT_FALSE(client.isTimerRunning());
    tick();
    EXPECT_EQ(client.calls, 1);
}

// A period of zero has always elapsed, so the tick itself sets the pace: five ticks, five calls.
TEST_F(IdleClients, RepeatingWithPeriodZeroRunsAtEveryTick)
{
    CountingClient client;
    client.startTimer(0, true);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(client.calls, 5);
    client.stopTimer();
    tick();
    EXPECT_EQ(client.calls, 5);
}

} // namespace

namespace
{

TEST(MultiParamProxy, ProxyShowsTheGroupAndSetsEveryMember)
{
    auto controller = makeShared<RecordingController>();
    auto proxy = makeShared<IntParam>(0, 10, "proxy");
    // The handler becomes the proxy's controller, which is how a value set on the proxy reaches
    // the members.
    auto handler = makeShared<MultiParamProxyHandler>(MultiParamProxyHandler::kMinimum, proxy.get());
    SharedPtr<IntParam> members[3];
    const int64 start[3] = {3, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        members[i] = makeShared<IntParam>(0, 10, "member");
        members[i]->connect(controller.get(), i);
        // Set silently, so the controller's count is still 0 when the proxy is used below.
        members[i]->setValue(Variant(start[i]), false);
        handler->addMember(members[i].get());
    }
    drain();
    // The smallest of 3, 1 and 2. It is right only after draining, as the proxy is brought up to
    // date by a message.
    EXPECT_EQ(valueOf(*proxy), 1);
    proxy->setValue(Variant(int64(5)), true);
    for (auto& member : members)
        EXPECT_EQ(valueOf(*member), 5);
    // Each member reports once to its own controller, already within the proxy's setValue.
    EXPECT_EQ(controller->changed, 3);
    drain();
    // The members now all hold 5, so the minimum worked out afterwards agrees with what was set.
    EXPECT_EQ(valueOf(*proxy), 5);

    // A handler that goes first leaves its proxy without a controller, not with a dangling one.
    handler.reset();
    EXPECT_EQ(proxy->getController(), nullptr);
    // Asks for notification with no controller left, which must simply be passed over.
    proxy->setValue(Variant(int64(2)), true);
    drain();
}

TEST(MultiParamProxy, AnyOnModeDisablesTheProxyWhileAllAreOff)
{
    auto proxy = makeShared<Parameter>("anyMute");
    auto handler = makeShared<MultiParamProxyHandler>(MultiParamProxyHandler::kAnyOn, proxy.get());
    auto a = makeShared<Parameter>("a");
    auto b = makeShared<Parameter>("b");
    handler->addMember(a.get());
    handler->addMember(b.get());
    drain();
    // Both members start at 0. The disabled state appears only once the message has been handled.
    EXPECT_FALSE(proxy->isEnabled());
    b->setValue(Variant(int64(1)), false);
    drain();
    EXPECT_TRUE(proxy->isEnabled());
    // One member that is on is enough: with a at 0 and b at 1 the proxy shows 1.
    EXPECT_EQ(valueOf(*proxy), 1);
    proxy->setValue(Variant(int64(0)), true); // any change of the proxy turns all off
    EXPECT_EQ(valueOf(*b), 0);
    drain();
    // Turning b off leaves no member on, so the next update disables the proxy again.
    EXPECT_FALSE(proxy->isEnabled());
}

} // namespace
