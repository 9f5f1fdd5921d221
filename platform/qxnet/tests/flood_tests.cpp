// Peers that flood: every queue and table of the network manager stays within the caps of its
// settings, and good peers are served throughout. Small caps, counts asserted, loopback only.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/networkmanager.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/tests/framebytes.h"
#include "platform/qxnet/tests/loopbacksocket.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace QxTest;
using Bytes = std::vector<uint8>;

namespace
{

INetworkManager& manager()
{
    return *QXGetNetworkManager();
}

// A peer on a plain TCP socket that writes frames by hand.
class Peer : public LoopbackSocket
{
public:
    using LoopbackSocket::LoopbackSocket;

    bool sendRecord(const Packet* packet) { return writeRecord(packet); }
    bool sendBytes(const Bytes& bytes) { return writeBytes(bytes); }
    bool hello(int32 clientId, int32 serverId)
    {
        HelloPacket record;
        record.init();
        record.sourceId = clientId;
        record.destinationId = serverId;
        return sendRecord(&record);
    }
    // Pumps until the library welcomes this peer (true) or closes it (false).
    bool welcomed()
    {
        Bytes got;
        bool closed = false;
        pumpUntil(
            [&]
            {
                uint8 buffer[256];
                ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n > 0)
                    got.insert(got.end(), buffer, buffer + n);
                closed = n == 0;
                return closed || got.size() >= kFrameLengthBytes + sizeof(Packet);
            });
        if (got.size() < kFrameLengthBytes + sizeof(Packet))
            return false;
        Packet welcome;
        std::memcpy(&welcome, got.data() + kFrameLengthBytes, sizeof(welcome));
        return welcome.code == kSessionWelcome;
    }
    // Pumps until the library closes the connection; counts what arrived before.
    bool closedByLibrary(std::size_t* bytesBefore = nullptr)
    {
        std::size_t before = 0;
        bool closed = pumpUntil(
            [&]
            {
                uint8 buffer[4096];
                for (;;)
                {
                    ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        return true;
                    if (n < 0)
                        return false;
                    before += std::size_t(n);
                }
            });
        if (bytesBefore)
            *bytesBefore = before;
        return closed;
    }
};

// Sends discovery records to the loopback broadcast address of a test's port.
class Broadcaster
{
public:
    explicit Broadcaster(uint16 port)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, "127.255.255.255", &target.sin_addr);
    }
    ~Broadcaster() { close(fd); }
    void send(const void* record, std::size_t bytes)
    {
        sendto(fd, record, bytes, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    }

private:
    int fd = -1;
    sockaddr_in target{};
};

Zyk::UIDBytes madeUpInstance(uint32 n)
{
    return Zyk::UIDBytes(0xF100D000 + n, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
}

class Flood : public ::testing::Test
{
protected:
    Recorder recorder;
    PacketLog server;
    int32 serverId = 0;
    uint16 port = 0;
    uint16 tcpPort = 0;

    void startWith(INetworkManager::Settings settings)
    {
        port = testPort(6);
        settings.discoveryPort = port;
        manager().setSettings(settings);
        ASSERT_EQ(manager().start(), 0);
        manager().addListener(&recorder);
        ServerDescriptor descriptor;
        descriptor.title = "Target";
        descriptor.type = "AUD";
        descriptor.identifier = "target";
        ASSERT_EQ(manager().addServer(&serverId, &server, &descriptor, kServerAnnounced), 0);
        tcpPort = networkSessionPort();
        ASSERT_NE(tcpPort, 0);
        resetNetworkLoadStats();
    }
    void TearDown() override
    {
        manager().removeServer(&server);
        manager().removeListener(&recorder);
        manager().processPeriodic();
        manager().stop();
    }
    static INetworkManager::Settings quiet()
    {
        INetworkManager::Settings settings = loopbackSettings(0);
        settings.announceIntervalMs = 60000;
        settings.serverSilenceMs = 60000;
        settings.sessionSilenceMs = 60000;
        settings.pingIntervalMs = 60000;
        return settings;
    }
    static ParamValuePacket value(int32 from, int32 to, float v)
    {
        ParamValuePacket p;
        p.init();
        p.setPath("line/ch1/volume");
        p.value = v;
        p.sourceId = from;
        p.destinationId = to;
        return p;
    }
    // Pumps until every discovery record read so far has been handled.
    static void drainDatagrams(std::size_t listings, std::size_t queries)
    {
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                SocketIo::LoadStats stats = networkLoadStats();
                return stats.listingsHeard >= listings && stats.queriesHeard >= queries &&
                       stats.datagramsHandled >= stats.datagramsQueued;
            },
            10000));
        manager().processPeriodic();
    }
};

TEST_F(Flood, ListingsFromMadeUpInstancesStopAtTheCapsOfTheTable)
{
    INetworkManager::Settings settings = quiet();
    settings.maxRemoteInstances = 3;
    settings.maxServersPerInstance = 2;
    settings.datagramsPerCall = 4;
    startWith(settings);
    Broadcaster peer(port);
    std::size_t sent = 0;
    for (int round = 0; round < 2; round++)
    {
        for (uint32 instance = 0; instance < 6; instance++)
        {
            for (int32 server = 1; server <= 4; server++)
            {
                ListingPacket listing;
                listing.init();
                listing.serverId = server;
                listing.instance = madeUpInstance(instance);
                listing.tcpPort = 1;
                writeTextField(listing.title, sizeof(listing.title), "Flood");
                peer.send(&listing, sizeof(listing));
                sent++;
            }
            drainDatagrams(sent, 0); // paced so that the socket's buffer loses none
        }
    }
    // A gone instance makes room for another; its listing comes after every listing above, so
    // once it is heard, all of them have been handled.
    InstancePacket gone;
    gone.init(kDiscoveryGone);
    gone.instance = madeUpInstance(0);
    peer.send(&gone, sizeof(gone));
    ListingPacket late;
    late.init();
    late.serverId = 9;
    late.instance = madeUpInstance(5);
    writeTextField(late.title, sizeof(late.title), "Late");
    peer.send(&late, sizeof(late));
    ASSERT_TRUE(pumpUntil([&] { return recorder.find("Late") != nullptr; }));

    std::size_t heard = 0;
    for (const Recorder::Server& s : recorder.available)
        heard += s.title == "Flood";
    EXPECT_EQ(heard, 3u * 2u) << "three instances of two servers each";
    EXPECT_EQ(recorder.unavailable.size(), 2u) << "the gone instance's two servers";
    EXPECT_LE(networkLoadStats().datagramsTaken, 4u) << "no call handles more than its budget";
}

TEST_F(Flood, AThousandQueriesWithinTheIntervalGetAtMostOneAnswer)
{
    INetworkManager::Settings settings = quiet();
    settings.queryAnswerIntervalMs = 60000;
    startWith(settings);
    Broadcaster peer(port);
    InstancePacket query;
    query.init(kDiscoveryQuery);
    query.instance = madeUpInstance(1);
    for (std::size_t sent = 1; sent <= 1000; sent++)
    {
        peer.send(&query, sizeof(query));
        if (sent % 50 == 0)
            drainDatagrams(0, sent);
    }
    SocketIo::LoadStats stats = networkLoadStats();
    EXPECT_GE(stats.queriesHeard, 1000u);
    EXPECT_LE(stats.queriesAnswered, 1u);
}

TEST_F(Flood, SessionsWithoutAHelloAreClosedAndCappedWhileAWelcomedClientIsServed)
{
    INetworkManager::Settings settings = quiet();
    settings.maxPendingSessions = 3;
    settings.helloTimeoutMs = 60000; // only the caps and the frame rule may close them here
    startWith(settings);

    Peer good(tcpPort);
    ASSERT_TRUE(good.hello(77, serverId));
    ASSERT_TRUE(good.welcomed());
    ParamValuePacket first = value(77, serverId, 1.f);
    ASSERT_TRUE(good.sendRecord(&first));

    // A ping instead of a hello: closed, and never welcomed.
    Peer pinger(tcpPort);
    Packet ping{kSessionPing, sizeof(Packet), 0, 0};
    ASSERT_TRUE(pinger.sendRecord(&ping));
    std::size_t answered = 1;
    EXPECT_TRUE(pinger.closedByLibrary(&answered));
    EXPECT_EQ(answered, 0u);

    // Silent sessions up to the cap stay; the next is closed at once.
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 3; i++)
        silent.push_back(std::make_unique<Peer>(tcpPort));
    Peer extra(tcpPort);
    EXPECT_TRUE(extra.closedByLibrary());
    EXPECT_EQ(networkLoadStats().sessionsTurnedAway, 1u);

    ParamValuePacket second = value(77, serverId, 2.f);
    ASSERT_TRUE(good.sendRecord(&second));
    ASSERT_TRUE(pumpUntil([&] { return server.count(kParamValue) == 2; }));
}

TEST_F(Flood, ASessionThatMissesItsHelloDeadlineIsClosed)
{
    INetworkManager::Settings settings = quiet();
    settings.helloTimeoutMs = 50;
    startWith(settings);
    Peer silent(tcpPort);
    EXPECT_TRUE(silent.closedByLibrary());
}

TEST_F(Flood, APartialHugeFrameBeforeTheHelloClosesTheSessionAndBufferedBytesStayCapped)
{
    INetworkManager::Settings settings = quiet();
    settings.maxBufferedBytes = 4096;
    startWith(settings);

    Peer early(tcpPort);
    Bytes partial(4 + 1000, 0xAB);
    uint32 length = kMaxFrameBytes;
    std::memcpy(partial.data(), &length, sizeof(length));
    ASSERT_TRUE(early.sendBytes(partial));
    EXPECT_TRUE(early.closedByLibrary());

    // A welcomed session's large frame is read only up to the cap of all buffered bytes.
    Peer good(tcpPort);
    ASSERT_TRUE(good.hello(78, serverId));
    ASSERT_TRUE(good.welcomed());
    Bytes start(4 + 100000, 0);
    length = 1u << 20;
    std::memcpy(start.data(), &length, sizeof(length));
    ASSERT_TRUE(good.sendBytes(start));
    EXPECT_TRUE(pumpUntil([&] { return networkLoadStats().bufferedBytes >= 4096; }));
    manager().processPeriodic();
    EXPECT_EQ(networkLoadStats().bufferedBytes, 4096u);
}

TEST_F(Flood, ASenderThatNeverReadsKeepsToItsShareAndTheBudgetServesEveryone)
{
    constexpr std::size_t kValueFrameBytes = kFrameLengthBytes + sizeof(ParamValuePacket);
    constexpr int kFlood = 2000;
    constexpr int kGood = 50;
    INetworkManager::Settings settings = quiet();
    settings.sessionShareRecords = 8;
    settings.sessionShareBytes = int32(6 * kValueFrameBytes);
    settings.recordsPerCall = 5;
    settings.sessionSilenceMs = 600;
    settings.pingIntervalMs = 100;
    startWith(settings);

    Peer flooder(tcpPort);
    ASSERT_TRUE(flooder.hello(90, serverId));
    ASSERT_TRUE(flooder.welcomed());
    Peer good(tcpPort);
    ASSERT_TRUE(good.hello(91, serverId));
    ASSERT_TRUE(good.welcomed());

    // The flood blocks in the kernel once the library stops reading: write it from a thread.
    Bytes flood;
    for (int i = 0; i < kFlood; i++)
    {
        PacketCopy copy;
        ParamValuePacket record = value(90, serverId, float(i));
        ASSERT_TRUE(copy.fromMemory(&record));
        appendFrameTo(copy, flood);
    }
    std::thread writer([&] { flooder.sendBytes(flood); });
    for (int i = 0; i < kGood; i++)
    {
        ParamValuePacket record = value(91, serverId, float(i));
        ASSERT_TRUE(good.sendRecord(&record));
    }
    bool all = pumpUntil([&] { return server.count(kParamValue) == std::size_t(kFlood + kGood); }, 30000);
    writer.join();
    ASSERT_TRUE(all) << "both peers are live: neither may be timed out while its records wait";

    // Each session's records arrive in order.
    std::map<int32, std::vector<float>> values;
    for (const Bytes& record : server.records)
    {
        ParamValuePacket p;
        std::memcpy(static_cast<void*>(&p), record.data(), sizeof(p));
        values[p.sourceId].push_back(p.value);
    }
    ASSERT_EQ(values.size(), 2u);
    for (const auto& [source, list] : values)
        for (std::size_t i = 0; i < list.size(); i++)
            ASSERT_EQ(list[i], float(i));

    SocketIo::LoadStats stats = networkLoadStats();
    EXPECT_LE(stats.sessionRecords, 8u);
    EXPECT_LE(stats.sessionBytes, 6 * kValueFrameBytes);
    EXPECT_LE(stats.recordsTaken, 5u);
}

// A byte channel whose read, once armed, blocks until the test releases it. Each arming is a
// round of its own: a release ends the read of its round even when the test arms the next one
// before the blocked thread has run again.
class BlockingChannel : public IDataChannel
{
public:
    void arm()
    {
        std::lock_guard guard(mutex);
        armedRound++;
    }
    void waitUntilEntered()
    {
        std::unique_lock guard(mutex);
        signal.wait(guard, [this] { return enteredRound == armedRound; });
    }
    void release()
    {
        std::lock_guard guard(mutex);
        releasedRound = armedRound;
        signal.notify_all();
    }

    bool hasInput(int32) override
    {
        std::lock_guard guard(mutex);
        return servedRound < armedRound;
    }
    int32 peek(void*, int32) override { return 0; }
    int32 read(void*, int32) override
    {
        std::unique_lock guard(mutex);
        int round = armedRound;
        enteredRound = round;
        signal.notify_all();
        signal.wait(guard, [&] { return releasedRound >= round; });
        servedRound = round;
        return 0;
    }
    bool isOpen(int32) override { return true; }
    int32 write(const void*, int32 size) override { return size; }
    bool reserved(int32) override { return false; }

private:
    std::mutex mutex;
    std::condition_variable signal;
    int armedRound = 0;
    int enteredRound = 0;
    int releasedRound = 0;
    int servedRound = 0;
};

class Channels : public Flood
{
protected:
    // The peer greeted by the server and heard once: proxyId is the server's id for the peer.
    bool greet(Peer& peer, int32& proxyId)
    {
        if (!peer.hello(70, serverId) || !peer.welcomed())
            return false;
        ParamValuePacket first = value(70, serverId, 1.f);
        if (!peer.sendRecord(&first) || !pumpUntil([&] { return server.count(kParamValue) == 1; }))
            return false;
        proxyId = server.sources[0];
        return true;
    }
    // The I/O thread held in a blocked read of a channel of the server's: it writes nothing until
    // the channel is released. Null when the channel could not be attached.
    std::unique_ptr<BlockingChannel> holdIoThread()
    {
        auto channel = std::make_unique<BlockingChannel>();
        IChannelSink* sink = nullptr;
        if (manager().attachChannel(&sink, channel.get(), serverId, 0) != 0)
            return nullptr;
        channel->arm();
        channel->waitUntilEntered();
        return channel;
    }
};

TEST_F(Channels, ABlockedChannelReadHoldsUpNeitherSendsNorClosesOfOtherSessions)
{
    startWith(quiet());
    PacketLog other;
    ServerDescriptor descriptor;
    descriptor.title = "Other";
    descriptor.type = "AUD";
    descriptor.identifier = "other";
    int32 otherId = 0;
    ASSERT_EQ(manager().addServer(&otherId, &other, &descriptor, kServerAnnounced), 0);

    Peer peer(tcpPort);
    int32 proxyId = 0;
    ASSERT_TRUE(greet(peer, proxyId));
    Peer closing(tcpPort);
    ASSERT_TRUE(closing.hello(71, otherId));
    ASSERT_TRUE(closing.welcomed());

    std::unique_ptr<BlockingChannel> channel = holdIoThread();
    ASSERT_TRUE(channel);

    ParamValuePacket reply = value(serverId, proxyId, 2.f);
    EXPECT_EQ(manager().send(&reply, kSendReliable), 0);
    EXPECT_EQ(manager().removeServer(otherId), 0); // closes the other session
    channel->release();
    EXPECT_TRUE(closing.closedByLibrary());
    std::size_t received = 0;
    pumpUntil(
        [&]
        {
            uint8 buffer[512];
            ssize_t n = recv(peer.socketFd(), buffer, sizeof(buffer), MSG_DONTWAIT);
            received += n > 0 ? std::size_t(n) : 0;
            return received >= kFrameLengthBytes + sizeof(ParamValuePacket);
        });
    EXPECT_EQ(received, kFrameLengthBytes + sizeof(ParamValuePacket)) << "the queued frame reaches the peer";

    // Detached while its read blocks: detachChannel waits for the read, and the channel is
    // never called after it returned (freed here, the sanitizer would see a late call).
    channel->arm();
    channel->waitUntilEntered();
    std::thread detacher([&] { manager().detachChannel(channel.get()); });
    channel->release();
    detacher.join();
    channel.reset();
    ParamValuePacket after = value(70, serverId, 3.f);
    ASSERT_TRUE(peer.sendRecord(&after));
    ASSERT_TRUE(pumpUntil([&] { return server.count(kParamValue) == 2; })) << "the I/O thread goes on";
}

// While the I/O thread is held up in a blocked channel read it writes nothing, so what reaches
// the peer meanwhile was written by the senders themselves. A long frame that the socket takes
// only part of leaves its rest waiting; once the peer has made room, a short frame sent next
// must still wait behind that rest instead of filling the room, and both arrive whole, in order.
TEST_F(Channels, AFrameSentBehindAPartlyWrittenOneWaitsForItsRest)
{
    startWith(quiet());
    Peer peer(tcpPort);
    int small = 16 * 1024;
    setsockopt(peer.socketFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    int32 proxyId = 0;
    ASSERT_TRUE(greet(peer, proxyId));

    std::unique_ptr<BlockingChannel> channel = holdIoThread();
    ASSERT_TRUE(channel);

    // More than the socket buffers of both ends hold.
    constexpr uint32 kBodyBytes = 6u << 20;
    std::string body(kBodyBytes, 'm');
    BodyPacket message;
    message.init(false, body.data(), kBodyBytes);
    message.sourceId = serverId;
    message.destinationId = proxyId;
    resetNetworkLoadStats();
    ASSERT_EQ(manager().send(&message, kSendReliable), 0);
    EXPECT_EQ(networkLoadStats().partialDirectWrites, 1u);

    // The peer makes room, then the value follows.
    Bytes stream(256 * 1024);
    std::size_t got = 0;
    while (got < stream.size())
    {
        ssize_t n = recv(peer.socketFd(), stream.data() + got, stream.size() - got, 0);
        ASSERT_GT(n, 0);
        got += std::size_t(n);
    }
    ParamValuePacket after = value(serverId, proxyId, 2.f);
    ASSERT_EQ(manager().send(&after, kSendReliable), 0);
    EXPECT_EQ(networkLoadStats().directWrites, 0u) << "nothing overtook the waiting rest";
    channel->release();

    std::size_t expected =
        kFrameLengthBytes + kBodyPacketWireSize + kBodyBytes + kFrameLengthBytes + sizeof(ParamValuePacket);
    stream.resize(expected);
    pumpUntil(
        [&]
        {
            for (ssize_t n; got < expected && (n = recv(peer.socketFd(), stream.data() + got, expected - got,
                                                        MSG_DONTWAIT)) > 0;)
                got += std::size_t(n);
            return got == expected;
        },
        20000);
    ASSERT_EQ(got, expected);
    uint32 code = 0;
    std::memcpy(&code, stream.data() + kFrameLengthBytes, sizeof(code));
    EXPECT_EQ(code, kJsonMessage);
    const uint8* bodyStart = stream.data() + kFrameLengthBytes + kBodyPacketWireSize;
    EXPECT_EQ(std::count(bodyStart, bodyStart + kBodyBytes, uint8('m')), std::ptrdiff_t(kBodyBytes));
    ParamValuePacket last;
    std::memcpy(static_cast<void*>(&last), bodyStart + kBodyBytes + kFrameLengthBytes, sizeof(last));
    EXPECT_EQ(last.code, kParamValue);
    EXPECT_EQ(last.value, 2.f);
    manager().detachChannel(channel.get());
}

// Bulk frames (a file's blocks) are never written by their sender: they wait for the I/O
// thread, which writes them with whatever waits beside them. A reliable frame sent after them
// waits behind them too, and all arrive in send order.
TEST_F(Channels, BulkFramesWaitForTheIoThreadAndKeepTheirPlaceBeforeLaterFrames)
{
    startWith(quiet());
    Peer peer(tcpPort);
    int32 proxyId = 0;
    ASSERT_TRUE(greet(peer, proxyId));

    // The I/O thread is held up in a blocked channel read: it writes nothing meanwhile.
    std::unique_ptr<BlockingChannel> channel = holdIoThread();
    ASSERT_TRUE(channel);

    resetNetworkLoadStats();
    const int32 flags[] = {kSendBulk, kSendBulk, kSendBulk, kSendReliable};
    for (int i = 0; i < 4; i++)
    {
        ParamValuePacket sent = value(serverId, proxyId, float(10 + i));
        ASSERT_EQ(manager().send(&sent, flags[i]), 0);
    }
    EXPECT_EQ(networkLoadStats().directWrites, 0u);
    uint8 early[64];
    EXPECT_LT(recv(peer.socketFd(), early, sizeof(early), MSG_DONTWAIT), 0) << "nothing was written yet";
    channel->release();

    constexpr std::size_t kFrameBytes = kFrameLengthBytes + sizeof(ParamValuePacket);
    Bytes stream(4 * kFrameBytes);
    std::size_t got = 0;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (ssize_t n; got < stream.size() && (n = recv(peer.socketFd(), stream.data() + got,
                                                             stream.size() - got, MSG_DONTWAIT)) > 0;)
                got += std::size_t(n);
            return got == stream.size();
        }));
    for (int i = 0; i < 4; i++)
    {
        ParamValuePacket arrived;
        std::memcpy(static_cast<void*>(&arrived),
                    stream.data() + std::size_t(i) * kFrameBytes + kFrameLengthBytes, sizeof(arrived));
        EXPECT_EQ(arrived.code, kParamValue);
        EXPECT_EQ(arrived.value, float(10 + i)) << "in send order";
    }
    manager().detachChannel(channel.get());
}

} // namespace
