// The tree node: paths of nodes and parameters, lookup by path, storing, restoring and
// resetting storable parameters under a storage filter, and the parameters a build makes.
#include "componenttree/tests/modeltestsupport.h"

#include "componenttree/model/storagefilter.h"
#include "framework/components/colorparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/intparam.h"
#include "framework/components/listparam.h"
#include "framework/components/stringparam.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// root (unnamed) > line > ch1, ch2; each strip with volume (storable, default 0), mute
// (storable, default 1) and select (not storable); the root with a storable "master".
const char* kTree = R"(<qx:ComponentModel>
  <qx:Parameters>
    <qx:ParamList id="Strip">
      <qx:Param id="volume" type="float" min="-84" max="10" def="0" flags="storable"/>
      <qx:Param id="mute" def="1" flags="storable"/>
      <qx:Param id="select" def="0"/>
    </qx:ParamList>
    <qx:ParamList id="Root"><qx:Param id="master" type="int" min="0" max="10" def="5" flags="storable"/></qx:ParamList>
  </qx:Parameters>
  <qx:Templates><qx:Template id="Mixer" paramlist="Root">
    <qx:Component id="line"><qx:foreach id="$i" min="1" max="2"><qx:Component id="ch$i" paramlist="Strip"/></qx:foreach></qx:Component>
  </qx:Template></qx:Templates>
</qx:ComponentModel>)";

// Refuses the node names and parameter names it is given, for every operation, and counts.
class RefusingFilter : public StorageFilter
{
public:
    std::set<std::string> refused;
    int calls = 0;

    bool acceptLoad(const CString& kind, const CString& name, IUnknown* object) override
    {
        return accept(kind, name, object);
    }
    bool acceptSave(const CString& kind, const CString& name, IUnknown* object) override
    {
        return accept(kind, name, object);
    }
    bool acceptReset(const CString& kind, const CString& name, IUnknown* object) override
    {
        return accept(kind, name, object);
    }

private:
    bool accept(const CString& kind, const CString& name, IUnknown* object)
    {
        calls++;
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(kind == "Component" || kind == "Parameter");
        return refused.count(std::string(kind.str()) + ":" + name.str()) == 0;
    }
};

class ConsoloComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = buildFromText(kTree, "Mixer");
        ASSERT_EQ(root->countChildren(), 1);
    }

    IParameter* param(const char* path) { return root->findParameterByPath(String(path)); }
    double value(const char* path)
    {
        Variant v;
        param(path)->getValue(v);
        return v.asDouble();
    }
    void set(const char* path, double newValue) { param(path)->setValue(Variant(newValue), false); }
    void changeAll()
    {
        for (const char* path : {"master", "line/ch1/volume", "line/ch1/mute", "line/ch1/select",
                                 "line/ch2/volume", "line/ch2/mute", "line/ch2/select"})
            set(path, path[0] == 'm' ? 7 : (std::string(path).find("volume") != std::string::npos ? -20 : 0));
        set("line/ch1/select", 1);
    }
    std::string json(Attributes& state)
    {
        auto stream = makeShared<MemoryStream>();
        JsonArchive archive(*stream, nullptr, CString());
        archive.saveAttributes(CString(), state);
        return std::string(static_cast<const char*>(stream->getDataPointer()), size_t(stream->getDataSize()));
    }
    // Saves or loads through a storage whose archive context holds the filter.
    bool save(Attributes& state, Object* filter)
    {
        auto context = makeShared<Attributes>();
        if (filter)
            context->setObject("filter", filter, IAttributes::kShare);
        auto stream = makeShared<MemoryStream>();
        JsonArchive archive(*stream, context.get(), CString());
        return root->save(Storage(state, &archive));
    }
    bool load(Attributes& state, Object* filter)
    {
        auto context = makeShared<Attributes>();
        if (filter)
            context->setObject("filter", filter, IAttributes::kShare);
        auto stream = makeShared<MemoryStream>();
        JsonArchive archive(*stream, context.get(), CString());
        return root->load(Storage(state, &archive));
    }

    SharedPtr<RemoteComponent> root;
};

} // namespace

TEST_F(ConsoloComponentTest, PathsLeaveOutAnUnnamedRoot)
{
    auto* line = static_cast<ConsoloComponent*>(root->getChild(0));
    auto* ch1 = static_cast<ConsoloComponent*>(line->getChild(0));
    String path;
    ch1->getPath(path);
    EXPECT_EQ(path, String("line/ch1"));
    ch1->getParameterPath(path, ch1->findParameter("volume"));
    EXPECT_EQ(path, String("line/ch1/volume"));
    root->getParameterPath(path, root->findParameter("master"));
    EXPECT_EQ(path, String("master"));
    root->getPath(path);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(param("line/ch1/volume"), ch1->findParameter("volume"));

    // A named root is the first element of every path below it.
    root->setName(String("mixer"));
    ch1->getParameterPath(path, ch1->findParameter("volume"));
    EXPECT_EQ(path, String("mixer/line/ch1/volume"));
}

TEST_F(ConsoloComponentTest, LookupByPathFindsOnlyWhatThePathNames)
{
    struct Case
    {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"master", true},
        {"line/ch2/mute", true},
        {"volume", false}, // no "/": the node's own list only, never a child's
        {"line/ch3/volume", false},
        {"line/ch1/nothing", false},
        {"line/ch1", false},
        {"line/ch1/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(param(c.path) != nullptr, c.found) << c.path;

    // A path through a node of another class finds nothing; nor does non-ASCII text.
    auto* line = static_cast<ConsoloComponent*>(root->getChild(0));
    auto foreign = makeShared<Component>(String("foreign"));
    foreign->getParams().addParam("p", 0);
    ASSERT_TRUE(line->addChild(SharedPtr<Component>(foreign.get()).detach()));
    EXPECT_EQ(param("line/foreign/p"), nullptr);
    EXPECT_EQ(root->findParameterByPath(String::fromUTF8("line/ch1/volum\xC3\xA9")), nullptr);
}

TEST_F(ConsoloComponentTest, ResetSetsStorableParametersToTheirDefaultsUnderTheFilter)
{
    changeAll();
    auto filter = makeShared<RefusingFilter>();
    filter->refused = {"Component:ch2", "Parameter:volume"};
    root->resetToDefaults(0, true, filter.get());
    EXPECT_EQ(value("master"), 5);
    EXPECT_EQ(value("line/ch1/volume"), -20); // refused by name
    EXPECT_EQ(value("line/ch1/mute"), 1);
    EXPECT_EQ(value("line/ch1/select"), 1); // not storable
    EXPECT_EQ(value("line/ch2/mute"), 0);   // its node refused
    EXPECT_GT(filter->calls, 0);

    // Without recursion only the node itself.
    changeAll();
    root->resetToDefaults(0, false, nullptr);
    EXPECT_EQ(value("master"), 5);
    EXPECT_EQ(value("line/ch1/mute"), 0);
}

TEST_F(ConsoloComponentTest, SaveWritesStorableParametersAndChildrenUnderTheFilter)
{
    changeAll();
    auto all = makeShared<Attributes>();
    EXPECT_TRUE(save(*all, nullptr));
    EXPECT_EQ(json(*all),
              R"({"master":7,"line":{"ch1":{"volume":-20.0,"mute":0},"ch2":{"volume":-20.0,"mute":0}}})");

    auto filter = makeShared<RefusingFilter>();
    filter->refused = {"Component:ch1", "Parameter:mute"};
    auto some = makeShared<Attributes>();
    EXPECT_TRUE(save(*some, filter.get()));
    EXPECT_EQ(json(*some), R"({"master":7,"line":{"ch2":{"volume":-20.0}}})");

    // A refused root writes nothing and still succeeds.
    filter->refused = {"Component:"};
    auto none = makeShared<Attributes>();
    EXPECT_TRUE(save(*none, filter.get()));
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(ConsoloComponentTest, LoadRestoresWhatWasStoredAndDefaultsWhatWasNot)
{
    changeAll();
    auto state = makeShared<Attributes>();
    save(*state, nullptr);

    // A partial state: what it lacks goes back to the default, below every node.
    auto partial = makeShared<Attributes>();
    auto line = makeShared<Attributes>();
    auto ch1 = makeShared<Attributes>();
    ch1->setAttribute("volume", Variant(-30.0), 0);
    line->setObject("ch1", ch1.get(), IAttributes::kShare);
    partial->setObject("line", line.get(), IAttributes::kShare);
    EXPECT_TRUE(load(*partial, nullptr));
    EXPECT_EQ(value("line/ch1/volume"), -30);
    EXPECT_EQ(value("line/ch1/mute"), 1);
    EXPECT_EQ(value("line/ch2/volume"), 0);
    EXPECT_EQ(value("master"), 5);
    EXPECT_EQ(value("line/ch1/select"), 1); // not storable: never read

    // The filter keeps refused nodes and parameters as they are.
    auto filter = makeShared<RefusingFilter>();
    filter->refused = {"Component:ch2", "Parameter:master"};
    EXPECT_TRUE(load(*state, filter.get()));
    EXPECT_EQ(value("line/ch1/volume"), -20);
    EXPECT_EQ(value("line/ch1/mute"), 0);
    EXPECT_EQ(value("line/ch2/volume"), 0);
    EXPECT_EQ(value("master"), 5);

    // From an empty list every storable parameter of every node returns to its default.
    changeAll();
    auto empty = makeShared<Attributes>();
    EXPECT_TRUE(load(*empty, nullptr));
    EXPECT_EQ(value("master"), 5);
    EXPECT_EQ(value("line/ch1/volume"), 0);
    EXPECT_EQ(value("line/ch2/mute"), 1);
}

TEST_F(ConsoloComponentTest, AContextObjectWithoutTheFilterInterfaceIsNoFilter)
{
    changeAll();
    auto notAFilter = makeShared<Attributes>();
    auto state = makeShared<Attributes>();
    EXPECT_TRUE(save(*state, notAFilter.get()));
    EXPECT_EQ(json(*state),
              R"({"master":7,"line":{"ch1":{"volume":-20.0,"mute":0},"ch2":{"volume":-20.0,"mute":0}}})");
}

TEST_F(ConsoloComponentTest, CopiesKeepGroupAndDisplayNames)
{
    auto node = makeShared<ConsoloComponent>(String("n"));
    node->setGroup(String("channels"));
    ComponentModel model;
    ASSERT_TRUE(readModel(model, R"(<qx:ComponentModel><qx:Parameters><qx:ParamList id="L">
        <qx:Param id="volume" name="Volume"/></qx:ParamList></qx:Parameters></qx:ComponentModel>)"));
    std::vector<const ParamDefinition*> parameters;
    model.getParameters("L", parameters);
    ASSERT_TRUE(node->addParameter(*parameters[0], model));
    auto copy = SharedPtr<Object>::adopt(node->clone());
    auto* clone = static_cast<ConsoloComponent*>(copy.get());
    EXPECT_EQ(clone->getGroup(), String("channels"));
    String display;
    EXPECT_TRUE(clone->getParamDisplayNames().getString("volume", display));
    EXPECT_EQ(display, String("Volume"));
    EXPECT_NE(clone->findParameter("volume"), nullptr);
}

namespace
{

class IdleCounter : public ConsoloComponent
{
public:
    explicit IdleCounter(const char* name) : ConsoloComponent(String(name)) { setIdleWork(); }
    void onIdle() override
    {
        ticks++;
        ConsoloComponent::onIdle();
    }
    int ticks = 0;
};

} // namespace

TEST(ConsoloComponentIdleTest, TheIdleTickTravelsDownThroughTreeNodesOnly)
{
    auto root = makeShared<IdleCounter>("root");
    auto child = makeShared<IdleCounter>("child");
    auto plain = makeShared<Component>(String("plain"));
    auto hidden = makeShared<IdleCounter>("hidden");
    ASSERT_TRUE(plain->addChild(SharedPtr<IdleCounter>(hidden.get()).detach()));
    ASSERT_TRUE(root->addChild(SharedPtr<IdleCounter>(child.get()).detach()));
    ASSERT_TRUE(root->addChild(SharedPtr<Component>(plain.get()).detach()));
    root->onIdle();
    root->onIdle();
    EXPECT_EQ(root->ticks, 2);
    EXPECT_EQ(child->ticks, 2);
    EXPECT_EQ(hidden->ticks, 0); // below a node of another class
}

namespace
{

// Notes each tick it gets in a shared log; declared as doing idle work or not.
class IdleRecorder : public ConsoloComponent
{
public:
    IdleRecorder(const char* name, std::vector<std::string>& log, bool works)
        : ConsoloComponent(String(name)), log(&log)
    {
        if (works)
            setIdleWork();
    }
    Object* clone() const override { return new IdleRecorder(*this); }
    void onIdle() override
    {
        log->push_back(MutableCString(getName()).str());
        ConsoloComponent::onIdle();
    }

private:
    std::vector<std::string>* log;
};

} // namespace

// Whichever order the tree is built in, every node that works gets the tick in child order, and
// so does every node on the way to one; subtrees where nothing works are not visited.
TEST(ConsoloComponentIdleTest, TheTickReachesEveryWorkingNodeInChildOrderAndSkipsTheRest)
{
    std::vector<std::string> log;
    auto node = [&](const char* name, bool works) { return new IdleRecorder(name, log, works); };
    auto root = makeShared<ConsoloComponent>(String("root"));
    ConsoloComponent* a = node("a", true);
    ConsoloComponent* b = node("b", false);
    ConsoloComponent* c = node("c", false);
    ConsoloComponent* d = node("d", true);
    // Top down: a node that works is added below one already in the tree.
    ASSERT_TRUE(root->addChild(a));
    ASSERT_TRUE(a->addChild(node("a1", false)));
    ASSERT_TRUE(root->addChild(b));
    ASSERT_TRUE(b->addChild(node("b1", false)));
    auto* b2 = node("b2", false);
    ASSERT_TRUE(b->addChild(b2));
    ASSERT_TRUE(b2->addChild(node("b21", true)));
    ASSERT_TRUE(root->addChild(c));
    ASSERT_TRUE(c->addChild(node("c1", false)));
    // Bottom up: a finished subtree is added, inserted before c.
    ASSERT_TRUE(d->addChild(node("d1", true)));
    ASSERT_TRUE(root->insertChild(2, d));

    const std::vector<std::string> expected = {"a", "b", "b2", "b21", "d", "d1"};
    root->onIdle();
    EXPECT_EQ(log, expected);

    log.clear();
    SharedPtr<Object> copy = SharedPtr<Object>::adopt(root->clone());
    static_cast<ConsoloComponent*>(copy.get())->onIdle();
    EXPECT_EQ(log, expected) << "a copy keeps what needs the tick";
}

// A child taken out of the tree, alone or with all the others, gets no further tick, and neither
// does anything below it; what stays still gets it in child order.
TEST(ConsoloComponentIdleTest, ARemovedChildGetsNoFurtherTick)
{
    std::vector<std::string> log;
    auto node = [&](const char* name, bool works) { return new IdleRecorder(name, log, works); };
    auto root = makeShared<ConsoloComponent>(String("root"));
    ConsoloComponent* b = node("b", false);
    ASSERT_TRUE(root->addChild(node("a", true)));
    ASSERT_TRUE(root->addChild(b));
    ASSERT_TRUE(b->addChild(node("b1", true)));
    ASSERT_TRUE(root->addChild(node("c", true)));

    ASSERT_TRUE(root->removeChild(b));
    SharedPtr<ConsoloComponent> removed = SharedPtr<ConsoloComponent>::adopt(b);
    root->onIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));

    log.clear();
    ASSERT_TRUE(root->insertChild(1, removed.detach()));
    root->onIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b1", "c"})) << "put back in its place";

    log.clear();
    root->removeAll();
    root->onIdle();
    EXPECT_TRUE(log.empty());
}

namespace
{

// Works on the tick after it was asked to, then gives the tick up.
class WorkOnce : public ConsoloComponent
{
public:
    WorkOnce(const char* name, std::vector<std::string>& log) : ConsoloComponent(String(name)), log(&log) {}
    void ask() { requestIdle(); }
    void onIdle() override
    {
        log->push_back(MutableCString(getName()).str());
        releaseIdle();
        ConsoloComponent::onIdle();
    }

private:
    std::vector<std::string>* log;
};

} // namespace

// A node whose work comes and goes gets the tick, in child order, from when it asks until the
// tick after which it gave it up; the nodes above it get it only while something below works.
TEST(ConsoloComponentIdleTest, ANodeGetsTheTickWhileItAsksAndTheNodesAboveOnlyWhileOneBelowDoes)
{
    std::vector<std::string> log;
    auto root = makeShared<ConsoloComponent>(String("root"));
    auto* middle = new IdleRecorder("middle", log, false);
    auto* a = new WorkOnce("a", log);
    auto* b = new WorkOnce("b", log);
    ASSERT_TRUE(root->addChild(middle));
    ASSERT_TRUE(middle->addChild(a));
    ASSERT_TRUE(middle->addChild(b));
    root->onIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(root->needsIdle());

    b->ask();
    a->ask();
    EXPECT_TRUE(root->needsIdle());
    root->onIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "a", "b"}));

    log.clear();
    root->onIdle();
    EXPECT_TRUE(log.empty()) << "both gave the tick up";
    EXPECT_FALSE(root->needsIdle());

    b->ask();
    root->onIdle();
    root->onIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "b"}));
}

namespace
{

// Counts the "changed" notices of the subjects it watches.
class ChangeCounter : public Object
{
public:
    void notify(ISubject*, IMessage& message) override
    {
        if (isMessage(message, "changed"))
            changes++;
    }
    int changes = 0;
};

void pumpAll()
{
    while (GetMainLoop().pump(0) > 0)
    {
    }
}

} // namespace

// The builder keeps a new parameter quiet while it sets it up; once built, each parameter must
// signal its changes as its class does, be of its class and copy as it.
TEST(ConsoloComponentBuildTest, BuiltParametersSignalChangesAndKeepTheirClass)
{
    const char* model = R"(<qx:ComponentModel>
  <qx:Definitions><qx:StringList id="Modes"><qx:String text="A"/><qx:String text="B"/></qx:StringList></qx:Definitions>
  <qx:Templates><qx:Template id="T"><qx:Component id="c"><qx:ParamList>
    <qx:Param id="toggle" type="toggle"/>
    <qx:Param id="int" type="int" min="0" max="10" def="2"/>
    <qx:Param id="float" type="float" min="-1" max="1" curve="linear" flags="bipolar"/>
    <qx:Param id="list" type="list" units="Modes"/>
    <qx:Param id="string" type="string"/>
    <qx:Param id="color" type="color"/>
  </qx:ParamList></qx:Component></qx:Template></qx:Templates>
</qx:ComponentModel>)";
    struct Row
    {
        const char* path;
        const MetaClass& metaClass;
        Variant changed;
    };
    const String text("text"); // a Variant borrows its text
    const Row rows[] = {
        {"c/toggle", Parameter::kClass, Variant(int64(1))},
        {"c/int", IntParam::kClass, Variant(int64(7))},
        {"c/float", FloatParam::kClass, Variant(0.5)},
        {"c/list", ListParam::kClass, Variant(int64(1))},
        {"c/string", StringParam::kClass, Variant(text)},
        {"c/color", ColorParam::kClass, Variant(int64(0x102030))},
    };
    SharedPtr<RemoteComponent> root = buildFromText(model, "T");
    pumpAll();
    for (const Row& row : rows)
    {
        IParameter* parameter = root->findParameterByPath(String(row.path));
        ASSERT_NE(parameter, nullptr) << row.path;
        Object* object = Object::castFrom(parameter);
        ASSERT_NE(object, nullptr) << row.path;
        EXPECT_TRUE(object->isClass(row.metaClass)) << row.path;
        auto copy = SharedPtr<Object>::adopt(object->clone());
        ASSERT_NE(copy, nullptr) << row.path;
        EXPECT_TRUE(copy->isClass(row.metaClass)) << row.path;

        auto counter = makeShared<ChangeCounter>();
        object->addObserver(counter.get());
        parameter->setValue(row.changed, false);
        pumpAll();
        EXPECT_EQ(counter->changes, 1) << row.path;
        object->removeObserver(counter.get());
    }
}
