/*
 * Runs a server and its clients in one process over loopback, on a clock that the test moves by
 * hand. SetUp starts the network and publishes the server, and TearDown takes both down again. The
 * recording classes note what arrives and let tests wait for it or count it. Messages move while
 * pumpUntil or settle runs the network's periodic processing and the main loop in turn. The clock
 * and the report lines are shared by all tests of the program.
 */
#include "componenttree/tests/sessiontestsupport.h"

#include "componenttree/model/modeltext.h"
#include "componenttree/tests/deskcomponent.h"
#include "componenttree/tests/sessionmodel.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <mutex>

namespace Vantorin::QX::Test
{

using namespace Zyk;

namespace
{

// Time stands still until a test calls advance, so a slow machine cannot trigger a time-out that
// is measured with this clock.
class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 1000000;
    uint64 getTicks() override { return now; }
};

// Not reset between tests: a test starts at the time the one before it left, so compare with now()
// and not with the starting number.
FakeClock clock;
// Held for each access to reportLines, so recordReport may be called from a thread other than the
// test's.
std::mutex reportLock;
std::vector<std::string> reportLines;

// The first argument is ignored, and a null text is kept as an empty line, so the number of lines
// equals the number of reports.
void recordReport(int32, const char* text)
{
    std::lock_guard<std::mutex> lock(reportLock);
    reportLines.emplace_back(text ? text : "");
}

} // namespace

// Noted before the base class applies the values, so the order in messages is the order of
// arrival.
void RecordingClient::onSynchronize(MessageAttributes& message)
{
    messages.emplace_back("Synchronize");
    ClientRootComponent::onSynchronize(message);
}

// Adds one entry to forbidden for each reply, so the tests can check the number of replies along
// with their text. Unlike its neighbours it does not pass the message on to the base class.
void RecordingClient::onSubscriptionReply(MessageAttributes& message)
{
    messages.emplace_back("SubscriptionReply");
    forbidden.push_back(message.getText("forbidden").toUtf8());
}

void RecordingClient::onSubscriptionLost(MessageAttributes& message)
{
    messages.emplace_back("SubscriptionLost");
    ClientRootComponent::onSubscriptionLost(message);
}

tresult RecordingClient::handleEvent(void* context, const Packet* packet)
{
    ++received[packet->code];
    if (packet->code == kFileData)
        lastFileStatus = static_cast<const FileDataPacket*>(packet)->status;
    return ClientRootComponent::handleEvent(context, packet);
}

// Counted by sender and code before the base class sees the packet, so packets that the server
// goes on to reject or ignore are counted too.
tresult RecordingServer::handleEvent(void* context, const Packet* packet)
{
    ++received[{packet->sourceId, packet->code}];
    return ServerRootComponent::handleEvent(context, packet);
}

bool RecordingServer::acceptClient(ClientSubscription&)
{
    return !refuse;
}

void RecordingServer::sendSynchronize(ClientSubscription& client)
{
    ++synchronizes;
    ServerRootComponent::sendSynchronize(client);
}

// Looks the key up without inserting it, as a const method must; a pair that never arrived counts
// as 0.
int RecordingServer::countFrom(int32 clientId, uint32 code) const
{
    auto found = received.find({clientId, code});
    return found == received.end() ? 0 : found->second;
}

// The clock and the report function are in place before the network starts, so they also cover
// what happens during the start. The server is built with its named classes, which desk() depends
// on, and is initialized before it is published.
void SessionTest::SetUp()
{
    GetMainLoop().setMainThread();
    GetMainLoop().setTickSource(&clock);
    {
        std::lock_guard<std::mutex> lock(reportLock);
        reportLines.clear();
    }
    QXSetReportFunction(&recordReport);
    INetworkManager* manager = QXGetNetworkManager();
    manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(12)));
    ASSERT_EQ(manager->start(), 0);

    server = SharedPtr<RecordingServer>::adopt(new RecordingServer);
    ASSERT_TRUE(buildSessionTree(*server, ServerComponent::kClass, true));
    ASSERT_EQ(server->initialize(nullptr), kResultOk);
    ServerDescriptor descriptor;
    descriptor.title = "Session Mixer/1";
    descriptor.type = "AUD";
    descriptor.identifier = "session";
    ASSERT_EQ(server->addToNetwork(descriptor, kServerLocalOnly), kResultOk);
    ASSERT_NE(server->getServerId(), 0);
}

// The server may be missing if SetUp stopped early. It leaves the network while the manager still
// runs, and the report function and the clock stay installed until the manager has stopped.
void SessionTest::TearDown()
{
    if (server)
    {
        server->removeFromNetwork();
        server->terminate();
        server.reset();
    }
    INetworkManager* manager = QXGetNetworkManager();
    manager->processPeriodic();
    manager->stop();
    QXSetReportFunction(nullptr);
    GetMainLoop().setTickSource(nullptr);
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failed build is reported, but the client is still returned.
SharedPtr<RecordingClient> SessionTest::newClient()
{
    auto client = SharedPtr<RecordingClient>::adopt(new RecordingClient);
    EXPECT_TRUE(buildSessionTree(*client, RemoteComponent::kClass, false));
    return client;
}

SharedPtr<RecordingClient> SessionTest::subscribedClient()
{
    SharedPtr<RecordingClient> client = newClient();
    client->subscribe(server->getServerId());
    EXPECT_TRUE(pumpUntil(
        [&] { return !client->messages.empty() && client->messages.back() == "SubscriptionReply"; }));
    return client;
}

bool SessionTest::pumpUntil(const std::function<bool()>& done)
{
    return QxTest::pumpUntil(
        [&]
        {
            GetMainLoop().pump(0);
            return done();
        },
        5000);
}

// For tests that expect nothing to happen and so have no condition to wait for. Several rounds are
// needed because an answer to a message is sent in one round and may be received only in a later
// one.
void SessionTest::settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QXGetNetworkManager()->processPeriodic();
        GetMainLoop().pump(0);
    }
}

// Only moves the clock; a timer that has become due is noticed when the test pumps the main loop
// next.
void SessionTest::advance(int64 milliseconds)
{
    clock.now += uint64(milliseconds);
}

uint64 SessionTest::now() const
{
    return clock.now;
}

// Stamps the caller's packet with the given sender, so a test can speak to the server as a peer
// that has no client object here.
void SessionTest::sendAs(int32 peerId, Packet& packet)
{
    packet.sourceId = peerId;
    packet.destinationId = server->getServerId();
    EXPECT_EQ(QXGetNetworkManager()->send(&packet, kSendReliable), kResultOk);
}

void SessionTest::sendMessageAs(int32 peerId, MessageAttributes& message)
{
    MessagePacket packet(message, MessagePacket::isSentCompressed(message.getId(), false));
    ASSERT_TRUE(packet.isValid());
    sendAs(peerId, packet);
}

// The target means two things: "InvokeMenu" names a parameter in its attributes, while other
// messages address a component by URL.
SharedPtr<MessageAttributes> SessionTest::commandMessage(const char* messageId, const CommandCase& command)
{
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes(messageId));
    if (std::strcmp(messageId, "InvokeMenu") == 0)
        message->setCString("paramName", command.target, kEncodingASCII);
    else
        message->setUrl(String(command.target));
    message->setCString("commandCategory", command.category, kEncodingASCII);
    message->setCString("commandName", command.name, kEncodingASCII);
    return message;
}

void SessionTest::sendCommands(RecordingClient& client, const char* messageId,
                               std::initializer_list<CommandCase> commands)
{
    for (const CommandCase& command : commands)
        client.sendMessage(*commandMessage(messageId, command));
}

// The cast holds because the server's tree is built with resolveClasses, which makes "desk" a
// DeskComponent. In a client's tree it is a plain RemoteComponent.
DeskComponent& SessionTest::desk()
{
    return *static_cast<DeskComponent*>(server->lookupChild(String("desk")));
}

// Returns a copy made under the lock, so the caller can go through it while further reports come
// in.
std::vector<std::string> SessionTest::reports()
{
    std::lock_guard<std::mutex> lock(reportLock);
    return reportLines;
}

IParameter* SessionTest::parameter(ConsoloComponent& root, const char* path)
{
    return root.findParameterByPath(String(path));
}

} // namespace Vantorin::QX::Test
