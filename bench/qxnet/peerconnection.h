// This process as a client of the one server of a helper program started beside it on loopback:
// the program runs with its discovery port and one more argument, the network manager finds its
// server and connects the client to it. Closing (or destruction) removes the client, stops the
// manager, asks the program to quit and waits for it.
#pragma once

#include "bench/qxnet/loopbacksockets.h"
#include "platform/qxnet/qxnet.h"

#include <chrono>
#include <string>
#include <sys/wait.h>

namespace BenchSockets
{

class PeerConnection
{
public:
    Vantorin::QX::int32 clientId = 0;
    Vantorin::QX::int32 serverId = 0;
    Vantorin::QX::INetworkManager* manager = QXGetNetworkManager();

    PeerConnection() = default;
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection() { close(); }

    // The client's handler must stay until close. False when the server does not show up.
    bool open(const char* program, Zyk::uint16 port, const char* argument,
              Vantorin::QX::IEventHandler& client)
    {
        std::string portText = std::to_string(port);
        peer = startPeerProgram(program, portText.c_str(), argument, peerInput);
        if (peer < 0)
            return false;
        Vantorin::QX::INetworkManager::Settings settings;
        settings.discoveryAddress = "127.255.255.255";
        settings.discoveryPort = port;
        settings.bindAddress = "127.0.0.1";
        settings.announceIntervalMs = 100;
        manager->setSettings(settings);
        if (manager->start() != 0)
            return false;
        handler = &client;
        manager->addListener(&finder);
        manager->addClient(&clientId, &client);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (finder.id == 0 && std::chrono::steady_clock::now() < deadline)
        {
            manager->processPeriodic();
            manager->waitForEvents(10);
        }
        serverId = finder.id;
        return serverId != 0 && manager->setClientConnection(clientId, serverId, true, false) == 0;
    }
    void close()
    {
        if (handler)
        {
            manager->removeClient(handler);
            manager->removeListener(&finder);
            manager->stop();
            handler = nullptr;
        }
        if (peerInput >= 0)
        {
            [[maybe_unused]] ssize_t w = write(peerInput, "quit\n", 5);
            ::close(peerInput);
            peerInput = -1;
        }
        if (peer > 0)
            waitpid(peer, nullptr, 0);
        peer = -1;
    }

private:
    struct Finder : Vantorin::QX::INetworkListener
    {
        Vantorin::QX::int32 id = 0;
        void serverAvailable(Vantorin::QX::int32 server, const Vantorin::QX::ServerDescriptor*) override
        {
            id = server;
        }
        void serverUnavailable(Vantorin::QX::int32) override {}
    } finder;
    pid_t peer = -1;
    int peerInput = -1;
    Vantorin::QX::IEventHandler* handler = nullptr;
};

} // namespace BenchSockets
