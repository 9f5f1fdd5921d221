// The control panel as the host drives it, against a server in this process on loopback: the
// sync state and its notices, the network events, disconnecting, and the whole mirrored state
// saved as JSON and loaded again.
#include "componenttree/client/controlpanel.h"

#include "componenttree/client/serverdescription.h"
#include "componenttree/tests/sessionmodel.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/filetype.h"
#include "framework/core/messaging/message.h"
#include "platform/qxnet/packet.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

// The mirrored parameters that the panel's state keeps.
const char* const kStoredPaths[] = {"line/ch1/volume", "line/ch1/mute",   "line/ch1/gain", "line/ch1/label",
                                    "line/ch2/volume", "line/ch2/colour", "line/ch2/mode", "desk/scene"};

// Records the panel's sync state at each "propertyChanged".
class StateTrace final : public Uncounted<IObserver>
{
public:
    // The trace registers itself here and the destructor removes it through the reference, so the
    // panel must outlive the trace. The tests ensure this by declaring the panel first. Notices
    // sent before this line are not recorded, which is why a trace made after syncedPanel starts
    // out empty.
    explicit StateTrace(ControlPanel& panel) : panel(panel) { panel.addObserver(this); }
    ~StateTrace() { panel.removeObserver(this); }
    void notify(ISubject*, IMessage& message) override
    {
        // The state is read from the panel when the notice arrives, not taken from the message.
        // Two equal entries in a row therefore mean that the panel signalled without its state
        // having changed.
        if (isMessage(message, "propertyChanged"))
            states.push_back(panel.getSyncState());
    }
    ControlPanel& panel;
    std::vector<int32> states;
};

class ControlPanelTest : public SessionTest
{
protected:
    // The panel comes back unconnected, so a test can attach a trace or prepare the server before
    // connecting.
    SharedPtr<ControlPanel> newPanel()
    {
        auto panel = makeShared<ControlPanel>();
        EXPECT_TRUE(buildSessionTree(*panel, RemoteComponent::kClass, false));
        // The same list marks the parameters here and is read back by storedTexts, so a path added
        // to it is both kept and compared.
        for (const char* path : kStoredPaths)
            parameter(*panel, path)->setState(ConsoloComponent::kStorable, true);
        return panel;
    }
    // Each call makes a new object with the same server id, so two descriptions differ only by
    // their address.
    SharedPtr<ServerDescription> description() const
    {
        auto described = makeShared<ServerDescription>();
        described->setServerId(server->getServerId());
        return described;
    }
    // A panel connected to the server, with its tree and the server's reply received.
    SharedPtr<ControlPanel> syncedPanel()
    {
        // Completion comes with the tree, and the server's reply follows it. The settle afterwards
        // takes that reply in, so that it cannot fall into a count or a trace that the test begins
        // next. The checks here are EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        SharedPtr<ControlPanel> panel = newPanel();
        panel->connect(description().get());
        EXPECT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
        settle();
        return panel;
    }
    // The count is taken at the server and covers what has arrived from this panel since it got
    // its client id. Tests therefore note a count first and compare the difference, and they
    // settle before reading it.
    int countFromPanel(ControlPanel& panel, uint32 code) const
    {
        return server->countFrom(panel.getClientId(), code);
    }

    // The texts follow the order of kStoredPaths whichever root is given, so the result from the
    // panel can be compared directly with the one from the server.
    static std::vector<std::string> storedTexts(ConsoloComponent& root)
    {
        std::vector<std::string> texts;
        for (const char* path : kStoredPaths)
        {
            String text;
            parameter(root, path)->getString(text);
            MutableCString utf8(text, kEncodingUTF8);
            texts.emplace_back(utf8.str());
        }
        return texts;
    }
    // Every stored parameter takes a value other than its present one, notifying.
    static void changeStoredValues(ConsoloComponent& root, int32 round)
    {
        // Odd rounds set 0.75 and even rounds 0.25, while strings become "text 1", "text 2" and so
        // on. Consecutive calls need rounds of different parity: rounds 1 and 3 would both give
        // 0.75 and leave the numeric values as they were.
        for (const char* path : kStoredPaths)
        {
            IParameter* changed = parameter(root, path);
            if (changed->getType() == IParameter::kString)
                changed->fromString(String("text ").appendIntValue(round), true);
            else
                changed->setNormalized(round % 2 ? 0.75f : 0.25f, true);
        }
    }
};

} // namespace

TEST_F(ControlPanelTest, ConnectingSignalsPendingThenCompletedAndTheReplyChangesNothing)
{
    SharedPtr<ControlPanel> panel = newPanel();
    // The trace is attached before connect because Pending is signalled during that call.
    StateTrace trace(*panel);
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncNone);
    ASSERT_EQ(panel->connect(description().get()), kResultOk);
    // Nothing has been pumped yet, so Pending stands alone here.
    EXPECT_EQ(trace.states, std::vector<int32>{IControlPanel::kSyncPending});
    EXPECT_EQ(panel->getServerDescription()->getServerId(), server->getServerId());

    // The server sends the tree, then its reply.
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    // Settling lets the reply in after the tree. The trace still holding two entries shows that
    // the reply brought no notice of its own.
    settle();
    const std::vector<int32> synced{IControlPanel::kSyncPending, IControlPanel::kSyncCompleted};
    EXPECT_EQ(trace.states, synced);
    Variant state;
    ASSERT_TRUE(panel->getProperty(state, "syncState"));
    EXPECT_EQ(state.asInt(), IControlPanel::kSyncCompleted);

    panel->disconnect(true);
    EXPECT_EQ(trace.states.back(), IControlPanel::kSyncNone);
    // The three notices are Pending, Completed and None, one for each step of the connection.
    EXPECT_EQ(trace.states.size(), 3u);
    EXPECT_EQ(panel->getServerDescription(), nullptr);
}

TEST_F(ControlPanelTest, EachChangeOfStateIsSignalledOnceWhateverTellsIt)
{
    // An event that starts with '1' is a number for handleNetworkEvent, "disconnect" is a call,
    // and the others become messages. The notices are the numeric sync states expected from the
    // trace, counted from a panel that is already synchronised.
    struct Case
    {
        std::vector<const char*> events;
        std::vector<int32> notices;
    };
    // In the third case three events in a row lead to state 3, yet it is signalled once, because
    // the second and third find the panel already there. In the second case the refusal gives 3
    // and the tree that follows gives 2. An empty list means that the panel stayed as it was.
    const Case cases[] = {
        {{"reply"}, {}},
        {{"forbidden", "synchronize"}, {3, 2}},
        {{"1003", "1003", "forbidden"}, {3}},
        {{"1001"}, {}},
        {{"lost", "synchronize"}, {1, 2}},
        {{"1003", "1002"}, {3, 1}},
        {{"disconnect", "disconnect"}, {0}},
    };
    // A new panel for each case makes its first event start from the completed state. The trace
    // comes after the synchronisation, whose own notices would otherwise lead the list.
    for (const Case& c : cases)
    {
        SharedPtr<ControlPanel> panel = syncedPanel();
        StateTrace trace(*panel);
        for (const char* event : c.events)
        {
            const std::string name = event;
            if (name == "disconnect")
                panel->disconnect(false);
            else if (name[0] == '1')
                panel->handleNetworkEvent(std::stoi(name));
            else
            {
                // "reply" and "forbidden" both end up as a SubscriptionReply. The attribute set
                // below is what turns the second into a refusal.
                MessageAttributes message(name == "synchronize" ? "Synchronize"
                                          : name == "lost"      ? "SubscriptionLost"
                                                                : "SubscriptionReply");
                if (name == "forbidden")
                    message.setAttribute("forbidden", Variant(int32(1)), 0);
                // The message goes straight to the panel and not through the server, and the trace
                // is compared without pumping, so the notices have to be sent within these calls.
                panel->notify(nullptr, message);
            }
        }
        EXPECT_EQ(trace.states, c.notices) << c.events.front();
    }
}

TEST_F(ControlPanelTest, ConnectingAgainTakesTheNewDescriptionAndSubscribesAgain)
{
    SharedPtr<ControlPanel> panel = newPanel();
    StateTrace trace(*panel);
    SharedPtr<ServerDescription> first = description();
    SharedPtr<ServerDescription> second = description();
    panel->connect(first.get());
    // The second connect comes before anything is pumped, while the first is still pending. The
    // state does not change, so the trace keeps its single Pending.
    panel->connect(second.get());
    EXPECT_EQ(trace.states, std::vector<int32>{IControlPanel::kSyncPending});
    // Both descriptions carry the same server id, so comparing the pointers is what shows that the
    // second one replaced the first.
    EXPECT_EQ(panel->getServerDescription(), static_cast<IServerDescription*>(second.get()));
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    settle();
    // One message comes from each connect, which shows that the second call subscribed anew even
    // though it signalled nothing.
    EXPECT_EQ(countFromPanel(*panel, kJsonMessage), 2);
    panel->disconnect(true);
}

TEST_F(ControlPanelTest, ARefusingServerFailsTheSync)
{
    // The flag is set before connecting so that the first subscription already meets the refusal.
    server->refuse = true;
    SharedPtr<ControlPanel> panel = newPanel();
    panel->connect(description().get());
    EXPECT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncFailed; }));
}

TEST_F(ControlPanelTest, ALostConnectionSubscribesAgainToTheSameServer)
{
    SharedPtr<ControlPanel> panel = syncedPanel();
    const int subscribes = countFromPanel(*panel, kJsonMessage);
    StateTrace trace(*panel);
    // The loss is only reported to the panel, and the server keeps running. The new subscription
    // can therefore reach it and be counted.
    panel->handleNetworkEvent(kErrorConnectivity);
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncPending);
    // Unlike disconnect, which resets the id to 0, a loss keeps the server's id, and the panel
    // subscribes again with it.
    EXPECT_EQ(panel->getServerId(), server->getServerId());
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    settle();
    EXPECT_EQ(countFromPanel(*panel, kJsonMessage), subscribes + 1);
    const std::vector<int32> states{IControlPanel::kSyncPending, IControlPanel::kSyncCompleted};
    EXPECT_EQ(trace.states, states);

    panel->handleNetworkEvent(kErrorRefused);
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncFailed);
}

TEST_F(ControlPanelTest, TheServersLossNoticeWhileASubscribeAwaitsItsTreeBringsNoSecondSubscribe)
{
    SharedPtr<ControlPanel> panel = syncedPanel();
    const int subscribes = countFromPanel(*panel, kJsonMessage);
    MessageAttributes lost("SubscriptionLost");
    // The connection went and came back: the panel subscribes; the server's notice of the old
    // subscription, sent before it read that Subscribe, follows.
    panel->handleNetworkEvent(kErrorConnectivity);
    // This must follow the network event without pumping in between. Once the tree has arrived the
    // same notice would count as a new loss, as the second half of the test shows.
    panel->notify(nullptr, lost);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    settle();
    // Two reports of a loss gave one new subscription, since the second found the panel already
    // waiting for its tree.
    EXPECT_EQ(countFromPanel(*panel, kJsonMessage), subscribes + 1);

    // Once mirrored, the server's notice is news: the panel subscribes again.
    panel->notify(nullptr, lost);
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncPending);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    settle();
    EXPECT_EQ(countFromPanel(*panel, kJsonMessage), subscribes + 2);
}

TEST_F(ControlPanelTest, DisconnectingTellsTheServerOnlyWhenAsked)
{
    for (bool tell : {false, true})
    {
        SharedPtr<ControlPanel> panel = syncedPanel();
        const int messages = countFromPanel(*panel, kJsonMessage);
        panel->disconnect(tell);
        // Without settling, a count of no new messages would prove nothing, as one might still be
        // on its way.
        settle();
        EXPECT_EQ(countFromPanel(*panel, kJsonMessage), messages + (tell ? 1 : 0)) << tell;
        EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncNone);
        EXPECT_EQ(panel->getServerId(), 0);
    }
}

TEST_F(ControlPanelTest, TheSavedStateLoadsBackAndGoesToTheDeviceAsOneSynchronize)
{
    SharedPtr<ControlPanel> panel = syncedPanel();
    // Round 1 gives the values to be saved, and round 2 below moves them away again, so that the
    // load has something to restore.
    changeStoredValues(*panel, 1);
    settle();
    const std::vector<std::string> saved = storedTexts(*panel);
    auto stream = makeShared<MemoryStream>();
    ASSERT_TRUE(panel->saveToStream(*stream));
    FileType format;
    ASSERT_TRUE(panel->getFormat(format));
    EXPECT_EQ(format.getExtension(), String("json"));

    changeStoredValues(*panel, 2);
    settle();
    ASSERT_NE(storedTexts(*panel), saved);
    // The server has to have caught up with round 2 before the counts are taken. Otherwise late
    // single values would be mistaken for the load's own sends.
    ASSERT_EQ(storedTexts(*server), storedTexts(*panel));
    const int synchronizes = countFromPanel(*panel, kZipMessage);
    const int values = countFromPanel(*panel, kParamValue);

    // Saving leaves the stream positioned after the written text, so it is rewound before reading.
    stream->seek(0, IStream::kSeekSet);
    ASSERT_TRUE(panel->loadFromStream(*stream));
    // The loaded values are in the panel as soon as the call returns, before the server has heard
    // of them.
    EXPECT_EQ(storedTexts(*panel), saved);
    EXPECT_FALSE(panel->areSendsSuspended());
    ASSERT_TRUE(pumpUntil([&] { return storedTexts(*server) == saved; }));
    settle();
    EXPECT_EQ(countFromPanel(*panel, kZipMessage), synchronizes + 1);
    // The count of single values has not moved, so the restored parameters travelled in the one
    // kZipMessage and were not sent one by one as well.
    EXPECT_EQ(countFromPanel(*panel, kParamValue), values);
}

TEST_F(ControlPanelTest, ALoadThatCannotBeReadOrWhileSendsAreSuspendedSendsNothing)
{
    struct Case
    {
        const char* text;
        bool suspended;
        bool loads;
    };
    // The first text breaks off inside the object, and the second is valid JSON but an array where
    // an object is needed. The third is good and does load, but sends are suspended, so its value
    // stays in the panel.
    const Case cases[] = {
        {"{\"line\": {\"ch1\": {\"gain\": 44", false, false},
        {"[1, 2, 3]", false, false},
        {"{\"line\": {\"ch1\": {\"gain\": 44}}}", true, true},
    };
    for (const Case& c : cases)
    {
        SharedPtr<ControlPanel> panel = syncedPanel();
        const std::vector<std::string> before = storedTexts(*panel);
        const int synchronizes = countFromPanel(*panel, kZipMessage);
        auto stream = makeShared<MemoryStream>();
        stream->write(c.text, int32(std::strlen(c.text)));
        stream->seek(0, IStream::kSeekSet);
        // Sends are suspended before the load, and the check after it shows that loading leaves
        // the setting as it found it, on or off.
        panel->suspendSends(c.suspended);
        EXPECT_EQ(panel->loadFromStream(*stream), c.loads) << c.text;
        EXPECT_EQ(panel->areSendsSuspended(), c.suspended);
        settle();
        EXPECT_EQ(countFromPanel(*panel, kZipMessage), synchronizes) << c.text;
        IParameter* gain = parameter(*panel, "line/ch1/gain");
        if (c.loads)
        {
            // The file holds the plain value 44 while the parameter is read normalized, so 44 goes
            // through the parameter's own conversion before the two are compared.
            EXPECT_EQ(gain->getNormalized(), gain->toNormalized(Variant(int32(44))));
        }
        else
        {
            EXPECT_EQ(storedTexts(*panel), before) << c.text;
        }
        panel->suspendSends(false);
    }
}

TEST_F(ControlPanelTest, ThePanelAnswersTheHostsInterfaces)
{
    SharedPtr<ControlPanel> panel = newPanel();
    // The host starts from a bare IUnknown and asks for the other interfaces. The cast names
    // IControlPanel to settle which of the panel's interfaces supplies that pointer.
    IUnknown* unknown = static_cast<IControlPanel*>(panel.get());
    EXPECT_TRUE(UnknownPtr<IControlPanel>(unknown));
    EXPECT_TRUE(UnknownPtr<IStorable>(unknown));
    UnknownPtr<IPluginInstance> instance(unknown);
    ASSERT_TRUE(instance);
    auto classObject = makeShared<ServerDescription>();
    instance->setClassObject(static_cast<IServerDescription*>(classObject.get()));
    EXPECT_EQ(instance->getClassObject(), static_cast<IServerDescription*>(classObject.get()));
    // The local classObject is declared after the panel and so is released first. Clearing it here
    // leaves the panel without a reference to it by then.
    instance->setClassObject(nullptr);
    EXPECT_TRUE(panel->findParameter("deviceName"));
    EXPECT_EQ(panel->findParameter("deviceIcon")->getTag(), int32(FourCC("Icon")));
    EXPECT_EQ(panel->findParameter("deviceName")->getTag(), int32(FourCC("Name")));
}

// Only a body refused while the tree is awaited counts as a failed synchronisation, and the tree
// that arrives after it clears the failure.
TEST_F(ControlPanelTest, AnUndecodableBodyFailsOnlyAPendingSynchronisationUntilTheTreeArrives)
{
    static constexpr char kGarbled[] = "{\"id\":\"Synchronize\",\"line\":";
    // The packet is addressed from the server to this panel and handed straight to handleEvent, so
    // the test decides exactly when the bad body arrives. Its length leaves out the terminating
    // zero, which is not part of the text.
    const auto refuse = [this](ControlPanel& panel)
    {
        BodyPacket packet;
        packet.init(false, kGarbled, uint32(sizeof kGarbled - 1));
        packet.sourceId = server->getServerId();
        packet.destinationId = panel.getClientId();
        panel.handleEvent(nullptr, &packet);
    };
    SharedPtr<ControlPanel> panel = newPanel();
    StateTrace trace(*panel);
    panel->connect(description().get());
    refuse(*panel);
    EXPECT_STREQ(panel->getSyncFailure().str(), "not JSON");
    // The failure shows as a second notice while the state itself stays Pending, so the tree can
    // still complete it. An observer has to read getSyncFailure to tell the two notices apart.
    EXPECT_EQ(trace.states, (std::vector<int32>{IControlPanel::kSyncPending, IControlPanel::kSyncPending}));
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    EXPECT_TRUE(panel->getSyncFailure().isEmpty());

    // The same body now meets a panel that has its tree, and neither the failure text nor the
    // state changes.
    refuse(*panel);
    EXPECT_TRUE(panel->getSyncFailure().isEmpty());
    EXPECT_EQ(panel->getSyncState(), IControlPanel::kSyncCompleted);
}
