// A server tree and its clients inside this process on loopback: subscribing, the whole tree
// in "Synchronize" before "SubscriptionReply", and parameter changes in both directions.
#include "componenttree/server/serveraliascomponent.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cmath>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

// Every remote parameter below the server's root, by path.
std::vector<std::string> remotePaths()
{
    // Seventeen paths: eight names in each of two channels, and the scene. "select" is left out as
    // private, and the alias parameters have a test of their own.
    std::vector<std::string> paths;
    for (const char* channel : {"line/ch1/", "line/ch2/"})
        for (const char* name : {"volume", "pan", "mute", "gain", "label", "mode", "colour", "meter"})
            paths.push_back(std::string(channel) + name);
    paths.push_back("desk/scene");
    return paths;
}

std::string textOf(IParameter* parameter)
{
    String text;
    parameter->getString(text);
    return MutableCString(text, kEncodingUTF8).str();
}

class Session : public SessionTest
{
protected:
    // Server values that differ from every default.
    void changeServerValues()
    {
        parameter(*server, "line/ch1/volume")->setNormalized(0.3f, true);
        parameter(*server, "line/ch1/pan")->setNormalized(0.2f, true);
        parameter(*server, "line/ch2/mute")->setValue(Variant(1), true);
        parameter(*server, "line/ch2/gain")->setValue(Variant(42), true);
        parameter(*server, "line/ch1/label")->fromString(String("Vox"), true);
        parameter(*server, "line/ch2/mode")->setValue(Variant(2), true);
        UnknownPtr<IColorParam>(parameter(*server, "line/ch1/colour"))->setColor(0xFF123456u, true);
        parameter(*server, "line/ch1/meter")->setNormalized(0.9f, false);
        parameter(*server, "line/ch2/volume")->enable(false);
        // Keep this change last: AServerChangeReachesEveryClient takes the arrival of "Intro" as
        // the sign that the changes before it have arrived too.
        parameter(*server, "desk/scene")->fromString(String("Intro"), true);
    }

    // Compares with the server's present values, not with constants, so it holds for any state of
    // the server once the client has caught up. The caller has to wait for that first. A path
    // missing on either side ends the comparison.
    void expectMirrors(ConsoloComponent& client)
    {
        for (const std::string& path : remotePaths())
        {
            SCOPED_TRACE(path);
            IParameter* mine = parameter(*server, path.c_str());
            IParameter* theirs = parameter(client, path.c_str());
            ASSERT_TRUE(mine && theirs);
            EXPECT_NEAR(theirs->getNormalized(), mine->getNormalized(), 1e-6);
            EXPECT_EQ(textOf(theirs), textOf(mine));
            EXPECT_EQ(theirs->isEnabled(), mine->isEnabled());
        }
    }
};

// The server's values change before the client exists, so the client cannot have got them as
// single changes: they have to come with the whole tree.
TEST_F(Session, ASubscriberGetsTheWholeTreeBeforeItsReply)
{
    changeServerValues();
    SharedPtr<RecordingClient> client = subscribedClient();
    EXPECT_EQ(client->messages, (std::vector<std::string>{"Synchronize", "SubscriptionReply"}));
    EXPECT_EQ(client->forbidden, (std::vector<std::string>{""}));
    expectMirrors(*client);
    // expectMirrors would also pass with the parameter enabled on both sides; this pins the state
    // that changeServerValues set.
    EXPECT_FALSE(parameter(*client, "line/ch2/volume")->isEnabled());
    // The private parameter is the panel's own.
    EXPECT_EQ(parameter(*client, "line/ch1/select")->getNormalized(), 0.f);
    EXPECT_EQ(server->countClients(), 1);
    // Published, the server's idle timer runs its time-out checks.
    EXPECT_TRUE(server->isTimerRunning());
}

TEST_F(Session, TheServerKeepsTheNamesAClientSubscribedWithCutBetweenCharacters)
{
    SharedPtr<RecordingClient> client = newClient();
    // Without a "hostapp" object the program's names are empty.
    EXPECT_TRUE(client->getClientNames().clientName.isEmpty());
    EXPECT_TRUE(client->getClientNames().clientInternalName.isEmpty());
    // The names are changed before subscribing, because the server fills its record of the client
    // from the subscription.
    ClientIdentity names = client->getClientNames();
    names.clientName = String("Consolo NX");
    // 62 ASCII bytes, then a two-byte character that does not fit the 63 bytes.
    names.clientDescription = String::fromUTF8((std::string(62, 'd') + "\xC3\x9C").c_str());
    client->setClientNames(names);
    client->subscribe(server->getServerId());
    ASSERT_TRUE(pumpUntil([&] { return server->countClients() == 1; }));
    const ClientSubscription& record = *server->getClientAt(0);
    EXPECT_EQ(record.clientId, client->getClientId());
    EXPECT_STREQ(record.clientName, "Consolo NX");
    EXPECT_STREQ(record.clientInternalName, "");
    // The whole text would take 62 + 2 = 64 bytes. The letter is dropped as a unit, so no lone
    // first byte of it is left at the end.
    EXPECT_EQ(std::string(record.clientDescription), std::string(62, 'd'));
    EXPECT_EQ(std::string(record.clientType), MutableCString(names.clientType, kEncodingUTF8).str());
    EXPECT_EQ(std::string(record.clientIdentifier),
              MutableCString(names.clientIdentifier, kEncodingUTF8).str());
}

// Two clients are needed: one makes the change, the other shows that the server passes it on. The
// value goes from normalized to wire form and back on each leg, so a curve applied on one side
// only would show up as a wrong number.
TEST_F(Session, AClientChangeReachesTheServerThroughTheCurveAndEveryClientFollows)
{
    SharedPtr<RecordingClient> sender = subscribedClient();
    SharedPtr<RecordingClient> follower = subscribedClient();
    IParameter* volume = parameter(*sender, "line/ch1/volume");
    // The curve makes the value on the wire differ from the normalized value.
    ASSERT_GT(std::abs(RemoteParamValue(volume).toRemote(0.8) - 0.8), 0.01);

    volume->setNormalized(0.8f, true);
    IParameter* serverVolume = parameter(*server, "line/ch1/volume");
    // The follower is the last station on the way from sender to server to follower, so once it
    // has the value the server can be checked without another wait.
    ASSERT_TRUE(pumpUntil(
        [&] { return std::abs(parameter(*follower, "line/ch1/volume")->getNormalized() - 0.8f) < 1e-5f; }));
    EXPECT_NEAR(serverVolume->getNormalized(), 0.8f, 1e-5f);
    // The counts below look for packets that should not exist. These extra rounds give an echo
    // that was wrongly sent back time to reach the server and be counted.
    settle();
    // The echo came back to the sender too, which applied it without sending it again.
    EXPECT_EQ(server->countFrom(sender->getClientId(), kParamValue), 1);
    EXPECT_EQ(server->countFrom(follower->getClientId(), kParamValue), 0);
    EXPECT_NEAR(volume->getNormalized(), 0.8f, 1e-5f);
}

// Both clients subscribe before the change, so unlike in the test of the whole tree the values
// travel as changes to a running session.
TEST_F(Session, AServerChangeReachesEveryClient)
{
    SharedPtr<RecordingClient> first = subscribedClient();
    SharedPtr<RecordingClient> second = subscribedClient();
    changeServerValues();
    ASSERT_TRUE(pumpUntil([&] { return textOf(parameter(*second, "desk/scene")) == "Intro"; }));
    expectMirrors(*first);
    expectMirrors(*second);
    // A client that applies a change from the server must not report it back as its own.
    EXPECT_EQ(server->countFrom(first->getClientId(), kParamValue), 0);
}

// The changes are sent in order and the wait is for the last one, so the earlier ones can be
// checked directly afterwards. List value 1 is the second entry of "Modes" ("Pre", "Post", "Off"),
// hence "Post". The colour has an alpha of 0x80, so losing the alpha on the way would be noticed.
TEST_F(Session, EachKindOfValueTravelsFromClientToServer)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    parameter(*client, "line/ch1/label")->fromString(String::fromUTF8("Kanal \xC3\x9C"), true);
    UnknownPtr<IColorParam>(parameter(*client, "line/ch2/colour"))->setColor(0x80FF0010u, true);
    parameter(*client, "line/ch2/gain")->setValue(Variant(7), true);
    parameter(*client, "line/ch1/mode")->setValue(Variant(1), true);
    ASSERT_TRUE(pumpUntil([&] { return textOf(parameter(*server, "line/ch1/mode")) == "Post"; }));
    EXPECT_EQ(textOf(parameter(*server, "line/ch1/label")), "Kanal \xC3\x9C");
    uint32 colour = 0;
    UnknownPtr<IColorParam>(parameter(*server, "line/ch2/colour"))->getColor(colour);
    EXPECT_EQ(colour, 0x80FF0010u);
    Variant gain;
    parameter(*server, "line/ch2/gain")->getValue(gain);
    EXPECT_EQ(gain.asInt(), 7);
}

// The values are set with false, so they are not sent one by one; the single "Synchronize" carries
// them together. Once the label has arrived, the pan and the meter of the same message can be
// checked.
TEST_F(Session, AClientsSynchronizeSetsTheServersWritableValues)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    parameter(*client, "line/ch1/pan")->setNormalized(0.75f, false);
    parameter(*client, "line/ch2/label")->fromString(String("Bass"), false);
    parameter(*client, "line/ch1/meter")->setNormalized(0.5f, false);
    client->sendSynchronize();
    ASSERT_TRUE(pumpUntil([&] { return textOf(parameter(*server, "line/ch2/label")) == "Bass"; }));
    EXPECT_NEAR(parameter(*server, "line/ch1/pan")->getNormalized(), 0.75f, 1e-6f);
    // Read-only on the server: the client's copy does not count.
    EXPECT_EQ(parameter(*server, "line/ch1/meter")->getNormalized(), 0.f);
}

TEST_F(Session, AnAliasPublishesWhatItStandsForAndAColourItCannotReadAsOpaqueBlack)
{
    auto* aliases = server->lookupChild(String("alias"));
    ASSERT_TRUE(aliases && aliases->isKindOf(ServerAliasComponent::kClass));
    IParameter* link = parameter(*server, "alias/link");
    // From here on "link" stands for the pan of channel 1, so setting the pan is enough to change
    // what the alias publishes. "tint" gets no original and therefore has no colour to read.
    UnknownPtr<IAliasParam>(link)->setOriginal(parameter(*server, "line/ch1/pan"));
    parameter(*server, "line/ch1/pan")->setNormalized(0.8f, true);
    EXPECT_EQ(parameter(*server, "alias/tint")->getType(), IParameter::kColor);
    EXPECT_EQ(link->getType(), IParameter::kFloat);

    // Not subscribedClient: the client's colour has to be set before the tree arrives. It starts
    // as opaque green, so black at the end can only have come from the server.
    SharedPtr<RecordingClient> client = newClient();
    UnknownPtr<IColorParam> tint{parameter(*client, "alias/tint")};
    tint->setColor(0xFF00FF00u, false);
    client->subscribe(server->getServerId());
    // The two messages are "Synchronize" and "SubscriptionReply".
    ASSERT_TRUE(pumpUntil([&] { return client->messages.size() == 2; }));
    EXPECT_NEAR(parameter(*client, "alias/link")->getNormalized(), 0.8f, 1e-6f);
    // Starts as transparent black, so a getColor that wrote nothing would fail the comparison with
    // opaque black.
    uint32 colour = 0;
    tint->getColor(colour);
    EXPECT_EQ(colour, 0xFF000000u);
}

TEST_F(Session, EditPacketsBracketOneEditOnTheServer)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    client->setSendEditPackets(true);
    IParameter* mine = parameter(*client, "line/ch1/volume");
    IParameter* theirs = parameter(*server, "line/ch1/volume");
    struct Step
    {
        bool begin;
        bool editing;
    };
    // A second begin begins nothing new; an end when nothing is edited changes nothing.
    for (Step step : {Step{true, true}, Step{true, true}, Step{false, false}, Step{false, false}})
    {
        // Each call has to send exactly one packet, even when it changes nothing. Waiting for the
        // count to rise by one also makes sure that the state is read after this step's packet and
        // not after the one before.
        const int before = server->countFrom(client->getClientId(), kParamEdit);
        step.begin ? mine->beginEdit() : mine->endEdit();
        ASSERT_TRUE(
            pumpUntil([&] { return server->countFrom(client->getClientId(), kParamEdit) == before + 1; }));
        EXPECT_EQ(theirs->getState(ConsoloComponent::kEditing), step.editing);
    }
}

TEST_F(Session, UnsubscribingEndsTheSession)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    client->unsubscribe(true);
    ASSERT_TRUE(pumpUntil([&] { return server->countClients() == 0; }));
    EXPECT_EQ(client->getServerId(), 0);
    // The change is made after the server has dropped the client. Without settle the last check
    // would pass merely because nothing had been processed yet.
    parameter(*server, "line/ch1/volume")->setNormalized(0.6f, true);
    settle();
    EXPECT_NE(parameter(*client, "line/ch1/volume")->getNormalized(), 0.6f);
}

} // namespace
} // namespace Vantorin::QX::Test
