// Round trips between two processes on loopback. "<work>/ours" goes through qxnet (discovery, a
// TCP session, the receiver's id checks and main-thread delivery) to the echoing peer program;
// "<work>/peer" is a plain blocking TCP echo (TCP_NODELAY) in a forked child, with frames of the
// same number of bytes. Works: a parameter value, a 1 MiB message, and 64 parameter values
// sent at once and all echoed (items_per_second gives the packet rate). Counter median_us: the
// median round trip of one frame.
#include "bench/qxnet/peerconnection.h"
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
constexpr uint32 kMessageBodyBytes = 1u << 20;
constexpr std::size_t kMessageBytes = kFrameLengthBytes + kBodyPacketWireSize + kMessageBodyBytes;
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
    int messages = 0;
    tresult handleEvent(void*, const Packet* packet) override
    {
        received += packet->code == kParamValue;
        messages += packet->code == kZipMessage;
        return 0;
    }
};

// This process as a client of the peer process's server.
struct QxnetPair : BenchSockets::PeerConnection
{
    Echoes echoes;

    ~QxnetPair() { close(); }
    bool open() { return PeerConnection::open(QXNET_PEER_PATH, kPort, "3000", echoes); }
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
    // The peer sends a ZM body back untouched; its bytes need not be a valid compressed stream.
    void sendMessage(const std::vector<uint8>& body)
    {
        BodyPacket message;
        message.init(true, body.data(), uint32(body.size()));
        message.sourceId = clientId;
        message.destinationId = serverId;
        manager->send(&message, kSendReliable);
    }
    bool waitFor(int count, const int& counter)
    {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (counter < count)
        {
            manager->processPeriodic();
            if (counter >= count)
                break;
            if (Clock::now() > deadline)
                return false;
            manager->waitForEvents(1);
        }
        return true;
    }
};

// Times each round trip of `exchange` (a callable returning false when the echo is lost).
template <typename Exchange>
void timeRoundTrips(benchmark::State& state, Exchange exchange)
{
    std::vector<double> samples;
    for (auto _ : state)
    {
        auto start = Clock::now();
        if (!exchange())
        {
            state.SkipWithError("echo lost");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["median_us"] = medianMicroseconds(samples);
}

void ParamValueRoundTripOurs(benchmark::State& state)
{
    QxnetPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    pair.sendValue(); // the session opens on the first packet
    pair.waitFor(1, pair.echoes.received);
    timeRoundTrips(state,
                   [&]
                   {
                       pair.sendValue();
                       return pair.waitFor(pair.echoes.received + 1, pair.echoes.received);
                   });
}
BENCHMARK(ParamValueRoundTripOurs)->Name("ParamValueRoundTrip/ours")->Unit(benchmark::kMicrosecond);

void MessageRoundTrip1MiBOurs(benchmark::State& state)
{
    QxnetPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    std::vector<uint8> body(kMessageBodyBytes, 'm');
    pair.sendMessage(body); // the session opens on the first packet
    pair.waitFor(1, pair.echoes.messages);
    timeRoundTrips(state,
                   [&]
                   {
                       pair.sendMessage(body);
                       return pair.waitFor(pair.echoes.messages + 1, pair.echoes.messages);
                   });
}
BENCHMARK(MessageRoundTrip1MiBOurs)->Name("MessageRoundTrip1MiB/ours")->Unit(benchmark::kMicrosecond);

void ParamValueRateOurs(benchmark::State& state)
{
    QxnetPair pair;
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    pair.sendValue();
    pair.waitFor(1, pair.echoes.received);
    int64_t packets = 0;
    for (auto _ : state)
    {
        int target = pair.echoes.received + kInFlight;
        for (int i = 0; i < kInFlight; ++i)
            pair.sendValue();
        if (!pair.waitFor(target, pair.echoes.received))
        {
            state.SkipWithError("echo lost");
            return;
        }
        packets += kInFlight;
    }
    state.SetItemsProcessed(packets);
}
BENCHMARK(ParamValueRateOurs)->Name("ParamValueRate/ours")->Unit(benchmark::kMicrosecond);

using BenchSockets::readAll;
using BenchSockets::writeAll;

// A plain TCP echo in a child process. Like the qxnet peer it takes in a whole frame (its
// length comes first) before writing it back, so a large frame cannot fill both directions at
// once and stall.
struct RawPair
{
    pid_t child = -1;
    int fd = -1;
    std::vector<char> buffer;

    explicit RawPair(std::size_t frameBytes) : buffer(frameBytes, 'v')
    {
        uint32 length = uint32(frameBytes - kFrameLengthBytes);
        std::memcpy(buffer.data(), &length, sizeof(length));
    }

    [[noreturn]] void echo(int listener)
    {
        int peer = accept(listener, nullptr, nullptr);
        int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        for (;;)
        {
            uint32 length = 0;
            if (!readAll(peer, buffer.data(), kFrameLengthBytes))
                _exit(0);
            std::memcpy(&length, buffer.data(), sizeof(length));
            if (length > buffer.size() - kFrameLengthBytes ||
                !readAll(peer, buffer.data() + kFrameLengthBytes, length) ||
                !writeAll(peer, buffer.data(), kFrameLengthBytes + length))
                _exit(0);
        }
    }

    bool open()
    {
        fd = BenchSockets::forkServerAndConnect(child, [this](int listener) { echo(listener); });
        return fd >= 0;
    }
    // Writes `frames` frames, then reads them all back.
    bool exchange(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            if (!writeAll(fd, buffer.data(), buffer.size()))
                return false;
        for (int i = 0; i < frames; ++i)
            if (!readAll(fd, buffer.data(), buffer.size()))
                return false;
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

void rawRoundTrip(benchmark::State& state, std::size_t frameBytes)
{
    RawPair pair(frameBytes);
    if (!pair.open())
    {
        state.SkipWithError("no echo");
        return;
    }
    timeRoundTrips(state, [&] { return pair.exchange(); });
}

void ParamValueRoundTripPeer(benchmark::State& state)
{
    rawRoundTrip(state, kPacketBytes);
}
BENCHMARK(ParamValueRoundTripPeer)->Name("ParamValueRoundTrip/peer")->Unit(benchmark::kMicrosecond);

void MessageRoundTrip1MiBPeer(benchmark::State& state)
{
    rawRoundTrip(state, kMessageBytes);
}
BENCHMARK(MessageRoundTrip1MiBPeer)->Name("MessageRoundTrip1MiB/peer")->Unit(benchmark::kMicrosecond);

// The echo takes whole frames one after the other, so 64 small frames fit the socket buffers
// while the echo still answers in order.
void ParamValueRatePeer(benchmark::State& state)
{
    RawPair pair(kPacketBytes);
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
BENCHMARK(ParamValueRatePeer)->Name("ParamValueRate/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
