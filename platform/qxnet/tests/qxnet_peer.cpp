// A second process for the loopback tests and the benchmark: serves one announced server.
// Usage: qxnet_peer <discovery port> [silence ms]. It answers each packet from a client:
//   PV  -> the same PV back (the round trip of a parameter value)
//   JM  -> a JM {"id":"Seen","source":<the client id the server saw>} and a ZM carrying
//          {"id":"Big","text":<long text>} compressed
//   ZM  -> the same ZM body back, untouched
// and prints "ready <server id>" once it runs. A line "quit" on standard input removes the
// server and ends the process.
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/qxnet.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Vantorin::QX;

namespace
{
INetworkManager* manager = nullptr;
int32 serverId = 0;

void sendBody(bool compressed, const std::string& json, int32 to)
{
    ByteBuffer body(json.data(), json.size());
    if (compressed)
    {
        body.clear();
        MessageCodec::forCurrentThread().compress(json.data(), json.size(), body);
    }
    BodyPacket reply;
    reply.init(compressed, body.data(), uint32(body.size()));
    reply.sourceId = serverId;
    reply.destinationId = to;
    manager->send(&reply, kSendReliable);
}

struct Server : IEventHandler
{
    tresult handleEvent(void*, const Packet* packet) override
    {
        if (packet->code == kParamValue)
        {
            ParamValuePacket echo;
            std::memcpy(static_cast<void*>(&echo), packet, sizeof(echo));
            echo.sourceId = serverId;
            echo.destinationId = packet->sourceId;
            manager->send(&echo, kSendReliable);
        }
        else if (packet->code == kJsonMessage)
        {
            sendBody(false, "{\"id\":\"Seen\",\"source\":" + std::to_string(packet->sourceId) + "}",
                     packet->sourceId);
            sendBody(true, "{\"id\":\"Big\",\"text\":\"" + std::string(20000, 'z') + "\"}", packet->sourceId);
        }
        else if (packet->code == kZipMessage)
        {
            const auto* message = static_cast<const BodyPacket*>(packet);
            BodyPacket echo;
            echo.init(true, message->body, message->bodyLength);
            echo.sourceId = serverId;
            echo.destinationId = packet->sourceId;
            manager->send(&echo, kSendReliable);
        }
        return 0;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    int silence = argc > 2 ? std::atoi(argv[2]) : 600;
    manager = QXGetNetworkManager();
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = uint16(std::atoi(argv[1]));
    settings.bindAddress = "127.0.0.1";
    settings.announceIntervalMs = 100;
    settings.serverSilenceMs = silence;
    settings.pingIntervalMs = 100;
    settings.sessionSilenceMs = silence;
    manager->setSettings(settings);
    manager->setLocalName("peer-host");
    if (manager->start() != 0)
        return 3;
    Server server;
    ServerDescriptor descriptor;
    descriptor.title = "Peer Mixer/2";
    descriptor.type = "AUD";
    descriptor.modelClassId = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    descriptor.identifier = "peer-1";
    if (manager->addServer(&serverId, &server, &descriptor, kServerAnnounced) != 0)
        return 4;
    std::printf("ready %d\n", int(serverId));
    std::fflush(stdout);

    for (;;)
    {
        manager->processPeriodic();
        manager->waitForEvents(5);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0)
        {
            char line[64] = {};
            if (!fgets(line, sizeof(line), stdin) || std::strncmp(line, "quit", 4) == 0)
                break;
        }
    }
    manager->removeServer(&server);
    manager->processPeriodic();
    manager->stop();
    return 0;
}
