// What the client and server tests share: a server tree and client trees built from one small
// model, published and subscribed inside this process on loopback, a fake clock for the main
// loop (edit hold-off, keep-alive and time-outs are checked without sleeping), the network
// library's report lines, and roots that record what they received.
#pragma once

#include "componenttree/client/clientroot.h"
#include "componenttree/server/serverroot.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Vantorin::QX::Test
{

// Records the root messages it receives, in order, and counts the packets it receives by code.
class RecordingClient : public ClientRootComponent
{
public:
    std::vector<std::string> messages;
    std::vector<std::string> forbidden;
    std::map<uint32, int> received;
    int lastFileStatus = -1; // of the last 'FD' received

    tresult handleEvent(void* context, const Packet* packet) override;

protected:
    void onSynchronize(MessageAttributes& message) override;
    void onSubscriptionReply(MessageAttributes& message) override;
    void onSubscriptionLost(MessageAttributes& message) override;
};

// Counts the packets it receives by (sender, code) and the trees it sends; refuses clients while refuse is
// set; records the names of the commands its components ran.
class RecordingServer : public ServerRootComponent
{
public:
    bool refuse = false;
    std::map<std::pair<int32, uint32>, int> received;
    int synchronizes = 0;

    tresult handleEvent(void* context, const Packet* packet) override;
    bool acceptClient(ClientSubscription& client) override;
    int countFrom(int32 clientId, uint32 code) const;

protected:
    void sendSynchronize(ClientSubscription& client) override;
};

class DeskComponent;

// A command a client sends: for "InvokeCommand" target is the component's url, for
// "InvokeMenu" the parameter's path.
struct CommandCase
{
    const char* target;
    const char* category;
    const char* name;
};

class SessionTest : public ::testing::Test
{
protected:
    Zyk::SharedPtr<RecordingServer> server;

    void SetUp() override;
    void TearDown() override;

    // A new client tree of the model, not subscribed.
    Zyk::SharedPtr<RecordingClient> newClient();
    // A client subscribed to the server, with "SubscriptionReply" received.
    Zyk::SharedPtr<RecordingClient> subscribedClient();
    // Runs the network library's periodic processing and the main loop until done holds.
    bool pumpUntil(const std::function<bool()>& done);
    // Runs them a few rounds, for checks that nothing arrives.
    void settle();

    // The fake clock of the main loop.
    void advance(Zyk::int64 milliseconds);
    Zyk::uint64 now() const;

    // Sends a record or a message as the peer with this id, to the server.
    void sendAs(int32 peerId, Packet& packet);
    void sendMessageAs(int32 peerId, MessageAttributes& message);

    static Zyk::SharedPtr<MessageAttributes> commandMessage(const char* messageId,
                                                            const CommandCase& command);
    static void sendCommands(RecordingClient& client, const char* messageId,
                             std::initializer_list<CommandCase> commands);
    // The server's "desk" component.
    DeskComponent& desk();

    // The report lines of the network library since SetUp.
    static std::vector<std::string> reports();

    static Zyk::IParameter* parameter(ConsoloComponent& root, const char* path);
};

} // namespace Vantorin::QX::Test
