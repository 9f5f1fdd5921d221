/*
 * Builds small component trees and checks how starting, stopping, commands, lookups, saving,
 * cloning and parameter reports travel through them. The Probe nodes of a test write to one log
 * owned by the fixture, so a test drives the parent and then compares the whole log with the
 * expected order. Keeper, Mixer and Listener record loads, parameter changes and message ids in
 * members of their own. Two tests use the shared RuntimeEnvironment instance instead of a local
 * tree, so what they set there, such as the application id, outlasts the fixture.
 */
#include "framework/components/component.h"
#include "framework/components/parameter.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

using Log = std::vector<std::string>;

// Copies through a zeroed 256-byte buffer, which is enough for the short ASCII names and paths
// used here. The returned std::string has its own storage, so it can be kept in a log after the
// buffer is gone.
std::string text(const String& value)
{
    char buffer[256] = {};
    value.toASCII(buffer, sizeof(buffer));
    return buffer;
}

// Writes its start, stop and command traffic to a shared log; may refuse to start or stop, and
// handles the commands of one category.
class Probe : public Component
{
public:
    // The log is borrowed and must outlive the probe. With the fixture's log this holds for local
    // trees, because the test body ends before the fixture's members are destroyed.
    Probe(const char* name, Log* log) : Component(String(name)), log(log) {}

    // Any value other than kResultOk makes initialize() return it after logging, without starting
    // the base class.
    tresult failWith = kResultOk;
    bool refusesToTerminate = false;
    // Null means that this probe handles no command itself and leaves each one to Component, which
    // can pass it to the children.
    const char* category = nullptr;
    // Kept without a reference, so it is good for comparing addresses, not for calling through
    // after the command has returned.
    IUnknown* lastInvoker = nullptr;
    // Set before a forced failure is returned, so null means that initialize() was not reached
    // with a context.
    IUnknown* heardContext = nullptr;

    tresult initialize(IUnknown* context) override
    {
        // Logged before Component::initialize() starts the children, which is why "init parent"
        // comes before "init a".
        log->push_back("init " + text(getName()));
        heardContext = context;
        // Leaving here means the base class never sees the context, so a failing probe neither
        // keeps it nor starts children of its own.
        if (failWith != kResultOk)
            return failWith;
        return Component::initialize(context);
    }
    tresult terminate() override
    {
        // Logged before the base class stops the children, so a parent appears ahead of them in
        // the stop order too.
        log->push_back("term " + text(getName()));
        return Component::terminate();
    }
    bool canTerminate() const override
    {
        // A const method can write here because the member is a pointer to the log and not the log
        // itself.
        log->push_back("ask " + text(getName()));
        // The own refusal is tested first, so a refusing probe does not go on to ask its children.
        return !refusesToTerminate && Component::canTerminate();
    }
    bool checkCommandCategory(const CommandMsg& message) override
    {
        // The null test must stay in front, since the comparison needs a category. A probe that
        // does not match still answers for its subtree through the base class.
        return (category && message.category == category) || Component::checkCommandCategory(message);
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        // A probe that does not match logs nothing, so passing a command down leaves no trace; the
        // log shows just the probe that took it.
        if (category && message.category == category)
        {
            lastInvoker = message.invoker;
            // Gives entries such as "check deep Open" or "run deep Open": the mode, the probe that
            // took the command and the command's name.
            log->push_back(std::string(message.checkOnly() ? "check " : "run ") + text(getName()) + " " +
                           message.name.str());
            // True is returned for a check as well, which tells the caller that a handler exists
            // although nothing was run.
            return true;
        }
        // The base class carries the command on to the children, so a match here takes precedence
        // over one further down.
        return Component::interpretCommand(message);
    }

private:
    Log* log;
};

// Keeps one number under "value"; leaves its list empty while the number is 0.
class Keeper : public Component
{
public:
    explicit Keeper(const char* name) : Component(String(name)) {}
    int32 value = 0;
    // Counts calls to load(), so a test can tell a keeper that was loaded with 0 from one that was
    // not loaded.
    int32 loads = 0;
    bool save(const Storage& storage) const override
    {
        // Skipping 0 leaves the list without attributes, which lets a test see what the parent
        // does with an empty list.
        if (value != 0)
            storage.getAttributes().setAttribute("value", Variant(value), 0);
        return true;
    }
    bool load(const Storage& storage) override
    {
        ++loads;
        Variant stored;
        // A missing attribute sets the value to 0 and does not keep the old one: a keeper holding
        // 3 that loads from an empty list ends with 0.
        value = storage.getAttributes().getAttribute(stored, "value") ? stored.asInt() : 0;
        return true;
    }
};

// Copies the id of each message into a string, so the record does not depend on the message after
// notify() returns.
class Listener final : public Object
{
public:
    Log heard;
    void notify(ISubject*, IMessage& message) override { heard.push_back(message.getID().str()); }
};

// Takes the route through IComponent each time. Interface pointers to one object can differ in
// address by the base they come from, so a fixed route is what makes two results comparable with
// EXPECT_EQ.
IUnknown* unknownOf(Component& component)
{
    return static_cast<IComponent*>(&component);
}

class ComponentTest : public ::testing::Test
{
protected:
    // Runs before each test body, so the main loop takes the current thread as its main thread
    // before any component is created.
    void SetUp() override { GetMainLoop().setMainThread(); }
    Log log;

    // parent with children a, b, c.
    SharedPtr<Probe> family(Probe*& a, Probe*& b, Probe*& c)
    {
        // The parent takes over the new children, and the caller gets plain pointers through a, b
        // and c. Those pointers hold no reference and are good only while the parent keeps its
        // children.
        auto parent = makeShared<Probe>("parent", &log);
        parent->addChild(a = new Probe("a", &log));
        parent->addChild(b = new Probe("b", &log));
        parent->addChild(c = new Probe("c", &log));
        return parent;
    }
};

} // namespace

// Only the parent is started and stopped by hand; the entries of a, b and c come from the base
// class walking its children. Stopping runs backwards, so a child is stopped before the siblings
// that were started ahead of it.
TEST_F(ComponentTest, InitializeStartsChildrenInOrderAndTerminateStopsThemLastToFirst)
{
    Probe *a, *b, *c;
    auto parent = family(a, b, c);
    auto context = makeShared<Component>(String("context"));
    EXPECT_EQ(parent->initialize(unknownOf(*context)), kResultOk);
    EXPECT_EQ(parent->getContext(), unknownOf(*context));
    // The last child hears the same context that the parent was given, not the parent itself.
    EXPECT_EQ(c->heardContext, unknownOf(*context));
    parent->terminate();
    // Stopping also drops the context, so a null context marks a component that is not started.
    EXPECT_EQ(parent->getContext(), nullptr);
    EXPECT_EQ(
        log, (Log{"init parent", "init a", "init b", "init c", "term parent", "term c", "term b", "term a"}));
}

TEST_F(ComponentTest, FailingChildStopsTheStartWithItsCodeAndTheStartedOnesAreStopped)
{
    Probe *a, *b, *c;
    auto parent = family(a, b, c);
    // The code 5 differs from kResultOk and must come back from the parent unchanged.
    b->failWith = 5;
    auto context = makeShared<Component>(String("context"));
    EXPECT_EQ(parent->initialize(unknownOf(*context)), 5);
    EXPECT_EQ(parent->getContext(), nullptr);
    // b logs its start and then fails, so it gets no "term b". a had started and is stopped again.
    // The parent's own terminate() is not called, so "term parent" is missing as well.
    EXPECT_EQ(log, (Log{"init parent", "init a", "init b", "term a"}));
    // c comes after the failing child and was never asked to start.
    EXPECT_EQ(c->heardContext, nullptr);
}

// Uses a plain Component without children, which shows the base behaviour that the probes fall
// back to: the context is kept, commands are refused and stopping is allowed.
TEST_F(ComponentTest, LeafKeepsItsContextRoutesNoCommandAndMayTerminate)
{
    auto leaf = makeShared<Component>(String("leaf"));
    auto context = makeShared<Component>(String("context"));
    EXPECT_EQ(leaf->initialize(unknownOf(*context)), kResultOk);
    EXPECT_EQ(leaf->getContext(), unknownOf(*context));
    CommandMsg message{"File", "Open"};
    EXPECT_FALSE(leaf->checkCommandCategory(message));
    EXPECT_FALSE(leaf->interpretCommand(message));
    EXPECT_TRUE(leaf->canTerminate());
}

TEST_F(ComponentTest, CanTerminateStopsAtTheFirstChildThatRefuses)
{
    Probe *a, *b, *c;
    auto parent = family(a, b, c);
    b->refusesToTerminate = true;
    EXPECT_FALSE(parent->canTerminate());
    // b writes its entry before it refuses, so it is the last one in the log. The missing "ask c"
    // shows that the walk ended there.
    EXPECT_EQ(log, (Log{"ask parent", "ask a", "ask b"}));
}

TEST_F(ComponentTest, CommandsTravelDownToTheFirstHandlerCheckOnlyRunsNothing)
{
    Probe *a, *b, *c;
    auto parent = family(a, b, c);
    // Sits two levels below the parent, while c is a direct child handling the same category. The
    // log therefore shows whether b's subtree is searched before the next sibling.
    auto* deep = new Probe("deep", &log);
    deep->category = "File";
    b->addChild(deep);
    c->category = "File";

    // The flag makes this a question. The handler still answers true, and its log entry starts
    // with "check" and not "run".
    CommandMsg check{"File", "Open", nullptr, CommandMsg::kCheckOnly};
    EXPECT_TRUE(parent->interpretCommand(check));
    CommandMsg run{"File", "Open"};
    EXPECT_TRUE(parent->interpretCommand(run));
    CommandMsg other{"Help", "About"};
    // No probe handles "Help", so the parent answers false after the whole tree has been tried,
    // and the log gains no entry.
    EXPECT_FALSE(parent->interpretCommand(other));
    // b has a child, so it is asked and passes the command to it; c is never reached.
    EXPECT_EQ(log, (Log{"check deep Open", "run deep Open"}));
}

TEST_F(ComponentTest, ScriptCommandsRunWithTwoArgumentsAndCheckWithFourAndAnInvoker)
{
    Probe *a, *b, *c;
    auto parent = family(a, b, c);
    a->category = "Edit";
    // Message arguments borrow their strings.
    String edit("Edit"), copy("Copy"), paste("Paste"), view("View"), zoom("Zoom");
    Variant result;
    // With two arguments, category and name, the command is run and has no invoker, which is why
    // lastInvoker is null afterwards.
    Message runCall("interpretCommand", Variant(edit), Variant(copy));
    ASSERT_TRUE(parent->invokeMethod(result, runCall));
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_EQ(a->lastInvoker, nullptr);

    auto invoker = makeShared<Component>(String("button"));
    // The third argument, 1, turns the call into a check. The invoker has to be appended after it,
    // because it is read from the fourth place.
    Message checkCall("interpretCommand", Variant(edit), Variant(paste), Variant(1));
    Variant who;
    who.setObject(unknownOf(*invoker));
    checkCall.appendArg(who);
    ASSERT_TRUE(parent->invokeMethod(result, checkCall));
    EXPECT_EQ(a->lastInvoker, unknownOf(*invoker));

    // No child handles "View". The refusal shows in the result, which becomes 0, where the handled
    // command gave 1.
    Message unknownCall("interpretCommand", Variant(view), Variant(zoom));
    parent->invokeMethod(result, unknownCall);
    EXPECT_EQ(result.asInt(), 0);
    EXPECT_EQ(log, (Log{"run a Copy", "check a Paste"}));
}

TEST_F(ComponentTest, PathsAndLookupsThroughTheParent)
{
    auto root = makeShared<Component>(String("root"));
    auto* line = new Component(String("line"));
    auto* bus = new Component(String("bus"));
    auto* ch1 = new Component(String("ch1"));
    root->addChild(line);
    root->addChild(bus);
    line->addChild(ch1);

    String path;
    ASSERT_TRUE(ch1->getPath(path));
    // The path starts with the root's own name and ends with the component's, with a slash between
    // the parts.
    EXPECT_EQ(text(path), "root/line/ch1");
    // The lookup starts at bus: ".." goes up to root, and "line" is then looked up among root's
    // children. A longer path goes on from there, and a name that is not found gives null.
    EXPECT_EQ(bus->lookupChild(String("../line")), line);
    EXPECT_EQ(bus->lookupChild(String("../line/ch1")), ch1);
    EXPECT_EQ(bus->lookupChild(String("../nothing")), nullptr);
}

TEST_F(ComponentTest, ScriptPropertiesNameTitleParentAndChildren)
{
    // The second argument is the title. ch1 is made without one, so asking for its title gives its
    // name, "ch1", while the parent answers "Line Inputs".
    auto parent = makeShared<Component>(String("line"), String("Line Inputs"));
    auto* ch1 = new Component(String("ch1"));
    parent->addChild(ch1);
    parent->addChild(new Component(String("ch2")));

    struct Case
    {
        const char* property;
        bool answered;
    };
    Variant value;
    EXPECT_TRUE(ch1->getProperty(value, "title"));
    EXPECT_EQ(text(value.asString()), "ch1");
    EXPECT_TRUE(parent->getProperty(value, "title"));
    EXPECT_EQ(text(value.asString()), "Line Inputs");
    EXPECT_TRUE(ch1->getProperty(value, "parent"));
    // Both sides are brought to Object* before they are compared, because the Variant holds an
    // interface pointer whose address need not match that of the Object.
    EXPECT_EQ(Object::castFrom(value.getObject()), static_cast<Object*>(parent.get()));
    EXPECT_TRUE(parent->getProperty(value, "numChildren"));
    EXPECT_EQ(value.asInt(), 2);
    EXPECT_TRUE(parent->getProperty(value, "children[ch1]"));
    EXPECT_EQ(Object::castFrom(value.getObject()), static_cast<Object*>(ch1));
    // A well-formed name for a missing child counts as answered: the call returns true and the
    // value holds a null object. Callers have to look at the object as well as the return value.
    EXPECT_TRUE(parent->getProperty(value, "children[ch9]"));
    EXPECT_EQ(value.getObject(), nullptr);
    // Here the call itself returns false: the child name is empty or its bracket is not closed, or
    // the property is unknown.
    const Case refused[] = {
        {"children[", false}, {"children[]", false}, {"children[ch1", false}, {"volume", false}};
    for (const Case& c : refused)
        EXPECT_EQ(parent->getProperty(value, c.property), c.answered) << c.property;
}

TEST_F(ComponentTest, ChildrenSaveIntoListsOfTheirOwnAndLoadBack)
{
    auto parent = makeShared<Component>(String("panel"));
    auto* kept = new Keeper("kept");
    auto* empty = new Keeper("empty");
    auto* other = new Keeper("other");
    parent->addChild(kept);
    parent->addChild(empty);
    parent->addChild(other);
    kept->value = 7;
    other->value = 9;
    // Marks just this child as persistent, which matters for the second save, where the flag
    // limits what is written.
    other->setPersistent(true);

    Attributes saved;
    // With false, children are saved whether they are persistent or not, so kept gets a list
    // although it was not marked.
    ASSERT_TRUE(parent->saveChildren(Storage(saved), false));
    EXPECT_TRUE(saved.contains("kept"));
    EXPECT_FALSE(saved.contains("empty")); // its list stayed empty
    EXPECT_TRUE(saved.contains("other"));

    // The values are changed after saving, so a value seen later can be traced to the load: 7 must
    // come from the list, and 0 in empty must replace the 3.
    kept->value = 0;
    empty->value = 3;
    other->value = 0;
    saved.setAttribute("other", Variant(5), 0); // not a list: "other" keeps its state
    ASSERT_TRUE(parent->loadChildren(Storage(saved), true, false));
    EXPECT_EQ(kept->value, 7);
    EXPECT_EQ(empty->value, 0); // loaded from an empty list
    // empty has no list in the saved attributes, yet it is loaded once with these flags. That call
    // is what resets it.
    EXPECT_EQ(empty->loads, 1);
    EXPECT_EQ(other->loads, 0);

    Attributes persistentOnly;
    other->value = 4;
    parent->saveChildren(Storage(persistentOnly), true);
    // Only other is persistent, so its list is the single entry although kept still holds 7.
    EXPECT_EQ(persistentOnly.countAttributes(), 1);
    EXPECT_TRUE(persistentOnly.contains("other"));
    parent->loadChildren(Storage(persistentOnly), false, true);
    // Still 1 from the earlier load. With these flags empty, which has no list here and is not
    // persistent, is passed over and keeps its state.
    EXPECT_EQ(empty->loads, 1);
}

TEST_F(ComponentTest, RootKeepsTheIdentityAndStartsItsTopLevelComponentsWithItself)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    ApplicationInfo info;
    // Read before the test sets anything, when the title is still the root's own name.
    root.getApplicationInfo(info);
    EXPECT_EQ(text(info.title), "root");

    root.setApplicationId("consolonx");
    root.setVersion(String("1.2.3.4"));
    root.setCompany(String("Vantorin"));
    // Asks the root for the interface through its IUnknown, so the values are read back the way a
    // client without the concrete class would read them.
    UnknownPtr<IApplicationInfo> asInfo(unknownOf(root));
    ASSERT_TRUE(asInfo);
    asInfo->getApplicationInfo(info);
    EXPECT_EQ(text(info.id), "consolonx");
    EXPECT_EQ(text(info.version), "1.2.3.4");
    EXPECT_EQ(text(info.company), "Vantorin");

    Url url;
    // The application id takes the host's place in the URL and the given string becomes the path,
    // so the id has to be set before this call.
    root.getObjectUrl(url, String("Application/Options"));
    String written;
    url.getUrl(written, false);
    EXPECT_EQ(text(written), "object://consolonx/Application/Options");

    auto* app = new Probe("app", &log);
    root.addChild(app);
    String path;
    app->getPath(path);
    EXPECT_EQ(text(path), "root/app");
    // Starts the children added so far. The context they hear is the root itself, unlike in the
    // other trees, where the caller supplies one.
    ASSERT_TRUE(RuntimeEnvironment::startRuntime());
    EXPECT_EQ(app->heardContext, unknownOf(root));
    auto listener = makeShared<Listener>();
    // Added after the start, so the single "destroyed" heard below comes from stopping.
    ISubject::addObserver(unknownOf(root), listener.get());
    RuntimeEnvironment::stopRuntime();
    // The root outlives this test and the listener does not, so the listener must be taken off
    // before the test ends.
    ISubject::removeObserver(unknownOf(root), listener.get());
    EXPECT_EQ(listener->heard, (Log{"destroyed"}));
    // Stopping also empties the root, so app must not be used from here on. It matters for the log
    // too: a probe left in the shared root would point to a log that ends with this fixture.
    EXPECT_EQ(root.countChildren(), 0);
    EXPECT_EQ(root.getContext(), nullptr);
    EXPECT_EQ(log, (Log{"init app", "term app"}));
}

namespace
{

// Counts what its parameters report.
class Mixer : public Component
{
public:
    explicit Mixer(const char* name) : Component(String(name)) {}
    // Copies the list of changes too. The clone test therefore changes its values without a report
    // first, so that the copy starts with an empty list.
    Mixer(const Mixer& other) = default;
    // Returns a new object whose reference belongs to the caller. Overriding it makes a clone a
    // Mixer, with its own paramChanged().
    Object* clone() const override { return new Mixer(*this); }
    std::vector<IParameter*> changed;
    bool paramChanged(IParameter* parameter) override
    {
        changed.push_back(parameter);
        return true;
    }
};

// Does nothing when signalled. It exists so that a component has a slot whose absence in a clone
// can be checked.
class NullSlot final : public SignalSlot
{
public:
    using SignalSlot::SignalSlot;
    void onSignal(IMessage&) override {}
};

// The component's parameter list keeps the parameter and the caller gets a borrowed pointer. The
// storable state is set in both cases, so no test depends on its default.
IParameter* addToggle(Component& component, const char* name, int32 tag, bool storable)
{
    IParameter* parameter = component.getParams().add(new Parameter(name), tag);
    parameter->setState(IParameter::kStorable, storable);
    return parameter;
}

} // namespace

TEST_F(ComponentTest, ParametersReportToTheirComponentAndAreFoundByNameAndTag)
{
    auto mixer = makeShared<Mixer>("mixer");
    IParameter* mute = addToggle(*mixer, "mute", 12, false);
    EXPECT_EQ(mute->getController(), static_cast<IParamObserver*>(mixer.get()));
    // The second argument asks for a report to the controller. Other tests pass false to set a
    // value without adding to the mixer's list.
    mute->setValue(Variant(1), true);
    ASSERT_EQ(mixer->changed.size(), 1u);
    EXPECT_EQ(mixer->changed[0], mute);

    UnknownPtr<IController> controller(unknownOf(*mixer));
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->countParameters(), 1);
    EXPECT_EQ(controller->getParameterAt(0), mute);
    // There is one parameter, so index 1 is just past the end and gives null.
    EXPECT_EQ(controller->getParameterAt(1), nullptr);
    EXPECT_EQ(controller->findParameter("mute"), mute);
    // Names are matched with their case, for parameters here and for named objects below.
    EXPECT_EQ(controller->findParameter("Mute"), nullptr);
    EXPECT_EQ(controller->getParameterByTag(12), mute);

    int32 probe = 0;
    mixer->addObject("probe", unknownOf(*mixer));
    mixer->addObject("probe", reinterpret_cast<IUnknown*>(&probe));
    EXPECT_EQ(controller->getObject("probe"), unknownOf(*mixer)); // the oldest entry wins
    EXPECT_EQ(controller->getObject("Probe"), nullptr);

    Variant found;
    String name("mute");
    Message call("findParameter", Variant(name));
    ASSERT_TRUE(mixer->invokeMethod(found, call));
    EXPECT_TRUE(found.isShared());
    EXPECT_EQ(Object::castFrom(found.getObject()), Object::castFrom(mute));
}

TEST_F(ComponentTest, StorableParametersSaveAndLoadAndTellTheComponent)
{
    auto mixer = makeShared<Mixer>("mixer");
    IParameter* mute = addToggle(*mixer, "mute", 1, true);
    IParameter* solo = addToggle(*mixer, "solo", 2, false);
    mute->setValue(Variant(1), false);
    solo->setValue(Variant(1), false);

    Attributes saved;
    EXPECT_TRUE(mixer->save(Storage(saved)));
    EXPECT_TRUE(saved.contains("mute"));
    EXPECT_FALSE(saved.contains("solo"));

    // Changed without a report, so the single entry found after the load was caused by the load
    // itself, and the value 1 can only come from the saved attributes.
    mute->setValue(Variant(0), false);
    EXPECT_TRUE(mixer->load(Storage(saved)));
    Variant value;
    mute->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    ASSERT_EQ(mixer->changed.size(), 1u);
    EXPECT_EQ(mixer->changed[0], mute);

    // A component without parameters still saves successfully and leaves the attributes empty, so
    // nothing to save is not an error.
    auto bare = makeShared<Component>(String("bare"));
    Attributes nothing;
    EXPECT_TRUE(bare->save(Storage(nothing)));
    EXPECT_TRUE(nothing.isEmpty());
}

TEST_F(ComponentTest, CloneOwnsItsParametersAndSharesNoSlotsOrNamedObjects)
{
    auto mixer = makeShared<Mixer>("mixer");
    mixer->setTitle(String("Mixer"));
    mixer->setPersistent(true);
    IParameter* mute = addToggle(*mixer, "mute", 12, true);
    mute->setValue(Variant(1), false);
    mixer->addObject("self", unknownOf(*mixer));
    mixer->getSignalSlots().append(new NullSlot(static_cast<ISubject*>(mixer.get()), "changed"));
    mixer->addChild(new Mixer("ch1"));
    auto context = makeShared<Component>(String("context"));
    // The original is started before it is cloned, so the copy's null context shows that the
    // started state is not carried over.
    mixer->initialize(unknownOf(*context));

    // clone() hands over a reference, which adopt() takes without adding another. The step through
    // ISubject gives unknown_cast an interface pointer to start from.
    auto copy = SharedPtr<Mixer>::adopt(unknown_cast<Mixer>(static_cast<ISubject*>(mixer->clone())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(text(copy->getTitle()), "Mixer");
    EXPECT_TRUE(copy->isPersistent());
    EXPECT_EQ(copy->getContext(), nullptr);
    EXPECT_EQ(copy->getObject("self"), nullptr);
    EXPECT_TRUE(copy->getSignalSlots().isEmpty());
    ASSERT_EQ(copy->countChildren(), 1);
    // The child is cloned as well and not shared, so the two trees can change apart from each
    // other.
    EXPECT_NE(copy->getChild(0), mixer->getChild(0));

    IParameter* copiedMute = copy->findParameter("mute");
    ASSERT_NE(copiedMute, nullptr);
    EXPECT_NE(copiedMute, mute);
    EXPECT_EQ(copiedMute->getTag(), 12);
    // The copied parameter must report to the copy. If it kept the old controller, the change made
    // below would land in the original's list.
    EXPECT_EQ(copiedMute->getController(), static_cast<IParamObserver*>(copy.get()));
    copiedMute->setValue(Variant(0), true);
    EXPECT_EQ(copy->changed.size(), 1u);
    EXPECT_TRUE(mixer->changed.empty());
    Variant original;
    mute->getValue(original);
    EXPECT_EQ(original.asInt(), 1);

    copy.reset(); // the original's parameters, slots and children stay intact
    EXPECT_EQ(mixer->findParameter("mute"), mute);
    // Stopped by hand while the context still exists: the context was declared after the mixer, so
    // it is destroyed before it.
    mixer->terminate();
}

TEST_F(ComponentTest, ForwardingResolverAsksTheRootOfItsTree)
{
    // The root of a remote tree resolves each parameter to its component.
    class RemoteRoot : public Component, public IResolver
    {
    public:
        RemoteRoot() : Component(String("remote")) {}
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            ZYK_QUERY_INTERFACE(IResolver, iid, object)
            return Component::queryInterface(iid, object);
        }
        // Both bases declare retain and release. Sending them to Component keeps one count for the
        // object, whichever interface it is held by.
        ZYK_FORWARD_RETAIN_RELEASE(Component)
        IUnknown* resolve(IParameter* parameter) override
        {
            // The controller is the component that owns the parameter, so resolving leads from a
            // parameter to its component.
            return parameter ? static_cast<IUnknown*>(parameter->getController()) : nullptr;
        }
    };
    class RemoteNode : public Component
    {
    public:
        explicit RemoteNode(const char* name) : Component(String(name)), resolver(*this) {}
        ForwardingResolver resolver;
        tresult queryInterface(const UIDBytes& iid, void** object) override
        {
            // Hands out the resolver member and not the node itself, so a request for IResolver on
            // the node ends in ForwardingResolver.
            ZYK_QUERY_PART(IResolver, &resolver, iid, object)
            return Component::queryInterface(iid, object);
        }
    };

    auto root = makeShared<RemoteRoot>();
    auto* channel = new RemoteNode("ch1");
    root->addChild(channel);
    IParameter* volume = addToggle(*channel, "volume", 1, false);
    EXPECT_EQ(volume->resolve(), nullptr); // no target yet
    channel->resolver.setTarget(root.get());
    // The request goes from volume to its node, on to the forwarding resolver and then to the
    // remote root, which returns the parameter's controller. The expected pointer takes the same
    // route through IParamObserver so that the addresses match.
    EXPECT_EQ(volume->resolve(), static_cast<IUnknown*>(static_cast<IParamObserver*>(channel)));
    channel->resolver.setTarget(channel);
    EXPECT_EQ(volume->resolve(), nullptr); // never asks itself
}

TEST_F(ComponentTest, RootLoadsTheTranslationTableWithItsVariablesAndInstallsIt)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // The id must be set before the strings are loaded, since the table's id is taken from it.
    root.setApplicationId("componenttests");
    Attributes variables;
    String who("Ada");
    variables.setAttribute("WHO", Variant(who), 0);
    ASSERT_TRUE(root.loadStrings(&variables));
    ITranslationTable* table = LocalString::getStringTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->getTableId(), "componenttests");

    IString* translated = nullptr;
    // The variable given to loadStrings() replaces $WHO, so "Hello $WHO" becomes "Hello Ada".
    table->translate(&translated, nullptr, "Hello $WHO");
    ASSERT_NE(translated, nullptr);
    String result(translated);
    // translate() hands over a reference, which is given back once the text has been taken into a
    // String.
    translated->release();
    EXPECT_EQ(text(result), "Hello Ada");
    // The table is installed for the whole process, so it is removed again and later tests see
    // untranslated text.
    LocalString::resetStringTable();
}
