// The network presentation manager with a server of another process on the loopback network:
// listed with its host, told of a lost session by the library, and removed when it goes.
#include "networkpresentationtesthelpers.h"

#include "platform/qxnet/tests/peerprocess.h"

#include <csignal>

using namespace NetworkTest;
using NetworkTest::NetworkPresentation;

namespace
{

// The helper's client: the packets only prove that the session is up.
struct Client : IEventHandler
{
    int received = 0;
    tresult handleEvent(void*, const Packet*) override
    {
        ++received;
        return kResultOk;
    }
};

TEST_F(NetworkPresentation, LostSessionToAListedServerIsShownAndTheServerRemovedWhenItGoes)
{
    QxTest::PeerProcess peer(port);
    ASSERT_GT(peer.readyServerId(), 0);
    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
    TestItem* item = manager->itemAt(0);
    const ServerDescription& description = *item->getDescription();
    EXPECT_EQ(paramText(*item, "name"), String("Peer Mixer"));
    EXPECT_EQ(paramText(*item, "version"), String("2"));
    EXPECT_EQ(description.getType(), String("AUD"));
    EXPECT_EQ(description.getIdentifier(), String("peer-1"));
    EXPECT_EQ(description.getModelClassId(),
              UID(0x01234567, 0x89AB, 0xCDEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF));
    EXPECT_EQ(description.getName(), String("peer-host"));
    EXPECT_EQ(description.getInfoFlags(), 0u);
    const String hostText = paramText(*item, "hostname");
    EXPECT_EQ(hostText, item->getHostText());
    EXPECT_FALSE(description.getHostName().isEmpty());

    // A session to the server, then the server falls silent under it (stopped, not killed:
    // its pipes stay open for the helper's own ending).
    Client client;
    int32 clientId = 0;
    ASSERT_EQ(network->addClient(&clientId, &client), kResultOk);
    ASSERT_EQ(network->setClientConnection(clientId, description.getServerId(), true, false), kResultOk);
    ParamValuePacket value;
    value.init();
    value.setPath("line/ch1/volume");
    value.sourceId = clientId;
    value.destinationId = description.getServerId();
    ASSERT_EQ(network->send(&value, kSendReliable), kResultOk);
    ASSERT_TRUE(tickUntil([&] { return client.received > 0; }));
    peer.signal(SIGSTOP);

    ASSERT_TRUE(tickUntil([&] { return manager->hasErrors(); }));
    String expected("Limited or no connectivity to \"Peer Mixer ");
    expected.append(hostText).append("\".");
    EXPECT_EQ(manager->getErrorMessage(), expected);
    EXPECT_EQ(manager->logOf(0).networkErrors, std::vector<int32>{kErrorConnectivity});

    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 0; }));
    EXPECT_EQ(manager->logOf(0).closes, std::vector<bool>{false});
    network->removeClient(&client);
}

} // namespace
