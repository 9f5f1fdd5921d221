// The C32 demo mixer alone: the tree it builds from the model's template (plain server nodes,
// the template's channels and nothing more, every value at its default but the channel names),
// the names a mixer out of the box has, the exclusive selection within a group, and what it
// publishes: a local "AUD" server with a fresh identifier per start, the permission record
// before the tree, deselections sent to every subscribed client, silent clients dropped by its
// idle tick, and a template the definitions lack gives an empty demo that still serves.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "componenttree/client/clientroot.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "framework/core/objects/uid.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::ConsoloComponent;
using Vantorin::QX::ServerComponent;

namespace
{

// The class id the demo is expected to announce as its modelClassId; the hand-made demos further
// down pass it to their constructor as well.
constexpr const char* kZarnPanelClass = "{BB9778E4-DF19-53E6-BCF3-8030F2435095}";

// A client that subscribes to the demo and keeps a line per packet it is sent.
class TraceClient : public Vantorin::QX::ClientRootComponent
{
public:
    PacketTrace trace;

    tresult handleEvent(void* context, const Vantorin::QX::Packet* packet) override
    {
        // Recorded before the base class acts on the packet, so the trace keeps the order of
        // arrival. The base call must stay, since it carries out the client's side of the
        // subscription.
        trace.record(*packet);
        return ClientRootComponent::handleEvent(context, packet);
    }
    bool hasReply() const { return !trace.startingWith("JM SubscriptionReply").empty(); }
};

// The demo is built but not switched on, so tests of the bare tree run without a server. Tests
// that need one call initialize() or go through subscribedClient().
class DemoServerTest : public DemoTest
{
protected:
    SharedPtr<ZarnDemoServerComponent> demo;

    void SetUp() override
    {
        DemoTest::SetUp();
        demo = makeShared<ZarnDemoServerComponent>();
    }
    void TearDown() override
    {
        // A test may have terminated the demo itself. The demo is released before the base
        // TearDown(), which stops the network manager and takes the fake clock away.
        if (demo && demo->isServing())
            demo->terminate();
        demo.reset();
        DemoTest::TearDown();
    }

    // The path must name a parameter of the tree, because the lookup result is dereferenced
    // unchecked.
    std::string text(const char* path) { return valueText(*parameterAt(*demo, path)); }
    void select(const std::string& channel)
    {
        // Switches one channel on and nothing else; clearing the others of the group is the demo's
        // work, which the tests observe.
        parameterAt(*demo, (channel + "/select").c_str())->setValue(Variant(int32(1)), true);
    }
    bool isSelected(const std::string& channel) { return text((channel + "/select").c_str()) == "1"; }

    // A client subscribed to the demo, which is switched on first.
    SharedPtr<TraceClient> subscribedClient()
    {
        // A second call finds the demo serving and adds another client to the same server.
        if (!demo->isServing())
        {
            EXPECT_EQ(demo->initialize(nullptr), kResultOk);
        }
        auto client = makeShared<TraceClient>();
        client->subscribe(demo->getServerId());
        // The reply comes after the tree, so a returned client has been sent the current values,
        // and value packets recorded later stand for changes.
        EXPECT_TRUE(pumpUntil([&] { return client->hasReply(); }));
        return client;
    }
    // The result points into the recorder's list, which changes as servers come and go. Copy the
    // entry if it is needed after more pumping.
    const QxTest::Recorder::Server* announced(const std::string& identifier) const
    {
        for (const QxTest::Recorder::Server& server : discovered.available)
            if (server.identifier == identifier)
                return &server;
        return nullptr;
    }
};

} // namespace

TEST_F(DemoServerTest, ChannelsCarryTheNamesOfAMixerOutOfTheBox)
{
    struct Case
    {
        const char* channel;
        const char* name;
        const char* number;
    };
    // One or more channels per naming rule: plain numbers, letters for effects and returns (the
    // second is "B"), and fixed names for the last two returns. The number text is padded to two
    // digits, so ch7 gives "07" and ch32 stays "32".
    const Case cases[] = {
        {"line/ch1", "Ch. 1", "01"},     {"line/ch7", "Ch. 7", "07"},      {"line/ch32", "Ch. 32", "32"},
        {"sub/ch3", "Sub 3", "03"},      {"main/ch1", "Main", "01"},       {"aux/ch14", "Aux 14", "14"},
        {"fxbus/ch2", "FX B", "02"},     {"return/ch2", "Return B", "02"}, {"return/ch3", "Tape In", "03"},
        {"return/ch4", "Dig Ret", "04"}, {"fxreturn/ch4", "FX D", "04"},   {"talkback/ch1", "Talkback", "01"},
    };
    for (const Case& c : cases)
    {
        const std::string channel = c.channel;
        EXPECT_EQ(text((channel + "/name").c_str()), c.name) << channel;
        EXPECT_EQ(text((channel + "/username").c_str()), c.name) << channel;
        EXPECT_EQ(text((channel + "/chnum").c_str()), c.number) << channel;
    }
}

TEST_F(DemoServerTest, TreeHoldsTheTemplatesChannelsAsPlainServerNodesAndNoMore)
{
    EXPECT_EQ(demo->getInputCount(), 32);
    for (const GroupSize& size : kZarnGroups)
    {
        ObjectNode* group = demo->findChild(String(size.group));
        ASSERT_NE(group, nullptr) << size.group;
        EXPECT_EQ(group->countChildren(), size.channels) << size.group;
        // Looks one past the end: in a group of 4 channels, "ch5" must not exist.
        EXPECT_EQ(group->findChild(String("ch").appendIntValue(size.channels + 1)), nullptr) << size.group;
        EXPECT_TRUE(group->isClass(ServerComponent::kClass)) << size.group;
        for (int32 i = 0; i < group->countChildren(); ++i)
            EXPECT_TRUE(group->getChild(i)->isClass(ServerComponent::kClass)) << size.group << i;
    }
    // The processing blocks of a channel come with it, as plain nodes too.
    ObjectNode* eq = demo->lookupChild(String("line/ch1/eq"));
    ASSERT_NE(eq, nullptr);
    EXPECT_TRUE(eq->isClass(ServerComponent::kClass));
}

TEST_F(DemoServerTest, EveryValueButTheChannelNamesAndEffectControlsIsTheTemplatesDefault)
{
    // Matched on the parameter's own name, so these three are passed over wherever they occur in
    // the tree.
    const std::set<std::string> named{"name", "username", "chnum"};
    int checked = 0;
    forEachParameter(*demo,
                     [&](const std::string& path, IParameter& parameter)
                     {
                         if (named.count(parameter.getName().str()))
                             return;
                         // The controls of the effect units depend on the loaded effect, so a path
                         // such as "fx/ch1/param0_name" is left to the next test.
                         if (path.rfind("fx/ch", 0) == 0 && path.find("/param") != std::string::npos)
                             return;
                         EXPECT_TRUE(holdsDefault(parameter)) << path << " " << valueText(parameter);
                         ++checked;
                     });
    // Keeps the test from passing on an empty or nearly empty tree, where the visitor would have
    // had little to compare.
    EXPECT_GT(checked, 5000);
    // One default spelled out as a literal, so the test does not rest on holdsDefault() alone.
    EXPECT_EQ(text("line/ch1/volume"), "-84");
}

TEST_F(DemoServerTest, EachEffectUnitNamesTheControlsOfItsLoadedEffect)
{
    struct Case
    {
        const char* path;
        const char* text;
    };
    // A server's list parameter holds the entry's index: 1 "Decay (s)", 9 "F_Q", 4 "Time (ms)",
    // 6 "FeedBack".
    const Case cases[] = {{"fx/ch1/param0_name", "1"}, {"fx/ch2/param5_name", "9"},
                          {"fx/ch3/param0_name", "4"}, {"fx/ch4/param2_name", "6"}};
    for (const Case& c : cases)
        EXPECT_EQ(text(c.path), c.text) << c.path;
}

TEST_F(DemoServerTest, SelectingAChannelDeselectsTheOthersOfAnExclusiveGroupOnly)
{
    struct Case
    {
        const char* group;
        int32 channels;
        bool exclusive;
    };
    // fxreturn is the one group that is not exclusive: after ch3 is selected there, ch1 stays
    // selected beside it.
    const Case cases[] = {{"line", 32, true}, {"sub", 4, true},    {"aux", 14, true},
                          {"fxbus", 4, true}, {"return", 4, true}, {"fxreturn", 4, false}};
    // Every listed group starts with ch1 selected, so the loop below has something to deselect and
    // something to leave alone.
    for (const Case& c : cases)
        select(std::string(c.group) + "/ch1");
    for (const Case& c : cases)
    {
        const std::string group = c.group;
        select(group + "/ch3");
        EXPECT_TRUE(isSelected(group + "/ch3")) << group;
        EXPECT_EQ(isSelected(group + "/ch1"), !c.exclusive) << group;
        // These channels were never selected, so they must be off in both kinds of group.
        for (int32 j = 4; j <= c.channels; ++j)
            EXPECT_FALSE(isSelected(group + "/ch" + std::to_string(j))) << group << j;
        // The other groups keep their selection.
        for (const Case& other : cases)
        {
            if (&other == &c)
                continue;
            // Comparing addresses within the one array tells which groups the loop has already
            // handled. At "aux", for example, "line" and "sub" have moved on to ch3, while
            // "fxbus", "return" and "fxreturn" are still at ch1.
            EXPECT_TRUE(isSelected(std::string(other.group) + (&other < &c ? "/ch3" : "/ch1")))
                << group << " touched " << other.group;
        }
    }
}

TEST_F(DemoServerTest, SwitchedOnItIsALocalAudioServerWithAFreshIdentifierEachStart)
{
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    ASSERT_TRUE(demo->isServing());
    // Kept as a string of its own, because the demo it comes from is replaced before the
    // comparison at the end.
    const std::string first = demo->getIdentifier().str();
    UID parsed;
    EXPECT_TRUE(parsed.fromCString(first.c_str())) << first;
    ASSERT_TRUE(pumpUntil([&] { return announced(first) != nullptr; }));
    // A copy, since its id is still needed once the server has left the list.
    const QxTest::Recorder::Server server = *announced(first);
    EXPECT_EQ(server.id, demo->getServerId());
    // The announced title is the demo's own title followed by the version suffix, here "/1".
    EXPECT_EQ(server.title, "Korvia C32NX Demo/1");
    EXPECT_EQ(server.type, "AUD");
    EXPECT_EQ(server.modelClassId, kZarnPanelClass);
    EXPECT_EQ(server.flags, 0u);
    Vantorin::QX::ServerInfo info;
    // The local mark is read from the network manager's own record of the server; the announced
    // flags checked above are zero.
    ASSERT_EQ(QXGetNetworkManager()->getServerInfo(&info, server.id), kResultOk);
    EXPECT_NE(info.infoFlags & Vantorin::QX::kInfoFlagLocal, 0u);

    // Switched off, the server goes; a new demo is announced under another identifier.
    EXPECT_EQ(demo->terminate(), kResultOk);
    EXPECT_FALSE(demo->isServing());
    // Waits until the first server is reported gone, so that the second start is seen on its own.
    // The assignment below then drops the old demo.
    ASSERT_TRUE(pumpUntil([&] { return discovered.isGone(server.id); }));
    demo = makeShared<ZarnDemoServerComponent>();
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    const std::string second = demo->getIdentifier().str();
    EXPECT_NE(second, first);
    EXPECT_TRUE(pumpUntil([&] { return announced(second) != nullptr; }));
}

TEST_F(DemoServerTest, AnswersAsTheObjectStandingForItsClass)
{
    IPluginInstance* instance = nullptr;
    ASSERT_EQ(demo->queryInterface(IPluginInstance::iid, reinterpret_cast<void**>(&instance)), kResultOk);
    ASSERT_NE(instance, nullptr);
    // Gives back the reference that queryInterface() handed out; otherwise the demo would outlive
    // the test.
    instance->release();
}

TEST_F(DemoServerTest, SubscriberIsToldItsPermissionsBeforeTheTree)
{
    SharedPtr<TraceClient> client = subscribedClient();
    // The whole trace is compared, so both the order and the absence of further packets count. The
    // first line is a binary packet: its code, its four-character subtype, then the body bytes in
    // hex, as PacketTrace::record() writes them.
    const std::vector<std::string> expected{"BO perm 01 01 00 00 00 00 00", "ZM Synchronize",
                                            "JM SubscriptionReply"};
    EXPECT_EQ(client->trace.lines, expected);
    client->unsubscribe(true);
}

TEST_F(DemoServerTest, DeselectionsReachEverySubscriber)
{
    // Selected before anyone subscribes, so these reach the clients as part of the tree and not as
    // value packets. line/ch1 is the channel to be deselected later; aux/ch2 lies in another group
    // and must cause no packet.
    select("line/ch1");
    select("aux/ch2");
    SharedPtr<TraceClient> first = subscribedClient();
    SharedPtr<TraceClient> second = subscribedClient();
    select("line/ch5");
    const std::vector<std::string> expected{"PV line/ch1/select 0", "PV line/ch5/select 1"};
    for (TraceClient* client : {first.get(), second.get()})
    {
        // Waits for the two expected packets and then settles, so that a surplus third one would
        // have arrived and would show up in the comparison.
        ASSERT_TRUE(pumpUntil([&] { return client->trace.startingWith("PV").size() >= expected.size(); }));
        settle();
        std::vector<std::string> values = client->trace.startingWith("PV");
        // The order of the two packets is not part of what is tested, so they are sorted before
        // comparing.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, expected);
    }
    first->unsubscribe(true);
    second->unsubscribe(true);
}

TEST_F(DemoServerTest, IdleTickDropsAClientThatFellSilent)
{
    SharedPtr<TraceClient> client = subscribedClient();
    // Gives the demo up to five timeouts' worth of silence and stops as soon as the loss is
    // reported.
    for (int i = 0; i < 5 && client->trace.startingWith("JM SubscriptionLost").empty(); ++i)
    {
        // Moves the fake clock, so no real time passes; settle() then lets the idle tick run and
        // its message arrive.
        advance(Vantorin::QX::ServerImplementation::kClientTimeoutMs);
        settle();
    }
    // Exactly one notice: none means the client was never dropped, two that it was dropped twice.
    EXPECT_EQ(client->trace.startingWith("JM SubscriptionLost").size(), 1u);
}

TEST_F(DemoServerTest, TemplateTheDefinitionsLackGivesAnEmptyDemoThatStillServes)
{
    // A model whose template is missing: nothing to name, nothing to count.
    class EmptyDemo : public KVDemoServerComponent
    {
    public:
        // The last argument is the template name to look up; no definition has this one.
        EmptyDemo() : KVDemoServerComponent("Empty Demo", kZarnPanelClass, "NoSuchMixer") {}
    };
    auto empty = makeShared<EmptyDemo>();
    EXPECT_EQ(empty->countChildren(), 0);
    EXPECT_EQ(empty->getInputCount(), 0);
    ASSERT_EQ(empty->initialize(nullptr), kResultOk);
    EXPECT_TRUE(pumpUntil([&] { return discovered.find("Empty Demo/1") != nullptr; }));
    // Has to be done here, since TearDown() knows only the fixture's own demo.
    EXPECT_EQ(empty->terminate(), kResultOk);
}

// Every model's "Synchronize", as JSON on the wire, stays well inside the entry cap a client
// reads: under half of it, so a model with twice the channels still synchronises.
TEST_F(DemoServerTest, EveryModelsSynchronizeStaysUnderHalfTheEntryCap)
{
    class ModelDemo : public KVDemoServerComponent
    {
    public:
        explicit ModelDemo(const char* templateName)
            : KVDemoServerComponent("Model Demo", kZarnPanelClass, templateName)
        {
        }
    };
    // The template name is a constructor argument, so one class serves for all five models and the
    // trace names the one that failed.
    for (const char* templateName : {"ZarnMixer", "OskelMixer", "TuvoMixer", "DraskoMixer", "MirpMixer"})
    {
        SCOPED_TRACE(templateName);
        auto model = makeShared<ModelDemo>(templateName);
        // An empty tree would stay under the cap without proving anything.
        ASSERT_GT(model->countChildren(), 0);
        Vantorin::QX::MessageAttributes message("Synchronize");
        // Builds the message straight from the tree; the model is never switched on.
        ASSERT_TRUE(model->buildSynchronize(message, *model));
        Vantorin::QX::MessagePacket packet(message, false);
        ASSERT_TRUE(packet.isValid());
        // Entries as the reader counts them: objects and arrays opened, separating commas,
        // outside strings.
        const std::string_view text(static_cast<const char*>(packet.body), packet.bodyLength);
        // Counts as the scan goes: {"a":1,"b":[2,3]} gives 4, one brace, one bracket and two
        // commas.
        uint32 entries = 0;
        bool inString = false, escaped = false;
        for (char c : text)
        {
            if (inString)
            {
                // Uses the escape state left by the previous character, so it must run before that
                // state is updated. After a backslash a quote stays inside the string; after two
                // backslashes the second has cleared the state, so the quote ends the string.
                inString = escaped || c != '"';
                escaped = !escaped && c == '\\';
                continue;
            }
            inString = c == '"';
            // Each comparison yields 0 or 1 and a character matches at most one of them, so the
            // count grows by at most one.
            entries += c == '{' || c == '[' || c == ',';
        }
        EXPECT_LT(entries, Vantorin::QX::kMaxMessageEntries / 2);
    }
}
