// Two processes on loopback: this test process is the client side, the helper program
// qxnet_peer serves one announced server.
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/tests/peerprocess.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>

using namespace QxTest;

namespace
{

// Runs this process's manager on a port of the test's own and talks through it to the server of a
// helper process. The tests share one course: startOn, start the helper, waitForPeer, then act and
// pump until the recorder or the client log holds what is expected. The manager is obtained from a
// global function and not owned here, so whatever startOn registers has to be taken back in
// TearDown.
class Loopback : public ::testing::Test
{
protected:
    INetworkManager* manager = QXGetNetworkManager();
    Recorder recorder;
    PacketLog client;
    int32 clientId = 0;

    // Returns void because ASSERT_EQ leaves its function with a plain return. That ends only this
    // helper, not the test that called it.
    void startOn(uint16 port)
    {
        manager->setSettings(loopbackSettings(port));
        manager->setLocalName("test-host");
        ASSERT_EQ(manager->start(), 0);
        manager->addListener(&recorder);
        manager->addErrorReporter(&recorder);
        ASSERT_EQ(manager->addClient(&clientId, &client), 0);
    }
    void TearDown() override
    {
        // The client log and the recorder are members of the fixture, so they are unregistered
        // here while they still exist and the manager can no longer call them once they are
        // destroyed.
        manager->removeClient(&client);
        manager->removeListener(&recorder);
        manager->removeErrorReporter(&recorder);
        manager->stop();
    }
    const Recorder::Server* waitForPeer()
    {
        // EXPECT_TRUE instead of an ASSERT, since this function returns a value. After a timeout
        // the lookup below yields null, which callers check before they use the pointer.
        EXPECT_TRUE(pumpUntil([&] { return recorder.find("Peer Mixer/2") != nullptr; }));
        return recorder.find("Peer Mixer/2");
    }
};

// The length is passed along, so the text needs no terminator. Malformed text leaves the document
// null instead of throwing, which is why callers assert IsObject before they look up a member.
rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    return document;
}

} // namespace

TEST_F(Loopback, DiscoveryReportsTheServerWithItsInfoAndItsLeaving)
{
    uint16 port = testPort(0);
    startOn(port);
    // A local of the test body, so it is destroyed before TearDown stops the manager.
    PeerProcess peer(port, "600");
    ASSERT_GT(peer.readyServerId(), 0);

    const Recorder::Server* server = waitForPeer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->type, "AUD");
    EXPECT_EQ(server->identifier, "peer-1");
    EXPECT_EQ(server->modelClassId, "{01234567-89AB-CDEF-0123-456789ABCDEF}");

    ServerInfo info;
    ASSERT_EQ(manager->getServerInfo(&info, server->id), 0);
    EXPECT_STREQ(info.name, "peer-host");
    EXPECT_STREQ(info.hostName, "127.0.0.1");
    EXPECT_EQ(info.infoFlags, 0u);
    // The key is the low 16 bits of the id: an id of 65537 would give 1.
    EXPECT_EQ(info.serverKey, uint16(server->id));

    // Copied before the next pump, because server points at the recorder's own entry and the
    // callbacks for the leaving server may change it.
    int32 id = server->id;
    peer.quit();
    EXPECT_TRUE(pumpUntil([&] { return recorder.isGone(id); }));
    peer.waitForExit();
}

TEST_F(Loopback, MessagesAndValuesArriveWithTheIdsTheReceiverGives)
{
    uint16 port = testPort(1);
    startOn(port);
    PeerProcess peer(port, "600");
    int remoteServerId = peer.readyServerId();
    ASSERT_GT(remoteServerId, 0);
    const Recorder::Server* server = waitForPeer();
    ASSERT_NE(server, nullptr);
    int32 serverId = server->id;
    ASSERT_EQ(manager->setClientConnection(clientId, serverId, true, false), 0);

    std::string json = "{\"id\":\"Subscribe\"}";
    BodyPacket message;
    message.init(false, json.data(), uint32(json.size()));
    message.sourceId = clientId;
    message.destinationId = serverId;
    ASSERT_EQ(manager->send(&message, kSendReliable), 0);

    ParamValuePacket value;
    value.init();
    value.setPath("line/ch1/volume");
    value.value = 0.75f;
    value.sourceId = clientId;
    value.destinationId = serverId;
    ASSERT_EQ(manager->send(&value, kSendReliable), 0);

    // Waits for the compressed message and the value only. The plain JSON reply is expected ahead
    // of both, so its count is asserted below without another wait.
    ASSERT_TRUE(pumpUntil([&] { return client.count(kZipMessage) == 1 && client.count(kParamValue) == 1; }));
    for (std::size_t i = 0; i < client.codes.size(); i++)
    {
        EXPECT_EQ(client.sources[i], serverId) << "the source is the id this process gave the server";
        EXPECT_EQ(client.destinations[i], clientId);
    }

    // The server saw a session id of its own choosing, not our client id.
    ASSERT_EQ(client.count(kJsonMessage), 1u);
    rapidjson::Document seen = parse(client.bodies[0]);
    ASSERT_TRUE(seen.IsObject());
    EXPECT_STREQ(seen["id"].GetString(), "Seen");
    EXPECT_NE(seen["source"].GetInt(), 0);
    EXPECT_NE(seen["source"].GetInt(), remoteServerId);

    // Three records have arrived: the JSON reply at 0, the compressed message at 1 and the echoed
    // value at 2. The pointer looks into the client's log, so nothing may be pumped while it is in
    // use.
    const auto* echo = reinterpret_cast<const ParamValuePacket*>(client.records[2].data());
    EXPECT_EQ(echo->getPath(), "line/ch1/volume");
    EXPECT_FLOAT_EQ(echo->value, 0.75f);

    ByteBuffer inflated;
    const std::string& compressed = client.bodies[1];
    ASSERT_TRUE(MessageCodec::forCurrentThread().inflate(compressed.data(), compressed.size(), inflated));
    // The inflated bytes carry no promise of a terminator, so the string is built from the range.
    rapidjson::Document big = parse(std::string(inflated.begin(), inflated.end()));
    ASSERT_TRUE(big.IsObject());
    EXPECT_STREQ(big["id"].GetString(), "Big");
    EXPECT_EQ(big["text"].GetStringLength(), 20000u);
}

TEST_F(Loopback, ASilentSessionIsReportedAsConnectivityLost)
{
    uint16 port = testPort(2);
    startOn(port);
    PeerProcess peer(port, "600");
    ASSERT_GT(peer.readyServerId(), 0);
    const Recorder::Server* server = waitForPeer();
    ASSERT_NE(server, nullptr);
    int32 serverId = server->id;
    ASSERT_EQ(manager->setClientConnection(clientId, serverId, true, false), 0);

    KeepAlivePacket ka;
    ka.init();
    ka.sourceId = clientId;
    ka.destinationId = serverId;
    ASSERT_EQ(manager->send(&ka, kSendReliable), 0);
    // Carries neither path nor value, as only its return matters: it shows that the session works
    // in both directions before the helper is stopped.
    ParamValuePacket value;
    value.init();
    value.sourceId = clientId;
    value.destinationId = serverId;
    ASSERT_EQ(manager->send(&value, kSendReliable), 0);
    ASSERT_TRUE(pumpUntil([&] { return client.count(kParamValue) == 1; }));

    peer.signal(SIGSTOP); // alive but silent: only the liveness check can tell
    ASSERT_TRUE(pumpUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors[0].first, kErrorConnectivity);
    EXPECT_EQ(recorder.errors[0].second, "peer-host");
    // A stopped process doesn't act on ordinary signals or input until it is continued, so it is
    // resumed before peer is destroyed.
    peer.signal(SIGCONT);
}
