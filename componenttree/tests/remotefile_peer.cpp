// The second process of the remote file tests and benchmark: one announced server whose file
// requests a RemoteFileService answers from a folder.
// Usage: remotefile_peer <discovery port> <folder>. Prints "ready <server id>" once it runs; a
// line "quit" on standard input removes the server and ends the process.
#include "componenttree/files/remotefileservice.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zyktext/string.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Vantorin::QX;

namespace
{

struct FileServer : IEventHandler
{
    RemoteFileService& service;
    explicit FileServer(RemoteFileService& service) : service(service) {}

    tresult handleEvent(void*, const Packet* packet) override
    {
        if (packet->code == kFileRequest && packet->size == sizeof(FileRequestPacket))
            service.onFileRequest(*static_cast<const FileRequestPacket*>(packet));
        else
            service.handlePacket(*packet);
        return 0;
    }
};

bool quitRequested()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char line[64] = {};
    return !fgets(line, sizeof(line), stdin) || std::strncmp(line, "quit", 4) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    INetworkManager* manager = QXGetNetworkManager();
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = uint16(std::atoi(argv[1]));
    settings.bindAddress = "127.0.0.1";
    settings.announceIntervalMs = 100;
    settings.serverSilenceMs = 2000;
    settings.pingIntervalMs = 100;
    settings.sessionSilenceMs = 2000;
    manager->setSettings(settings);
    manager->setLocalName("file-host");
    if (manager->start() != 0)
        return 3;

    Zyk::Url folder;
    folder.setNativePath(Zyk::String::fromUTF8(argv[2]), Zyk::IUrl::kFolder);
    RemoteFileService service(folder);
    FileServer server(service);
    ServerDescriptor descriptor;
    descriptor.title = "File Mixer/1";
    descriptor.type = "AUD";
    descriptor.identifier = "files-1";
    int32 serverId = 0;
    if (manager->addServer(&serverId, &server, &descriptor, kServerAnnounced) != 0)
        return 4;
    service.setServerId(serverId);
    std::printf("ready %d\n", int(serverId));
    std::fflush(stdout);

    bool busy = false;
    while (!quitRequested())
    {
        manager->processPeriodic();
        busy = service.process();
        manager->waitForEvents(busy ? 0 : 5);
    }
    manager->removeServer(&server);
    manager->processPeriodic();
    manager->stop();
    return 0;
}
