// The network manager inside one process: local delivery on the main thread, connection
// gating, a hostile peer on a raw TCP socket, byte channels, activity counters, message bodies,
// file transfers and the report function.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/tests/framebytes.h"
#include "platform/qxnet/tests/loopbacksocket.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace QxTest;
using Bytes = std::vector<uint8>;

namespace
{

// Fixture for the tests that need a running manager. It starts the process-wide manager on
// loopback settings and registers one announced server and one client, whose packets land in the
// two PacketLogs; the Recorder serves as network listener and as error reporter at once. The
// members are registered by address, so they must stay in place until TearDown has taken them out.
class InProcess : public ::testing::Test
{
protected:
    INetworkManager* manager = QXGetNetworkManager();
    Recorder recorder;
    PacketLog server;
    PacketLog client;
    int32 serverId = 0;
    int32 clientId = 0;
    uint16 port = 0;

    void SetUp() override
    {
        port = testPort(8 + ::testing::UnitTest::GetInstance()->current_test_info()->line() % 8);
        manager->setSettings(loopbackSettings(port));
        ASSERT_EQ(manager->start(), 0);
        manager->addListener(&recorder);
        manager->addErrorReporter(&recorder);
        ServerDescriptor descriptor;
        descriptor.title = "Demo/1";
        descriptor.type = "AUD";
        descriptor.identifier = "demo";
        // Announced, unlike the kServerLocalOnly server further down: the raw TCP peers name this
        // server in their hello, and a hello for a server that is not announced is refused.
        ASSERT_EQ(manager->addServer(&serverId, &server, &descriptor, kServerAnnounced), 0);
        ASSERT_EQ(manager->addClient(&clientId, &client), 0);
    }
    // The manager outlives the fixture, so the four pointers to members are taken out before those
    // members die. The test that stops the manager in its body makes stop() run a second time
    // here, so stop() has to accept a manager that is already stopped.
    void TearDown() override
    {
        manager->removeClient(&client);
        manager->removeServer(&server);
        manager->removeListener(&recorder);
        manager->removeErrorReporter(&recorder);
        manager->processPeriodic();
        manager->stop();
    }
    // Builds the value record that the tests send in either direction. The ids are taken as given,
    // without a check that they belong to anyone, which lets the raw peer pass 77, a foreign
    // client's id or 0.
    ParamValuePacket valuePacket(int32 from, int32 to, float v)
    {
        ParamValuePacket p;
        p.init();
        p.setPath("line/ch1/volume");
        p.value = v;
        p.sourceId = from;
        p.destinationId = to;
        return p;
    }
};

// A raw TCP peer that speaks the frames by hand, to act as a hostile client.
class RawPeer : public LoopbackSocket
{
public:
    using LoopbackSocket::LoopbackSocket;

    // A failed ASSERT inside a helper leaves the helper and not the test, so the test goes on with
    // the failure recorded. The macro returns without a value, which is why these two are void.
    void sendRecord(const Packet* packet) { ASSERT_TRUE(writeRecord(packet)); }
    void sendBytes(const Bytes& bytes) { ASSERT_TRUE(writeBytes(bytes)); }
    // True once the library has closed the connection.
    bool closedByPeer(int timeoutMs)
    {
        uint8 buffer[4096];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The main thread's work goes on during the wait, so that packets already queued for
            // delivery cannot hold up the closing that is waited for.
            QXGetNetworkManager()->processPeriodic();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0)
            {
                // Data that arrives is thrown away. A result of 0 is an orderly close and a
                // negative one an error such as a reset; both count as closed. Without either, the
                // loop runs until the deadline and reports false.
                ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    return true;
            }
        }
        return false;
    }
};

// Learns this process's TCP port from its own listing on the discovery port.
uint16 ownTcpPort(uint16 discoveryPort)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // Has to be set before bind(): it lets this UDP socket share the discovery port with another
    // socket in the process that was opened the same way.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Zero-initialised, so the address stays INADDR_ANY and datagrams for any local interface are
    // received.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(discoveryPort);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    uint16 found = 0;
    // The condition runs again and again while the manager keeps working, until a listing has been
    // read. If none comes before the wait ends, found is still 0, which the callers assert
    // against.
    pumpUntil(
        [&]
        {
            uint8 buffer[2048];
            pollfd p{fd, POLLIN, 0};
            // A timeout of 0 drains what is queued and returns at once, so the pump is not held up
            // by an empty socket.
            while (poll(&p, 1, 0) > 0)
            {
                ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
                // Datagrams are told apart by their exact size first. The buffer is larger than a
                // listing, so a longer datagram shows its greater length and is not cut down to
                // one that fits; a recv error of -1 does not match either.
                if (got == sizeof(ListingPacket))
                {
                    ListingPacket listing;
                    // Copied into a real object because the byte buffer has no alignment that a
                    // ListingPacket could rely on.
                    std::memcpy(static_cast<void*>(&listing), buffer, sizeof(listing));
                    if (listing.code == kDiscoveryListing)
                        found = listing.tcpPort;
                }
            }
            return found != 0;
        });
    close(fd);
    return found;
}

} // namespace

// The two directions have different rules. A client may send to a server without a connection,
// while a server reaches a client only after setClientConnection() has joined the two. In both
// cases send() merely queues, and processPeriodic() delivers.
TEST_F(InProcess, LocalPacketsArriveOnlyInPeriodicProcessingAndOnlyWhileConnected)
{
    ParamValuePacket toServer = valuePacket(clientId, serverId, 0.5f);
    ASSERT_EQ(manager->send(&toServer, kSendReliable), 0);
    EXPECT_TRUE(server.codes.empty()) << "delivery waits for periodic processing";

    ParamValuePacket toClient = valuePacket(serverId, clientId, 0.25f);
    // A refused send must leave nothing behind in the queue: the client is checked for exactly one
    // packet later, the one sent after the connection was made.
    EXPECT_NE(manager->send(&toClient, kSendReliable), 0) << "not connected yet";
    manager->setClientConnection(clientId, serverId, true, false);
    ASSERT_EQ(manager->send(&toClient, kSendReliable), 0);

    // Destination 0 is refused with an error. It is not a way to reach everybody.
    ParamValuePacket toNobody = valuePacket(clientId, 0, 0.f);
    EXPECT_NE(manager->send(&toNobody, kSendReliable), 0);

    manager->processPeriodic();
    ASSERT_EQ(server.codes.size(), 1u);
    EXPECT_EQ(server.sources[0], clientId);
    ASSERT_EQ(client.codes.size(), 1u);
    EXPECT_EQ(client.sources[0], serverId);

    // The server is seen by listeners of this process, with this process's names.
    const Recorder::Server* seen = recorder.find("Demo/1");
    ASSERT_NE(seen, nullptr);
    ServerInfo info;
    ASSERT_EQ(manager->getServerInfo(&info, serverId), 0);
    // Compared as a whole and not masked, so any further flag on a server of this process would
    // fail the test.
    EXPECT_EQ(info.infoFlags, kInfoFlagLocal);
}

TEST_F(InProcess, SendCopiesRecordAndBodyBeforeItReturns)
{
    manager->setClientConnection(clientId, serverId, true, false);
    std::string* json = new std::string("{\"id\":\"Subscribe\"}");
    BodyPacket* message = new BodyPacket;
    // The record holds a pointer to the text and does not own it. That is why send() has to copy
    // two things, the record and the body it points at, before the caller may free them.
    message->init(false, json->data(), uint32(json->size()));
    message->sourceId = clientId;
    message->destinationId = serverId;
    ASSERT_EQ(manager->send(message, kSendReliable), 0);
    delete message;
    delete json; // the sanitizer would catch a late read
    manager->processPeriodic();
    ASSERT_EQ(server.bodies.size(), 1u);
    EXPECT_EQ(server.bodies[0], "{\"id\":\"Subscribe\"}");
}

// One TCP stream carries, in order, a hello, an honest value, one under a local client's id, one
// for destination 0, one too short for its code, and a last honest value. Two of the five values
// may reach the server. The bad ones are dropped singly, so the last value also shows that the
// session survives them.
TEST_F(InProcess, AHostilePeerCannotChooseIdsOrOutsizeItsFrames)
{
    uint16 tcpPort = ownTcpPort(port);
    ASSERT_NE(tcpPort, 0);

    RawPeer peer(tcpPort);
    ASSERT_TRUE(peer.connected);
    HelloPacket hello;
    hello.init();
    hello.sourceId = 77; // the peer's own client id
    hello.destinationId = serverId;
    peer.sendRecord(&hello);

    ParamValuePacket honest = valuePacket(77, serverId, 0.1f);
    ParamValuePacket posing = valuePacket(clientId, serverId, 0.2f); // claims a local client's id
    ParamValuePacket nowhere = valuePacket(77, 0, 0.3f);
    peer.sendRecord(&honest);
    peer.sendRecord(&posing);
    peer.sendRecord(&nowhere);
    Bytes shortFrame;
    {
        PacketCopy copy;
        ASSERT_TRUE(copy.fromMemory(&honest));
        appendFrameTo(copy, shortFrame);
        // The frame starts with a 4-byte length, followed by the record's code at byte 4 and its
        // size at byte 8. Both numbers are set to 148 and the frame is cut from 156 to 152 bytes,
        // which removes the float at the record's end. Length and size agree, so it is the fixed
        // size of this record kind, 152, that gives the frame away.
        uint32 length = 148;
        std::memcpy(shortFrame.data(), &length, 4);
        std::memcpy(shortFrame.data() + 8, &length, 4); // size field 148 for a PV
        shortFrame.resize(4 + 148);
    }
    peer.sendBytes(shortFrame);
    ParamValuePacket last = valuePacket(77, serverId, 0.5f);
    peer.sendRecord(&last);

    ASSERT_TRUE(pumpUntil([&] { return server.codes.size() >= 2; }));
    // TCP keeps the order, so the refused frames were read before the last honest one. Had one of
    // them passed, it would have taken the second place, and the source checks below would see it
    // too.
    ASSERT_EQ(server.codes.size(), 2u) << "only the honest packets pass";
    for (std::size_t i = 0; i < 2; i++)
    {
        EXPECT_NE(server.sources[i], 77) << "the receiver gives the id";
        EXPECT_NE(server.sources[i], clientId);
        // One session gets one id, whatever the peer writes into its records.
        EXPECT_EQ(server.sources[i], server.sources[0]);
    }

    // A frame longer than the maximum cannot be skipped: the connection goes.
    uint32 huge = 0x7FFFFFFF;
    // Four bytes are sent and nothing after them: the length alone must be enough for the library
    // to give up, without waiting for data.
    peer.sendBytes(Bytes(reinterpret_cast<uint8*>(&huge), reinterpret_cast<uint8*>(&huge) + 4));
    EXPECT_TRUE(peer.closedByPeer(2000));

    // A hello for a server that is not announced is refused.
    RawPeer stranger(tcpPort);
    HelloPacket badHello;
    badHello.init();
    badHello.sourceId = 5;
    badHello.destinationId = 999999;
    stranger.sendRecord(&badHello);
    EXPECT_TRUE(stranger.closedByPeer(2000));
}

namespace
{
// A byte channel made of two queues, as a device's mailbox would be.
struct LoopChannel : IDataChannel
{
    // Guards both queues, since the library may use the channel from another thread than the one
    // on which the test calls push() and written(). The mutex is not recursive, so peek() and
    // read() leave the locking to take().
    std::mutex lock;
    std::deque<uint8> toLibrary;
    Bytes fromLibrary;

    bool hasInput(int32) override
    {
        std::lock_guard guard(lock);
        return !toLibrary.empty();
    }
    int32 peek(void* buffer, int32 size) override { return take(buffer, size, false); }
    int32 read(void* buffer, int32 size) override { return take(buffer, size, true); }
    bool isOpen(int32) override { return true; }
    // Takes whatever it is given and reports the full size, so the library never meets a partial
    // write here.
    int32 write(const void* buffer, int32 size) override
    {
        std::lock_guard guard(lock);
        const uint8* b = static_cast<const uint8*>(buffer);
        fromLibrary.insert(fromLibrary.end(), b, b + size);
        return size;
    }
    bool reserved(int32) override { return false; }
    void push(const Bytes& bytes)
    {
        std::lock_guard guard(lock);
        toLibrary.insert(toLibrary.end(), bytes.begin(), bytes.end());
    }
    // The bytes stay in fromLibrary after they are written, so this is a running total and a test
    // can wait for an exact number.
    std::size_t written()
    {
        std::lock_guard guard(lock);
        return fromLibrary.size();
    }
    // Copies at most size bytes and returns how many, 0 when the queue is empty. With 10 bytes
    // queued, a peek of 4 and then a read of 4 give the same four bytes, and 6 remain; the consume
    // flag makes the difference.
    int32 take(void* buffer, int32 size, bool consume)
    {
        std::lock_guard guard(lock);
        int32 n = std::min<int32>(size, int32(toLibrary.size()));
        std::copy(toLibrary.begin(), toLibrary.begin() + n, static_cast<uint8*>(buffer));
        if (consume)
            toLibrary.erase(toLibrary.begin(), toLibrary.begin() + n);
        return n;
    }
};
} // namespace

TEST_F(InProcess, APeerThatNeverPausesHoldsUpNeitherWritesNorTheMainThread)
{
    uint16 tcpPort = ownTcpPort(port);
    ASSERT_NE(tcpPort, 0);
    RawPeer peer(tcpPort);
    ASSERT_TRUE(peer.connected);
    HelloPacket hello;
    hello.init();
    hello.sourceId = 77;
    hello.destinationId = serverId;
    peer.sendRecord(&hello);

    // The peer sends as fast as the socket takes it until the replies have reached it (or, if
    // they never do, for some seconds), and counts what comes back.
    constexpr std::size_t kReplies = 100;
    // Counts records without their 4-byte frame lengths: 100 * 152 = 15200, against 15600 bytes on
    // the wire. The peer counts raw bytes, so this is a floor and not the exact total.
    constexpr std::size_t kReplyBytes = kReplies * sizeof(ParamValuePacket);
    // Both flags are shared between the flood thread and the main thread, hence the atomics.
    std::atomic<std::size_t> received{0};
    std::atomic<bool> floodDone{false};
    std::thread flood(
        [&]
        {
            // The destructor sets the flag however the thread's function is left, including the
            // early return of the ASSERT below. Without it the main thread would pump for its full
            // waiting time after such a failure.
            struct MarkDone
            {
                std::atomic<bool>& done;
                ~MarkDone() { done = true; }
            } markDone{floodDone};
            Bytes frames;
            PacketCopy copy;
            ParamValuePacket value = valuePacket(77, serverId, 0.5f);
            ASSERT_TRUE(copy.fromMemory(&value));
            // Each round sends 64 frames of 156 bytes, 9984 bytes in one call.
            for (int i = 0; i < 64; i++)
                appendFrameTo(copy, frames);
            // Ends the flood by itself if the replies never come, so that join() can return.
            auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            uint8 buffer[65536];
            while (received < kReplyBytes && std::chrono::steady_clock::now() < giveUp)
            {
                peer.sendBytes(frames);
                // Takes what has arrived between two sends; a result of 0 or less ends the
                // draining and the next batch goes out.
                for (ssize_t got; (got = peer.receive(buffer, sizeof(buffer))) > 0;)
                    received += std::size_t(got);
            }
        });
    bool heard = pumpUntil([&] { return !server.codes.empty(); }, 5000);
    // Without a first packet there is no sources[0] to answer to, so heard guards the loop. From
    // here to join() the checks are EXPECT and not ASSERT: leaving the test while the thread is
    // still joinable would end the whole process.
    for (std::size_t i = 0; heard && i < kReplies; i++)
    {
        // Addressed to the id that the library gave the peer, not to the 77 of its hello.
        ParamValuePacket reply = valuePacket(serverId, server.sources[0], 0.25f);
        EXPECT_EQ(manager->send(&reply, kSendReliable), 0);
    }
    // The I/O thread writes them while the peer goes on sending. The main thread goes on
    // delivering, as a program does: a session with its share queued is not read until then, so
    // the peer's own sends would block for good otherwise.
    pumpUntil([&] { return floodDone.load(); }, 30000);
    flood.join();
    EXPECT_TRUE(heard);
    EXPECT_GE(received.load(), kReplyBytes);
}

// The channel stands in for a device behind the server. Packets for the server reach its handler,
// which hands them to the sink and so to channel.write(); bytes pushed into the channel come back
// as packets from the server to the client.
TEST_F(InProcess, AnAttachedChannelCarriesTheServersTraffic)
{
    LoopChannel channel;
    IChannelSink* sink = nullptr;
    ASSERT_EQ(manager->attachChannel(&sink, &channel, serverId, 1), 0);
    ASSERT_NE(sink, nullptr);
    // The device's handler forwards everything it gets onto the channel.
    server.onPacket = [&](void* context, const Packet*) { sink->forward(context); };
    manager->setClientConnection(clientId, serverId, true, false);

    ParamValuePacket toDevice = valuePacket(clientId, serverId, 0.5f);
    ASSERT_EQ(manager->send(&toDevice, kSendReliable), 0);
    // 4 + 152 = 156 bytes: one frame with its length in front. The equality also shows that
    // nothing else was written to the channel.
    ASSERT_TRUE(pumpUntil([&] { return channel.written() == 4 + sizeof(ParamValuePacket); }));

    // The device answers with some other source id; the library names the server.
    ParamValuePacket fromDevice = valuePacket(12345, clientId, 0.75f);
    PacketCopy copy;
    ASSERT_TRUE(copy.fromMemory(&fromDevice));
    Bytes frame;
    appendFrameTo(copy, frame);
    fromDevice.sourceId = 0;
    ASSERT_TRUE(copy.fromMemory(&fromDevice));
    appendFrameTo(copy, frame);
    channel.push(frame);
    ASSERT_TRUE(pumpUntil([&] { return client.codes.size() == 1; }));
    EXPECT_EQ(client.sources[0], serverId);

    const NetworkStatistics* stats = QXGetNetworkActivityManager()->getStatistics();
    // Lower bounds, because the counters are not reset in this test and may hold counts from
    // before it. The two received events are the two pushed frames.
    EXPECT_GE(stats->kinds[kConnectionExternal].eventsSent, 1u);
    EXPECT_GE(stats->kinds[kConnectionExternal].eventsReceived, 2u);
    // The channel is a local of this test and the manager holds its address, so it must be
    // detached before the scope ends.
    EXPECT_EQ(manager->detachChannel(&channel), 0);
}

// Attaching again for the same server, without a detach in between, replaces the channel. The
// listeners get one connectivity error, as after a lost session, and traffic continues over the
// new channel alone.
TEST_F(InProcess, AChannelAttachedAfreshTellsTheServersClientsAsALostSessionDoesAndCarriesOn)
{
    LoopChannel first;
    IChannelSink* sink = nullptr;
    ASSERT_EQ(manager->attachChannel(&sink, &first, serverId, 1), 0);
    // The condition is never true, so this pumps for the whole time and gives a wrongly raised
    // error the chance to show up.
    pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.errors.empty()) << "a first attachment is no loss";

    LoopChannel second;
    // The same sink variable is overwritten, so the handler set below forwards to the second
    // channel.
    ASSERT_EQ(manager->attachChannel(&sink, &second, serverId, 1), 0);
    ASSERT_TRUE(pumpUntil([&] { return !recorder.errors.empty(); }));
    // Named as the server's ServerInfo names it, so that its panels find it.
    ServerInfo info;
    ASSERT_EQ(manager->getServerInfo(&info, serverId), 0);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], std::make_pair(kErrorConnectivity, std::string(info.name)));

    server.onPacket = [&](void* context, const Packet*) { sink->forward(context); };
    manager->setClientConnection(clientId, serverId, true, false);
    ParamValuePacket toDevice = valuePacket(clientId, serverId, 0.5f);
    ASSERT_EQ(manager->send(&toDevice, kSendReliable), 0);
    EXPECT_TRUE(pumpUntil([&] { return second.written() == 4 + sizeof(ParamValuePacket); }));
    EXPECT_EQ(first.written(), 0u);
    EXPECT_EQ(manager->detachChannel(&second), 0);
}

namespace
{
// Keeps the kind and the code and not the packet pointer, which belongs to the caller. There is no
// lock: the test reads the vectors from the main thread between pumps, so it relies on the
// callbacks coming on that thread.
struct ActivityLog : INetworkActivityListener
{
    std::vector<std::pair<int32, uint32>> sent, received;
    void packetSent(int32 kind, const Packet* p, int32, const char*) override
    {
        sent.push_back({kind, p->code});
    }
    void packetReceived(int32 kind, const Packet* p, int32, const char*) override
    {
        received.push_back({kind, p->code});
    }
};
} // namespace

TEST_F(InProcess, ActivityListenersSeeDiscoveryOnTheMainThread)
{
    ActivityLog log;
    INetworkActivityManager* activity = QXGetNetworkActivityManager();
    activity->reset();
    activity->addListener(&log);
    // Causes discovery traffic now, so the test need not wait for an announcement.
    manager->rescan(1);
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            for (auto& [kind, code] : log.sent)
                if (kind == kConnectionDiscovery && code == kDiscoveryListing)
                    return true;
            return false;
        }));
    activity->removeListener(&log);
    EXPECT_GT(activity->getStatistics()->kinds[kConnectionDiscovery].bytesSent, 0u);
    manager->stop(); // no announcement can come between the reset and the look at the counters
    activity->reset();
    EXPECT_EQ(activity->getStatistics()->kinds[kConnectionDiscovery].bytesSent, 0u);
}

// Two local packets give four notifications. The one to the server is sent under the client's kind
// and received under the server's; the one to the client is the other way round.
TEST_F(InProcess, PacketsBetweenAClientAndAServerOfThisProcessAreActivityToo)
{
    ActivityLog log;
    INetworkActivityManager* activity = QXGetNetworkActivityManager();
    activity->reset();
    activity->addListener(&log);
    manager->setClientConnection(clientId, serverId, true, false);
    ParamValuePacket toServer = valuePacket(clientId, serverId, 0.5f);
    ASSERT_EQ(manager->send(&toServer, kSendReliable), 0);
    ParamValuePacket toClient = valuePacket(serverId, clientId, 0.25f);
    ASSERT_EQ(manager->send(&toClient, kSendReliable), 0);
    manager->processPeriodic();
    activity->removeListener(&log);

    // Each packet left one end and reached the other.
    const auto count = [](const std::vector<std::pair<int32, uint32>>& seen, int32 kind) {
        // Matching kind and code together leaves out discovery packets that may be logged during
        // the same time.
        return std::count(seen.begin(), seen.end(), std::pair<int32, uint32>{kind, kParamValue});
    };
    EXPECT_EQ(count(log.sent, kConnectionClient), 1);
    EXPECT_EQ(count(log.received, kConnectionServer), 1);
    EXPECT_EQ(count(log.sent, kConnectionServer), 1);
    EXPECT_EQ(count(log.received, kConnectionClient), 1);
    const NetworkStatistics* stats = activity->getStatistics();
    EXPECT_GE(stats->kinds[kConnectionClient].eventsSent, 1u);
    EXPECT_GE(stats->kinds[kConnectionServer].eventsReceived, 1u);
}

namespace
{
// A listener on the heap that runs an action when it hears of a server (a panel that closes
// another one).
struct Panel final : INetworkListener
{
    int available = 0;
    int unavailable = 0;
    // Empty unless a test sets them; a Panel without an action just counts.
    std::function<void()> onAvailable, onUnavailable;
    void serverAvailable(int32, const ServerDescriptor*) override
    {
        ++available;
        if (onAvailable)
            onAvailable();
    }
    void serverUnavailable(int32) override
    {
        ++unavailable;
        if (onUnavailable)
            onUnavailable();
    }
};

// Counts both directions in one number and runs its action for each packet, sent or received.
struct Watcher final : INetworkActivityListener
{
    int packets = 0;
    std::function<void()> onPacket;
    void packetSent(int32, const Packet*, int32, const char*) override { heard(); }
    void packetReceived(int32, const Packet*, int32, const char*) override { heard(); }
    void heard()
    {
        ++packets;
        if (onPacket)
            onPacket();
    }
};
} // namespace

// The first panel deletes the second from inside the manager's own notification. A loop over
// pointers gathered beforehand would then call freed memory, so the manager has to notice a
// removal made during the loop. The first round does this on arrival of a server, the second on
// its departure.
TEST_F(InProcess, ANetworkListenerDestroyedByAnotherDuringANotificationIsNotCalled)
{
    PacketLog extra;
    ServerDescriptor descriptor;
    descriptor.title = "Extra/1";
    descriptor.type = "AUD";
    descriptor.identifier = "extra";
    for (bool whenUnavailable : {false, true})
    {
        SCOPED_TRACE(whenUnavailable ? "serverUnavailable" : "serverAvailable");
        auto* closing = new Panel;
        Panel* closed = new Panel;
        ASSERT_EQ(manager->addListener(closing), 0);
        ASSERT_EQ(manager->addListener(closed), 0);
        // The actions are set after this pass. Otherwise the news of Demo/1 would already close
        // the second panel, before the extra server exists.
        manager->processPeriodic(); // both hear of the servers known so far
        // May run more than once, since the panel hears of every server; the null pointer makes
        // later runs do nothing and is also what the test checks. Removal comes before deletion,
        // so the manager holds no pointer to a dead panel.
        auto closeOther = [&]
        {
            if (!closed)
                return;
            EXPECT_EQ(manager->removeListener(closed), 0);
            delete closed; // the sanitizer catches a later call
            closed = nullptr;
        };
        int32 extraId = 0;
        if (!whenUnavailable)
            closing->onAvailable = closeOther;
        ASSERT_EQ(manager->addServer(&extraId, &extra, &descriptor, kServerLocalOnly), 0);
        manager->processPeriodic();
        if (whenUnavailable)
        {
            closing->onUnavailable = closeOther;
            ASSERT_EQ(manager->removeServer(&extra), 0);
            manager->processPeriodic();
        }
        EXPECT_EQ(closed, nullptr);
        // In the first round the extra server is still registered and leaves here. In the second
        // it is gone already and this changes nothing, so the result is not checked. Either way
        // the surviving panel hears of exactly one departure.
        manager->removeServer(&extra);
        manager->processPeriodic();
        EXPECT_EQ(closing->unavailable, 1);
        manager->removeListener(closing);
        delete closing;
    }
}

TEST_F(InProcess, AnActivityListenerDestroyedByAnotherIsNotCalled)
{
    INetworkActivityManager* activity = QXGetNetworkActivityManager();
    auto* first = new Watcher;
    Watcher* second = new Watcher;
    activity->addListener(first);
    activity->addListener(second);
    // Several packets may pass during one rescan, so the null check keeps the second and later
    // ones from removing and deleting again.
    first->onPacket = [&]
    {
        if (!second)
            return;
        EXPECT_EQ(activity->removeListener(second), 0);
        delete second; // the sanitizer catches a later call
        second = nullptr;
    };
    manager->rescan(1);
    EXPECT_TRUE(pumpUntil([&] { return first->packets > 0; }));
    EXPECT_EQ(second, nullptr);
    activity->removeListener(first);
    delete first;
}

TEST(MessageBodies, CompressedBodiesInflateWithinTheirCap)
{
    MessageCodec& codec = MessageCodec::forCurrentThread();
    // 30 + 5000 + 2 = 5032 bytes, nearly all one repeated character: short when compressed, and
    // far above the cap of 100 used below.
    std::string json = "{\"id\":\"Synchronize\",\"values\":[" + std::string(5000, '1') + "]}";
    ByteBuffer compressed;
    ASSERT_TRUE(codec.compress(json.data(), json.size(), compressed));
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[0], 0x78) << "a zlib stream";
    ByteBuffer inflated;
    ASSERT_TRUE(codec.inflate(compressed.data(), compressed.size(), inflated));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), json);

    // The codec is reset, not spent: a second body works the same.
    ASSERT_TRUE(codec.inflate(compressed.data(), compressed.size(), inflated));

    EXPECT_FALSE(codec.inflate(compressed.data(), compressed.size(), inflated, 100)) << "past the cap";
    // A refused body leaves the output empty, so a caller cannot take the part before the cap for
    // a whole message.
    EXPECT_TRUE(inflated.empty());
    EXPECT_FALSE(codec.inflate(compressed.data(), compressed.size() / 2, inflated)) << "truncated";
    Bytes garbage = {1, 2, 3, 4, 5};
    EXPECT_FALSE(codec.inflate(garbage.data(), garbage.size(), inflated));
    // A complete stream with one byte after it is refused too: the input must end exactly where
    // the stream ends.
    ByteBuffer trailing = compressed;
    const uint8 zero = 0;
    trailing.append(&zero, 1);
    EXPECT_FALSE(codec.inflate(trailing.data(), trailing.size(), inflated));

    // Each thread has its own codec.
    MessageCodec* other = nullptr;
    // The pointer is compared and not used, because the thread has ended by then. The main
    // thread's codec is still alive, so the two addresses cannot coincide by reuse.
    std::thread([&] { other = &MessageCodec::forCurrentThread(); }).join();
    EXPECT_NE(other, &codec);
}

namespace
{
// Serves files from memory the way a device does: FR in, FD blocks out.
struct FileServer
{
    Bytes file;
    // The server's id, needed as the source of the replies; the test sets it before any packet
    // arrives.
    int32 id = 0;
    Bytes uploaded;
    // The packet's code decides the cast. A request starts a download and sends its blocks at
    // once; data blocks belong to an upload and are collected until one arrives that does not
    // announce more.
    void handle(const Packet* packet)
    {
        INetworkManager* manager = QXGetNetworkManager();
        if (packet->code == kFileRequest)
        {
            const auto* request = static_cast<const FileRequestPacket*>(packet);
            // Other commands get no answer from here. For an upload the data blocks are answered
            // instead, and the "List" request of the silent transfer relies on getting nothing.
            if (request->command != Zyk::FourCC("Retr"))
                return;
            uint32 offset = 0;
            // The body runs before the test, so an empty file still gives one block, of length 0
            // and marked as the last. With 4096 data bytes to a block, 10000 bytes go out as 4096,
            // 4096 and 1808.
            do
            {
                FileDataPacket block;
                block.init();
                block.transferId = request->transferId;
                block.sourceId = id;
                block.destinationId = packet->sourceId;
                block.offset = offset;
                block.totalSize = uint32(file.size());
                block.length = uint16(std::min<std::size_t>(kFileBlockBytes, file.size() - offset));
                std::memcpy(block.data, file.data() + offset, block.length);
                offset += block.length;
                block.status = offset < file.size() ? kFileMoreBlocks : kFileLastBlock;
                // The block is a local of the loop; this works because send() copies the record
                // before it returns.
                manager->send(&block, kSendReliable);
            } while (offset < file.size());
        }
        else if (packet->code == kFileData)
        {
            const auto* block = static_cast<const FileDataPacket*>(packet);
            uploaded.insert(uploaded.end(), block->data, block->data + block->usableLength());
            if (block->status != kFileMoreBlocks)
            {
                // The answer that ends an upload is a block without data. Its status is not set
                // because init() leaves it at 0, which is kFileLastBlock.
                FileDataPacket done;
                done.init();
                done.transferId = block->transferId;
                done.sourceId = id;
                done.destinationId = packet->sourceId;
                manager->send(&done, kSendReliable);
            }
        }
    }
};

struct TransferLog : IFileTransferListener
{
    Bytes source;
    std::size_t sent = 0;
    Bytes received;
    std::vector<uint16> statuses;
    int finishedCount = 0;
    // Asked for one outgoing block at a time; sent remembers how far the source has been read.
    // 9000 bytes become blocks of 4096, 4096 and 808, and the third is marked as the last since
    // sent has then reached the size.
    bool fillBlock(FileDataPacket* block) override
    {
        block->length = uint16(std::min<std::size_t>(kFileBlockBytes, source.size() - sent));
        std::memcpy(block->data, source.data() + sent, block->length);
        sent += block->length;
        block->totalSize = uint32(source.size());
        block->status = sent < source.size() ? kFileMoreBlocks : kFileLastBlock;
        return true;
    }
    // Also called for an upload: the device's closing block arrives here, so the last status tells
    // how a transfer of either direction ended.
    bool takeBlock(const FileDataPacket* block) override
    {
        statuses.push_back(block->status);
        received.insert(received.end(), block->data, block->data + block->usableLength());
        return true;
    }
    void finished() override { finishedCount++; }
};
} // namespace

TEST_F(InProcess, FileTransfersRunBothWaysAndEndOnce)
{
    FileServer files;
    files.id = serverId;
    for (int i = 0; i < 10000; i++)
        files.file.push_back(uint8(i * 7));
    server.onPacket = [&](void*, const Packet* p) { files.handle(p); };
    // The transfer manager does not see the client's packets by itself. The client's handler must
    // pass on data and abort records, or no transfer would get an answer.
    client.onPacket = [&](void* context, const Packet* p)
    {
        if (p->code == kFileData || p->code == kFileAbort)
            QXGetFileTransferManager()->handlePacket(context, p);
    };
    // The last argument is true here and false in the other tests that connect the client.
    manager->setClientConnection(clientId, serverId, true, true);
    IFileTransferManager* transfers = QXGetFileTransferManager();

    TransferLog download;
    FileRequestPacket request;
    request.init(Zyk::FourCC("Retr"));
    request.setPath("presets/a");
    request.sourceId = clientId;
    request.destinationId = serverId;
    ASSERT_EQ(transfers->startTransfer(&request, &download, kTransferFromDevice), 0);
    ASSERT_TRUE(pumpUntil([&] { return download.finishedCount == 1; }));
    EXPECT_EQ(download.received, files.file);
    EXPECT_EQ(download.statuses.back(), kFileLastBlock);

    TransferLog upload;
    upload.source = Bytes(9000, 0x5A);
    // init() starts the record afresh for another command, so the ids are set again after it, here
    // and for "List".
    request.init(Zyk::FourCC("Stor"));
    request.sourceId = clientId;
    request.destinationId = serverId;
    ASSERT_EQ(transfers->startTransfer(&request, &upload, kTransferToDevice), 0);
    ASSERT_TRUE(pumpUntil([&] { return upload.finishedCount == 1; }));
    EXPECT_EQ(files.uploaded, upload.source);
    EXPECT_EQ(upload.statuses.back(), kFileLastBlock);

    // A transfer that the device never answers ends by itself, once; so does a cancelled one.
    TransferLog silent;
    request.init(Zyk::FourCC("List"));
    request.sourceId = clientId;
    request.destinationId = serverId;
    ASSERT_EQ(transfers->startTransfer(&request, &silent, kTransferFromDevice), 0);
    TransferLog cancelled;
    ASSERT_EQ(transfers->startTransfer(&request, &cancelled, kTransferFromDevice), 0);
    // The cancelled transfer is finished when the call returns: its count is checked with no
    // pumping in between.
    EXPECT_EQ(transfers->cancelTransfer(&cancelled), 0);
    EXPECT_EQ(cancelled.finishedCount, 1);
    EXPECT_EQ(cancelled.statuses.back(), kFileError);
    ASSERT_TRUE(pumpUntil([&] { return silent.finishedCount == 1; }, 3000));
    EXPECT_EQ(silent.statuses.back(), kFileError);
    // One more pass after both have ended, to show that neither is reported as finished a second
    // time.
    manager->processPeriodic();
    EXPECT_EQ(silent.finishedCount, 1);
    EXPECT_EQ(cancelled.finishedCount, 1);
}

namespace
{
// Global because the report function is a plain function pointer, with no argument through which a
// test could pass its own container.
std::vector<std::string> reports;
void collectReport(int32, const char* text)
{
    reports.push_back(text);
}
} // namespace

TEST(Reports, PeerTextsNeverBecomeFormats)
{
    reports.clear();
    QXSetReportFunction(collectReport);
    const char* hostile = "%s%n%x";
    // The hostile text is an argument here and already part of the message when collectReport()
    // gets it. If that message were used as a format once more, its %s and %n would be carried out
    // instead of printed.
    QXReportMessage(0, "Server %d available: %s", 3, hostile);
    QXSetReportFunction(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Server 3 available: %s%n%x");
}
