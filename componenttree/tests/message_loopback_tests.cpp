// Messages between two processes on loopback: this test is the client, the network library's
// helper program qxnet_peer serves one announced server. It answers a JM with a JM "Seen" and a
// ZM "Big", and sends every ZM body back as it came.
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "platform/qxnet/tests/peerprocess.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

using namespace QxTest;
using Zyk::MutableCString;
using Zyk::SharedPtr;
using Zyk::String;
using Zyk::Variant;

namespace
{

// Decodes every message where the network library delivers it, as a client does.
struct MessageLog : PacketLog
{
    std::vector<SharedPtr<Vantorin::QX::MessageAttributes>> messages;

    MessageLog()
    {
        onPacket = [this](void*, const Packet* packet)
        {
            if (packet->code == kJsonMessage || packet->code == kZipMessage)
                messages.push_back(SharedPtr<Vantorin::QX::MessageAttributes>::adopt(
                    new Vantorin::QX::MessageAttributes(*packet)));
        };
    }
};

} // namespace

TEST(MessageLoopback, RealMessagesCrossToAnotherProcessAsJsonAndCompressedJson)
{
    INetworkManager* manager = QXGetNetworkManager();
    Recorder recorder;
    MessageLog client;
    int32 clientId = 0;
    uint16 port = testPort(9); // clear of the indexes of the network library's own tests
    manager->setSettings(loopbackSettings(port));
    manager->setLocalName("test-host");
    ASSERT_EQ(manager->start(), 0);
    manager->addListener(&recorder);
    ASSERT_EQ(manager->addClient(&clientId, &client), 0);

    {
        PeerProcess peer(port);
        ASSERT_GT(peer.readyServerId(), 0);
        ASSERT_TRUE(pumpUntil([&] { return recorder.find("Peer Mixer/2") != nullptr; }));
        int32 serverId = recorder.find("Peer Mixer/2")->id;
        ASSERT_EQ(manager->setClientConnection(clientId, serverId, true, false), 0);

        Vantorin::QX::MessageAttributes subscribe("Subscribe");
        subscribe.setUrl(String("line/ch1"));
        Vantorin::QX::MessageAttributes synchronize("Synchronize");
        synchronize.setDouble("volume", 0.75);
        synchronize.setCString("name", std::string(5000, 'v').c_str(), Zyk::kEncodingASCII);
        for (auto* message : {&subscribe, &synchronize})
        {
            // The packet goes as soon as send returns: the library must have copied the body.
            auto* packet = new Vantorin::QX::MessagePacket(
                *message, Vantorin::QX::MessagePacket::isSentCompressed(message->getId(), false));
            ASSERT_TRUE(packet->isValid());
            packet->sourceId = clientId;
            packet->destinationId = serverId;
            ASSERT_EQ(manager->send(packet, kSendReliable), 0);
            delete packet;
        }

        ASSERT_TRUE(pumpUntil([&] { return client.messages.size() == 3; }));
        std::vector<std::string> names;
        for (const auto& message : client.messages)
        {
            EXPECT_EQ(message->getBodyStatus(), Vantorin::QX::kBodyOk);
            EXPECT_EQ(message->getSenderId(), Variant(serverId));
            EXPECT_EQ(message->getReceiverId(), Variant(clientId));
            names.push_back(message->getId());
        }
        // The peer answered the JM, and the ZM came back through two inflates and a deflate.
        EXPECT_EQ(names, (std::vector<std::string>{"Seen", "Big", "Synchronize"}));
        EXPECT_EQ(client.messages[1]->getString(Zyk::CString("text")).length(), 20000);
        const auto& echoed = *client.messages[2];
        EXPECT_EQ(echoed.countAttributes(), 3);
        Variant volume;
        echoed.getAttribute(volume, "volume");
        EXPECT_EQ(volume.asDouble(), 0.75);
        EXPECT_EQ(MutableCString(echoed.getString(Zyk::CString("name"))).length(), 5000);
    }

    manager->removeClient(&client);
    manager->removeListener(&recorder);
    manager->stop();
}
