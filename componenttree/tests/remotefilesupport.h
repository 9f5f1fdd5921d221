// Shared pieces of the remote file tests: folders below the test's home, file contents, a
// progress receiver that records and can cancel, and the client side of the two-process tests
// (the file service runs in the helper program remotefile_peer).
#pragma once

#include "componenttree/files/remoteurl.h"
#include "platform/base/refcounted.h"
#include "platform/qxnet/tests/peerprocess.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/iprogressnotify.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace RemoteFileTest
{

namespace fs = std::filesystem;
using namespace QxTest;

inline fs::path testFolder(const std::string& name)
{
    const char* home = std::getenv("HOME");
    fs::path folder = fs::path(home ? home : "/tmp") / "remotefiles" / name;
    fs::create_directories(folder);
    return folder;
}

// Bytes that compress somewhat but not to nothing, the same for the same size and seed.
inline std::string makeContent(std::size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; i++)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = char((i % 7 == 0) ? (state >> 16) & 0xFF : 'a' + (i % 13));
    }
    return bytes;
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, one per entry.
inline std::size_t countEntries(const fs::path& folder)
{
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

inline Zyk::Url localUrl(const fs::path& path, Zyk::int32 type = Zyk::IUrl::kFile)
{
    Zyk::Url url;
    url.setNativePath(Zyk::String::fromUTF8(path.c_str()), type);
    return url;
}

class TestProgress : public Zyk::RefCounted<Zyk::IProgressNotify>
{
public:
    bool canceled = false;
    int determinateUpdates = 0;
    int indeterminateUpdates = 0;
    // Called at the first report.
    std::function<void()> onFirstBlock;

    void setTitle(const Zyk::String&) override {}
    void setProgressText(const Zyk::String&) override {}
    void updateProgress(double value, Zyk::int32 flags) override
    {
        if (flags & kIndeterminate || value < 0)
            indeterminateUpdates++;
        else
            determinateUpdates++;
        std::function<void()> first;
        first.swap(onFirstBlock);
        if (first)
            first();
    }
    bool isCanceled() override { return canceled; }
    void beginProgress() override {}
    void endProgress() override {}
    Zyk::IProgressNotify* createSubProgress() override { return nullptr; }
};

// The client of the tests: hands the blocks and aborts addressed to it to the file-transfer
// manager, as a client root does.
struct TransferClient : IEventHandler
{
    tresult handleEvent(void* context, const Packet* packet) override
    {
        if (packet->code == kFileData || packet->code == kFileAbort)
            return QXGetFileTransferManager()->handlePacket(context, packet);
        return 0;
    }
};

// This process as the client of a file service in a second process, serving the folder
// "device"; "local" is this side's folder.
class LoopbackSession
{
public:
    fs::path deviceFolder = testFolder("device");
    fs::path localFolder = testFolder("local");
    int32 clientId = 0;
    int32 serverId = 0;

    explicit LoopbackSession(int portIndex)
    {
        INetworkManager* manager = QXGetNetworkManager();
        INetworkManager::Settings settings = loopbackSettings(testPort(portIndex));
        settings.serverSilenceMs = 2000;
        settings.sessionSilenceMs = 2000;
        settings.transferSilenceMs = 3000;
        manager->setSettings(settings);
        manager->setLocalName("test-host");
        if (manager->start() != 0)
            return;
        manager->addListener(&recorder);
        manager->addClient(&clientId, &client);
        peer = std::make_unique<PeerProcess>(testPort(portIndex), deviceFolder.c_str());
        if (peer->readyServerId() <= 0)
            return;
        if (!pumpUntil([&] { return recorder.find("File Mixer/1") != nullptr; }, 5000))
            return;
        serverId = recorder.find("File Mixer/1")->id;
        manager->setClientConnection(clientId, serverId, true, false);
    }
    ~LoopbackSession()
    {
        INetworkManager* manager = QXGetNetworkManager();
        if (peer)
        {
            peer->quit();
            peer->waitForExit();
        }
        manager->removeClient(&client);
        manager->removeListener(&recorder);
        manager->stop();
    }
    bool isReady() const { return serverId != 0; }
    Vantorin::QX::RemoteUrl remote(const char* path, Zyk::int32 type = Zyk::IUrl::kFile) const
    {
        return Vantorin::QX::RemoteUrl(serverId, Zyk::String::fromUTF8(path), type);
    }

private:
    Recorder recorder;
    TransferClient client;
    std::unique_ptr<PeerProcess> peer;
};

} // namespace RemoteFileTest
