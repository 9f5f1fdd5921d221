// Downloads of a 16 MiB file between two processes on loopback. "<work>/ours" asks the file
// service of the helper program remotefile_peer for the file through the remote file client
// (discovery, a TCP session, FD blocks of 4 KiB delivered on the main thread, and for "ZRtr"
// deflate in the service and inflate here); "<work>/peer" is a plain blocking TCP copy of the same
// bytes from a forked child, for "ZRtr" deflated there (zlib level 6) and inflated here.
// The time is the wall-clock time of one whole file. Each side receives into one buffer of its
// own that it empties before each download and keeps from one download to the next (ours a memory
// stream, the peer a vector), so neither counts the page faults of 16 MiB of fresh memory: on
// this virtual machine those cost 60 to 110 ms, more than either side's transfer.
#include "bench/qxnet/peerconnection.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remoteurl.h"
#include "framework/core/containers/memorystream.h"
#include "platform/qxnet/qxnet.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vantorin::QX;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr std::size_t kFileBytes = std::size_t(16) << 20;
const uint16 kPort = uint16(42000 + getpid() % 1000);

// Bytes that compress somewhat but not to nothing.
const std::string& fileContent()
{
    static const std::string bytes = []
    {
        std::string content(kFileBytes, '\0');
        unsigned state = 12345;
        for (std::size_t i = 0; i < content.size(); i++)
        {
            state = state * 1103515245u + 12345u;
            content[i] = char((i % 7 == 0) ? (state >> 16) & 0xFF : 'a' + (i % 13));
        }
        return content;
    }();
    return bytes;
}

std::filesystem::path servedFolder()
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("remotefiles_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "bench.bin", std::ios::binary)
        .write(fileContent().data(), std::streamsize(kFileBytes));
    return folder;
}

struct TransferClient : IEventHandler
{
    tresult handleEvent(void* context, const Packet* packet) override
    {
        if (packet->code == kFileData || packet->code == kFileAbort)
            return QXGetFileTransferManager()->handlePacket(context, packet);
        return 0;
    }
};

// This process as a client of the file service in the peer process.
struct ServicePair : BenchSockets::PeerConnection
{
    std::filesystem::path folder = servedFolder();
    TransferClient client;
    Zyk::SharedPtr<Zyk::MemoryStream> stream = Zyk::makeShared<Zyk::MemoryStream>();

    ~ServicePair()
    {
        close();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bool open() { return PeerConnection::open(REMOTEFILE_PEER_PATH, kPort, folder.c_str(), client); }
    // One download into memory; false when it did not complete with every byte.
    bool download(bool compressed)
    {
        stream->getStream().setSize(0);
        RemoteFileClient files(clientId);
        auto operation = files.download(*stream, RemoteUrl(serverId, "bench.bin"), compressed);
        while (operation->getState() == Zyk::IAsyncInfo::kStarted)
        {
            manager->processPeriodic();
            if (operation->getState() == Zyk::IAsyncInfo::kStarted)
                manager->waitForEvents(1);
        }
        return operation->getState() == Zyk::IAsyncInfo::kCompleted &&
               stream->getDataSize() == Zyk::int64(kFileBytes);
    }
};

using BenchSockets::readAll;
using BenchSockets::writeAll;

// A plain TCP copy: for each request byte the child sends a length and the file's bytes (for a
// compressed request deflated first), which this side reads (and inflates).
struct RawPair
{
    pid_t child = -1;
    int fd = -1;

    [[noreturn]] static void serve(int listener)
    {
        int peer = accept(listener, nullptr, nullptr);
        const std::string& content = fileContent();
        std::vector<char> packed(compressBound(uLong(content.size())));
        char request = 0;
        while (readAll(peer, &request, 1))
        {
            const char* data = content.data();
            uLongf length = uLongf(content.size());
            if (request == 'z')
            {
                length = uLongf(packed.size());
                compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                          reinterpret_cast<const Bytef*>(content.data()), uLong(content.size()), 6);
                data = packed.data();
            }
            uint32 size = uint32(length);
            if (!writeAll(peer, reinterpret_cast<const char*>(&size), sizeof(size)) ||
                !writeAll(peer, data, length))
                break;
        }
        _exit(0);
    }
    bool open()
    {
        fd = BenchSockets::forkServerAndConnect(child, [](int listener) { serve(listener); });
        return fd >= 0;
    }
    bool copy(bool compressed, std::vector<char>& received, std::vector<char>& plain)
    {
        char request = compressed ? 'z' : 'r';
        uint32 size = 0;
        if (!writeAll(fd, &request, 1) || !readAll(fd, reinterpret_cast<char*>(&size), sizeof(size)))
            return false;
        received.resize(size);
        if (!readAll(fd, received.data(), size))
            return false;
        if (!compressed)
            return size == kFileBytes;
        uLongf length = uLongf(plain.size());
        return uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                          reinterpret_cast<const Bytef*>(received.data()), uLong(size)) == Z_OK &&
               length == kFileBytes;
    }
    ~RawPair()
    {
        if (fd >= 0)
            close(fd);
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
};

void downloadOurs(benchmark::State& state, bool compressed)
{
    ServicePair pair;
    if (!pair.open() || !pair.download(compressed)) // the session opens on the first request
    {
        state.SkipWithError("no file service");
        return;
    }
    for (auto _ : state)
    {
        if (!pair.download(compressed))
        {
            state.SkipWithError("download failed");
            return;
        }
    }
}

void downloadPeer(benchmark::State& state, bool compressed)
{
    RawPair pair;
    std::vector<char> received;
    std::vector<char> plain(kFileBytes);
    if (!pair.open())
    {
        state.SkipWithError("no peer");
        return;
    }
    for (auto _ : state)
    {
        if (!pair.copy(compressed, received, plain))
        {
            state.SkipWithError("copy failed");
            return;
        }
    }
}

void Retr16MiBOurs(benchmark::State& state)
{
    downloadOurs(state, false);
}
void Retr16MiBPeer(benchmark::State& state)
{
    downloadPeer(state, false);
}
void ZRtr16MiBOurs(benchmark::State& state)
{
    downloadOurs(state, true);
}
void ZRtr16MiBPeer(benchmark::State& state)
{
    downloadPeer(state, true);
}
BENCHMARK(Retr16MiBOurs)->Name("Retr16MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Retr16MiBPeer)->Name("Retr16MiB/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ZRtr16MiBOurs)->Name("ZRtr16MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ZRtr16MiBPeer)->Name("ZRtr16MiB/peer")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
