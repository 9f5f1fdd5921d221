// What a server and a client refuse: values for parameters a client may not set, everything
// from a peer that has not subscribed but "Subscribe", a subscription the server does not
// accept, and, on the client, packets from any server but the one it subscribed to.
#include "componenttree/tests/deskcomponent.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

// sourceId and destinationId are not filled in here: the tests that hand a packet straight to
// handleEvent() set both themselves before the call.
ParamValuePacket valuePacket(const char* path, float value)
{
    ParamValuePacket packet;
    packet.init();
    packet.setPath(path);
    packet.value = value;
    return packet;
}

// {"line": {"children": {"ch1": {"values": values}}}} for the names line, ch1.
SharedPtr<Attributes> nested(std::initializer_list<const char*> names, Attributes& values)
{
    // Built from the inside out, so the last name is wrapped first. For {"line", "ch1"} the first
    // pass makes {"ch1": {"values": values}} and puts it under "children" of a new level; the
    // second makes {"line": that level} and returns. The result is what belongs under a "children"
    // key, which the caller sets itself.
    auto level = makeShared<Attributes>();
    level->setObject("values", &values, IAttributes::kShare);
    for (auto name = std::rbegin(names); name != std::rend(names); ++name)
    {
        auto children = makeShared<Attributes>();
        children->setObject(*name, level.get(), IAttributes::kShare);
        if (name + 1 == std::rend(names))
            return children;
        level = makeShared<Attributes>();
        level->setObject("children", children.get(), IAttributes::kShare);
    }
    // Reached only with no names at all; the result is then the bare {"values": values}.
    return level;
}

using Refusal = SessionTest;

TEST_F(Refusal, AValueForAParameterAClientMayNotSetChangesNothingAndIsNotBroadcast)
{
    SharedPtr<RecordingClient> sender = subscribedClient();
    SharedPtr<RecordingClient> watcher = subscribedClient();
    // Disabling the parameter on the server makes this volume one a client may not set. The echo
    // count is taken only after the watcher has seen the change, so that packets caused by the
    // disabling are not mistaken for echoes.
    parameter(*server, "line/ch2/volume")->enable(false);
    ASSERT_TRUE(pumpUntil([&] { return !parameter(*watcher, "line/ch2/volume")->isEnabled(); }));
    const int echoes = watcher->received[kParamValue];

    for (const char* path : {"line/ch1/meter", "line/ch2/volume", "line/ch1/select", "line/ch9/volume"})
    {
        ParamValuePacket packet = valuePacket(path, 0.7f);
        sender->sendPacket(packet);
    }
    // A writable one last: once it is through, the others were handled before it.
    ParamValuePacket writable = valuePacket("line/ch1/pan", 0.7f);
    sender->sendPacket(writable);
    ASSERT_TRUE(pumpUntil([&] { return watcher->received[kParamValue] == echoes + 1; }));
    EXPECT_EQ(parameter(*server, "line/ch1/meter")->getNormalized(), 0.f);
    EXPECT_NE(parameter(*server, "line/ch2/volume")->getNormalized(), 0.7f);
    EXPECT_EQ(parameter(*server, "line/ch1/select")->getNormalized(), 0.f);
    // The wait above would also end on the broadcast of a refused value. Pumping on and comparing
    // again catches that case, since the pan would then bring the count to echoes + 2.
    settle();
    EXPECT_EQ(watcher->received[kParamValue], echoes + 1);
}

TEST_F(Refusal, APeerThatNeverSubscribedIsNotHeard)
{
    SharedPtr<RecordingClient> member = subscribedClient();
    SharedPtr<RecordingClient> stranger = newClient();
    const int32 strangerId = stranger->getClientId();
    // Were anything sent back, the stranger could receive it.
    QXGetNetworkManager()->setClientConnection(strangerId, server->getServerId(), true, false);

    ParamValuePacket value = valuePacket("line/ch1/pan", 0.9f);
    sendAs(strangerId, value);
    // The same change as the value packet, in the form of a tree: children, line, children, ch1,
    // values, pan. Either way in would leave 0.9 in the server's pan.
    MessageAttributes synchronize("Synchronize");
    auto values = makeShared<Attributes>();
    values->setDouble("pan", 0.9);
    synchronize.setObject("children", nested({"line", "ch1"}, *values).get(), IAttributes::kShare);
    sendMessageAs(strangerId, synchronize);
    // The desk runs this command for a subscribed client, as the last test here shows, so an empty
    // list of runs afterwards comes down to the sender.
    sendMessageAs(strangerId, *commandMessage("InvokeCommand", {"desk", "Desk", "Reset"}));
    MessageAttributes menu("UpdateMenu");
    menu.setCString("paramName", "desk/scene", kEncodingASCII);
    sendMessageAs(strangerId, menu);
    KeepAlivePacket keepAlive;
    keepAlive.init();
    sendAs(strangerId, keepAlive);

    // The member's change, sent last, comes through.
    ParamValuePacket mine = valuePacket("line/ch2/pan", 0.6f);
    member->sendPacket(mine);
    ASSERT_TRUE(pumpUntil([&] { return parameter(*server, "line/ch2/pan")->getNormalized() > 0.5f; }));
    settle();
    EXPECT_NE(parameter(*server, "line/ch1/pan")->getNormalized(), 0.9f);
    EXPECT_TRUE(desk().ran.empty());
    // Covers replies as well as broadcasts: the member's pan change must not go to the stranger
    // either.
    EXPECT_TRUE(stranger->received.empty());
    EXPECT_EQ(server->countClients(), 1);

    // File packets from it are refused before the file-transfer manager sees them.
    FileAbortPacket abort;
    // One packet is used twice and only its sourceId changes, so the differing results come from
    // who sent it. For the member, a result other than kResultUnknownId is enough.
    abort.init(7, kFileError);
    abort.sourceId = strangerId;
    abort.destinationId = server->getServerId();
    EXPECT_EQ(server->handleEvent(nullptr, &abort), kResultUnknownId);
    abort.sourceId = member->getClientId();
    EXPECT_NE(server->handleEvent(nullptr, &abort), kResultUnknownId);
}

TEST_F(Refusal, EveryFileRequestIsAnsweredWithARefusalThatSaysWhetherTheRequesterIsSubscribed)
{
    SharedPtr<RecordingClient> member = subscribedClient();
    SharedPtr<RecordingClient> stranger = newClient();
    QXGetNetworkManager()->setClientConnection(stranger->getClientId(), server->getServerId(), true, false);
    for (RecordingClient* client : {member.get(), stranger.get()})
    {
        FileRequestPacket request;
        request.init(PacketCode("Re") << 16 | PacketCode("tr"));
        // Both requests carry the same transfer id, and each sender still has to get exactly one
        // answer of its own.
        request.transferId = 77;
        request.setPath("/presets/a.preset");
        sendAs(client->getClientId(), request);
    }
    ASSERT_TRUE(
        pumpUntil([&] { return member->received[kFileData] == 1 && stranger->received[kFileData] == 1; }));
    EXPECT_EQ(member->lastFileStatus, kFileRefusedSubscribed);
    EXPECT_EQ(stranger->lastFileStatus, kFileRefusedNotSubscribed);
}

TEST_F(Refusal, RangeAndListPacketsFromAClientAreIgnored)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    ParamRangePacket range;
    range.init();
    range.setPath("line/ch1/pan");
    range.value = 0.9f;
    range.maximum = 5.f;
    client->sendPacket(range);
    ParamStrListPacket list;
    list.init();
    list.setPath("line/ch1/mode");
    list.setList("X\nY");
    client->sendPacket(list);
    settle();
    // Proves that the range packet arrived, so the unchanged maximum and value below mean refusal
    // and not loss.
    EXPECT_EQ(server->countFrom(client->getClientId(), kParamRange), 1);
    Variant maximum;
    parameter(*server, "line/ch1/pan")->getMax(maximum);
    EXPECT_EQ(maximum.asDouble(), 1.0);
    EXPECT_NE(parameter(*server, "line/ch1/pan")->getNormalized(), 0.9f);
    // The variant still holds 1.0 from the pan. If getMax() left it alone, it would read as 1 and
    // the check for 2 would fail.
    parameter(*server, "line/ch1/mode")->getMax(maximum);
    EXPECT_EQ(maximum.asInt(), 2);
}

TEST_F(Refusal, ASubscribeFromIdZeroGetsNoAnswer)
{
    MessageAttributes subscribe("Subscribe");
    MessagePacket packet(subscribe, false);
    packet.sourceId = 0;
    packet.destinationId = server->getServerId();
    // kResultOk says only that the packet was taken; that the subscription came to nothing shows
    // in the two counters and in the log.
    EXPECT_EQ(server->handleEvent(nullptr, &packet), kResultOk);
    EXPECT_EQ(server->countClients(), 0);
    EXPECT_EQ(server->synchronizes, 0);
    for (const std::string& line : reports())
        EXPECT_EQ(line.find("attached"), std::string::npos) << line;
}

TEST_F(Refusal, AClientTheServerDoesNotAcceptIsToldSoAndGetsNoTree)
{
    // Has to be set before subscribedClient(), which already carries out the subscription.
    server->refuse = true;
    SharedPtr<RecordingClient> client = subscribedClient();
    // Comparing the whole list shows that the reply is the only message: a further one after it
    // would add an entry.
    EXPECT_EQ(client->messages, (std::vector<std::string>{"SubscriptionReply"}));
    EXPECT_EQ(client->forbidden, (std::vector<std::string>{"1"}));
    EXPECT_EQ(server->countClients(), 0);
    ParamValuePacket packet = valuePacket("line/ch1/pan", 0.9f);
    client->sendPacket(packet);
    settle();
    EXPECT_NE(parameter(*server, "line/ch1/pan")->getNormalized(), 0.9f);
}

TEST_F(Refusal, AClientAppliesOnlyWhatItsOwnServerSends)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    IParameter* pan = parameter(*client, "line/ch1/pan");
    const float before = pan->getNormalized();
    ParamValuePacket packet = valuePacket("line/ch1/pan", 0.9f);
    packet.destinationId = client->getClientId();
    packet.sourceId = server->getServerId() + 100;
    client->handleEvent(nullptr, &packet);
    EXPECT_EQ(pan->getNormalized(), before);

    // After unsubscribing, not even the former server is heard.
    client->unsubscribe(true);
    // Now the source is the right server, and only the ended subscription stands in the way of the
    // value.
    packet.sourceId = server->getServerId();
    client->handleEvent(nullptr, &packet);
    EXPECT_EQ(pan->getNormalized(), before);
}

// A body the client cannot decode is not dropped unseen: the reason and its size are logged.
TEST_F(Refusal, AnUndecodableMessageIsLoggedWithItsReasonAndSize)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    // The first body breaks off after its comma and is no JSON; the second is valid JSON but an
    // array. Their logged sizes are 20 and 7 bytes, the terminating zero not counted.
    struct Case
    {
        const char* body;
        const char* reason;
    } cases[] = {{"{\"id\":\"Synchronize\",", "not JSON"}, {"[1,2,3]", "not an object"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        BodyPacket packet;
        packet.init(false, c.body, uint32(std::strlen(c.body)));
        packet.destinationId = client->getClientId();
        packet.sourceId = server->getServerId();
        // Without this the warning of the first case would still be there in the second, and both
        // the count of 1 and index 0 would be off.
        DebugClearWarnings();
        client->handleEvent(nullptr, &packet);
        const std::string expected = "Message from server " + std::to_string(server->getServerId()) +
                                     " refused: " + c.reason + " (" + std::to_string(std::strlen(c.body)) +
                                     " bytes)";
        ASSERT_EQ(DebugCountWarnings(), 1);
        char text[256] = {};
        ASSERT_EQ(DebugGetWarning(0, text, sizeof text, nullptr), kResultOk);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(Refusal, OnlyTheCommandsAComponentOffersRun)
{
    SharedPtr<RecordingClient> client = subscribedClient();
    // The one valid command stands last, so that the three before it have had their turn when it
    // runs.
    sendCommands(*client, "InvokeCommand",
                 {{"desk", "Desk", "Explode"},
                  {"line/ch1", "Desk", "Reset"},
                  {"nowhere", "Desk", "Reset"},
                  {"desk", "Desk", "Reset"}});
    ASSERT_TRUE(pumpUntil([&] { return !desk().ran.empty(); }));
    EXPECT_EQ(desk().ran, (std::vector<std::string>{"Desk/Reset"}));
}

} // namespace
} // namespace Vantorin::QX::Test
