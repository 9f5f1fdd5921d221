// Shared pieces of the network tests: loopback settings with a port of the test's own, a pump
// that runs periodic processing until a condition holds, and a recorder of callbacks.
#pragma once

#include "platform/qxnet/qxnet.h"

#include <chrono>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace QxTest
{

using namespace Vantorin::QX;

// Each test gets its own discovery port; the process id keeps parallel runs apart.
inline uint16 testPort(int index)
{
    return uint16(30000 + (getpid() % 1000) * 16 + index);
}

inline INetworkManager::Settings loopbackSettings(uint16 port)
{
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = port;
    settings.bindAddress = "127.0.0.1";
    settings.announceIntervalMs = 100;
    settings.serverSilenceMs = 600;
    settings.pingIntervalMs = 100;
    settings.sessionSilenceMs = 600;
    settings.reconnectIntervalMs = 200;
    settings.transferSilenceMs = 1000;
    return settings;
}

// Runs periodic processing until done() holds or timeoutMs pass; waits on the library's
// events in between, never sleeps blindly.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    INetworkManager* manager = QXGetNetworkManager();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        manager->processPeriodic();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        manager->waitForEvents(10);
    }
}

struct Recorder : INetworkListener, INetworkErrorReporter
{
    struct Server
    {
        int32 id;
        std::string title, type, identifier, modelClassId;
        uint32 flags;
    };
    std::vector<Server> available;
    std::vector<int32> unavailable;
    std::vector<std::pair<int32, std::string>> errors;

    void serverAvailable(int32 id, const ServerDescriptor* d) override
    {
        available.push_back(
            {id, d->title, d->type, d->identifier, d->modelClassId ? d->modelClassId : "", d->flags});
    }
    void serverUnavailable(int32 id) override { unavailable.push_back(id); }
    void reportError(const NetworkErrorReport* report) override
    {
        errors.push_back({report->code, report->text ? report->text : ""});
    }
    const Server* find(const std::string& title) const
    {
        for (const Server& s : available)
            if (s.title == title)
                return &s;
        return nullptr;
    }
    bool isGone(int32 id) const
    {
        for (int32 gone : unavailable)
            if (gone == id)
                return true;
        return false;
    }
};

struct PacketLog : IEventHandler
{
    std::vector<std::vector<uint8>> records; // wire-form copies of what arrived
    std::vector<std::string> bodies;
    std::vector<uint32> codes;
    std::vector<int32> sources;
    std::vector<int32> destinations;
    std::function<void(void*, const Packet*)> onPacket;

    tresult handleEvent(void* context, const Packet* packet) override
    {
        codes.push_back(packet->code);
        sources.push_back(packet->sourceId);
        destinations.push_back(packet->destinationId);
        if (packet->code == kJsonMessage || packet->code == kZipMessage)
        {
            const auto* b = static_cast<const BodyPacket*>(packet);
            bodies.emplace_back(static_cast<const char*>(b->body), b->bodyLength);
        }
        else
            bodies.emplace_back();
        const uint8* p = reinterpret_cast<const uint8*>(packet);
        records.emplace_back(p, p + (packet->size < 8192 ? packet->size : 0));
        if (onPacket)
            onPacket(context, packet);
        return 0;
    }
    std::size_t count(uint32 code) const
    {
        std::size_t n = 0;
        for (uint32 c : codes)
            n += c == code;
        return n;
    }
};

} // namespace QxTest
