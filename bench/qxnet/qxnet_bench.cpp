// Parameter values between two processes on loopback through qxnet (discovery, a TCP session,
// the receiver's id checks and main-thread delivery), beside a plain TCP echo of the same
// number of bytes per packet. Counters: median_us is the median round trip of one packet;
// items_per_second the packet rate with 64 packets in flight.
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/wireformat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vantorin::QX;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr int kInFlight = 64;
constexpr std::size_t kPacketBytes = kFrameLengthBytes + sizeof(ParamValuePacket);
const uint16 kPort = uint16(41000 + getpid() % 1000);

double medianMicroseconds(std::vector<double>& samples)
{
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

struct Echoes : IEventHandler
{
    int received = 0;
    tresult handleEvent(void*, const Packet* packet) override
    {
        received += packet->code == kParamValue;
        return 0;
    }
};

// This process as a client of the peer process's server.
struct QxnetPair
{
    pid_t peer = -1;
    int peerInput = -1;
    Echoes echoes;
    int32 clientId = 0;
    int32 serverId = 0;
    INetworkManager* manager = QXGetNetworkManager();

    struct Finder : INetworkListener
    {
        int32 id = 0;
        void serverAvailable(int32 server, const ServerDescriptor*) override { id = server; }
        void serverUnavailable(int32) override {}
    } finder;

    bool open()
    {
        int in[2];
        if (pipe(in) != 0)
            return false;
        peer = fork();
        if (peer == 0)
        {
            dup2(in[0], STDIN_FILENO);
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            std::string port = std::to_string(kPort);
            execl(QXNET_PEER_PATH, QXNET_PEER_PATH, port.c_str(), "3000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        peerInput = in[1];
        INetworkManager::Settings settings;
        settings.discoveryAddress = "127.255.255.255";
        settings.discoveryPort = kPort;
        settings.bindAddress = "127.0.0.1";
        settings.announceIntervalMs = 100;
        manager->setSettings(settings);
        if (manager->start() != 0)
            return false;
        manager->addListener(&finder);
        manager->addClient(&clientId, &echoes);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (finder.id == 0 && Clock::now() < deadline)
        {
            manager->processPeriodic();
            manager->waitForEvents(10);
        }
        serverId = finder.id;
        return serverId != 0 && manager->setClientConnection(clientId, serverId, true, false) == 0;
    }
    void sendValue()
    {
        ParamValuePacket value;
        value.init();
        value.setPath("line/ch1/volume");
        value.value = 0.5f;
        value.sourceId = clientId;
        value.destinationId = serverId;
        manager->send(&value, kSendReliable);
    }
    bool waitFor(int count)
    {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (echoes.received < count)
        {
            manager->processPeriodic();
            if (echoes.received >= count)
                break;
            if (Clock::now() > deadline)
                return false;
            manager->waitForEvents(1);
        }
        return true;
    }
    ~QxnetPair()
    {
        manager->removeClient(&echoes);
        manager->removeListener(&finder);
        manager->stop();
        if (peerInput >= 0)
        {
            [[maybe_unused]] ssize_t w = write(peerInput, "quit\n", 5);
            close(peerInput);
        }
        if (peer > 0)
            waitpid(peer, nullptr, 0);
    }
};

void QxnetRoundTrip(benchmark::State& state)
{
    QxnetPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    pair.sendValue(); // the session opens on the first packet
    pair.waitFor(1);
    std::vector<double> samples;
    for (auto _ : state)
    {
        auto start = Clock::now();
        pair.sendValue();
        if (!pair.waitFor(pair.echoes.received + 1))
        {
            state.SkipWithError("echo lost");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = medianMicroseconds(samples);
}
BENCHMARK(QxnetRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void QxnetPacketRate(benchmark::State& state)
{
    QxnetPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    pair.sendValue();
    pair.waitFor(1);
    int sent = 1;
    for (auto _ : state)
    {
        while (sent - pair.echoes.received < kInFlight)
        {
            pair.sendValue();
            sent++;
        }
        pair.manager->processPeriodic();
        pair.manager->waitForEvents(1);
    }
    pair.waitFor(sent);
    state.SetItemsProcessed(pair.echoes.received - 1);
}
BENCHMARK(QxnetPacketRate)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A plain TCP echo in a child process, with packets of the same size as a framed PV.
struct RawPair
{
    pid_t child = -1;
    int fd = -1;

    bool open()
    {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        child = fork();
        if (child == 0)
        {
            int peer = accept(listener, nullptr, nullptr);
            int on = 1;
            setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            char buffer[65536];
            for (;;)
            {
                ssize_t got = read(peer, buffer, sizeof(buffer));
                if (got <= 0 || write(peer, buffer, std::size_t(got)) != got)
                    _exit(0);
            }
        }
        close(listener);
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    bool exchange(int packets)
    {
        std::vector<char> out(kPacketBytes * std::size_t(packets), 'v');
        if (write(fd, out.data(), out.size()) != ssize_t(out.size()))
            return false;
        std::size_t expected = out.size();
        while (expected > 0)
        {
            ssize_t got = read(fd, out.data(), expected);
            if (got <= 0)
                return false;
            expected -= std::size_t(got);
        }
        return true;
    }
    ~RawPair()
    {
        if (fd >= 0)
            close(fd);
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
};

void RawTcpRoundTrip(benchmark::State& state)
{
    RawPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no echo");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state)
    {
        auto start = Clock::now();
        if (!pair.exchange(1))
        {
            state.SkipWithError("echo lost");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = medianMicroseconds(samples);
}
BENCHMARK(RawTcpRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void RawTcpPacketRate(benchmark::State& state)
{
    RawPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no echo");
        return;
    }
    int64_t packets = 0;
    for (auto _ : state)
    {
        if (!pair.exchange(kInFlight))
        {
            state.SkipWithError("echo lost");
            return;
        }
        packets += kInFlight;
    }
    state.SetItemsProcessed(packets);
}
BENCHMARK(RawTcpPacketRate)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
