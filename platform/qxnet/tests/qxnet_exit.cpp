// A program that ends while the network library's I/O thread is busy. A peer thread on
// loopback finds this process's server through discovery, opens a session to it and keeps
// sending; this process keeps sending back and announces itself every millisecond, so the I/O
// thread is reading, writing and recording activity when main returns.
// Usage: qxnet_exit stop|forget <discovery port>. With "stop", main stops the network manager
// before it returns, as a program's shut-down does; with "forget" it returns without, as a
// program that forgot it would. Exit status 0 once traffic flowed both ways; the sanitizers
// report anything that goes wrong at exit.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/qxnet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Vantorin::QX;

namespace
{

constexpr const char* kServerTitle = "Exit/1";
constexpr int kSetupTimeoutMs = 5000;
constexpr int kPacketsBeforeExit = 200;
constexpr int kRepliesBeforeExit = 500;
constexpr int kPeerClientId = 7;
constexpr int kRecordsPerWrite = 32;

enum ExitCode
{
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoStart = 3,
    kExitNoServer = 4,
    kExitNoTraffic = 5,
};

ParamValuePacket valueRecord(int32 from, int32 to, float value)
{
    ParamValuePacket record;
    record.init();
    record.setPath("line/ch1/volume");
    record.value = value;
    record.sourceId = from;
    record.destinationId = to;
    return record;
}

// Counts what the peer sends to the server and remembers the id this process gave the peer.
struct Server final : IEventHandler
{
    int received = 0;
    int32 peerId = 0;
    tresult handleEvent(void*, const Packet* packet) override
    {
        ++received;
        peerId = packet->sourceId;
        return 0;
    }
};

// Waits for the listing of this process's server on the discovery port.
bool findServer(uint16 discoveryPort, uint16& tcpPort, int32& serverId)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(discoveryPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return false;
    }
    bool found = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
    while (!found && std::chrono::steady_clock::now() < deadline)
    {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 10) <= 0)
            continue;
        ListingPacket listing;
        if (recv(fd, &listing, sizeof(listing), 0) != ssize_t(sizeof(listing)) ||
            listing.code != kDiscoveryListing ||
            std::strncmp(listing.title, kServerTitle, sizeof(listing.title)) != 0)
            continue;
        tcpPort = listing.tcpPort;
        serverId = listing.serverId;
        found = true;
    }
    close(fd);
    return found;
}

// The peer: says hello to the server and sends value records until the session breaks (when
// the network manager stops or the process ends). It reads and drops what comes back.
void runPeer(uint16 discoveryPort)
{
    uint16 tcpPort = 0;
    int32 serverId = 0;
    if (!findServer(discoveryPort, tcpPort, serverId))
        return;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(tcpPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return;
    }
    ByteBuffer frames;
    PacketCopy copy;
    HelloPacket hello;
    hello.init();
    hello.sourceId = kPeerClientId;
    hello.destinationId = serverId;
    copy.fromMemory(&hello);
    copy.appendFrame(frames);
    send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
    frames.clear();
    ParamValuePacket value = valueRecord(kPeerClientId, serverId, 0.5f);
    copy.fromMemory(&value);
    for (int i = 0; i < kRecordsPerWrite; i++)
        copy.appendFrame(frames);
    // A batch per millisecond or per reply, whichever comes first: steady traffic that keeps
    // the I/O thread reading without burying the main thread.
    uint8 drain[65536];
    for (;;)
    {
        if (send(fd, frames.data(), frames.size(), MSG_NOSIGNAL) < 0)
            break;
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 1) > 0 && recv(fd, drain, sizeof(drain), MSG_DONTWAIT) == 0)
            break;
    }
    close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "stop") != 0 && std::strcmp(argv[1], "forget") != 0))
        return kExitUsage;
    bool stop = std::strcmp(argv[1], "stop") == 0;
    uint16 discoveryPort = uint16(std::atoi(argv[2]));

    INetworkManager* manager = QXGetNetworkManager();
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = discoveryPort;
    settings.bindAddress = "127.0.0.1";
    settings.announceIntervalMs = 1;
    manager->setSettings(settings);
    if (manager->start() != 0)
        return kExitNoStart;
    Server server;
    ServerDescriptor descriptor;
    descriptor.title = kServerTitle;
    descriptor.type = "AUD";
    descriptor.identifier = "exit";
    int32 serverId = 0;
    if (manager->addServer(&serverId, &server, &descriptor, kServerAnnounced) != 0)
        return kExitNoServer;

    // Detached: it runs on while the process ends, like a peer on another host would.
    std::thread(runPeer, discoveryPort).detach();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
    while (server.received < kPacketsBeforeExit)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return kExitNoTraffic;
        manager->processPeriodic();
        manager->waitForEvents(1);
    }
    // Replies that the I/O thread is still writing when main returns.
    for (int i = 0; i < kRepliesBeforeExit; i++)
    {
        ParamValuePacket reply = valueRecord(serverId, server.peerId, 0.25f);
        if (manager->send(&reply, kSendReliable) != 0)
            return kExitNoTraffic;
    }
    if (stop)
        manager->stop();
    return kExitOk;
}
