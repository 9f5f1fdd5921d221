// The device network as the simulated mixer's own server sees it: one server, reached by the
// host's clients over the mailbox stream instead of a socket. The stream carries the network
// library's frames of an attached channel (a length, then a record in its wire form); the
// library's own frame reader cuts what arrives and its packet copies give the records, and the
// firmware's replies leave as such frames, stamped with the host's id of the server (learnt
// from the host's packets, which name it as their destination), as a mixer answers.
//
// Only what a server root uses does something: addServer, removeServer and send. The rest
// answers kNotImplemented or nothing, since nothing but the one server lives on a mixer.
//
// Owner: whoever owns the firmware, which must outlive it. Threads: the stream arrives on the
// host's write, where the server's handler is called; the server's sends may come from there or
// from the server's idle tick, all on the main thread in the program.
#pragma once

#include "platform/firewire/firmware/simulatedmixerfirmware.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/wireformat.h"

#include <mutex>

namespace Zyk::FireWire
{

class FirmwareNetwork final : public Vantorin::QX::INetworkManager
{
public:
    // The id the firmware's server has on the mixer.
    static constexpr int32 kFirmwareServerId = 1;

    explicit FirmwareNetwork(SimulatedMixerFirmware& firmware);
    ~FirmwareNetwork();
    FirmwareNetwork(const FirmwareNetwork&) = delete;
    FirmwareNetwork& operator=(const FirmwareNetwork&) = delete;

    // Records delivered to the server and frames the stream could not carry on with (after
    // which the firmware reads the stream afresh, as a mixer would after a reset of its link).
    uint32 countDelivered() const { return delivered; }
    uint32 countBrokenStreams() const { return brokenStreams; }

    // INetworkManager: one server.
    tresult addServer(int32* outId, Vantorin::QX::IEventHandler* handler,
                      const Vantorin::QX::ServerDescriptor* descriptor, int32 flags) override;
    tresult removeServer(Vantorin::QX::IEventHandler* handler) override;
    tresult removeServer(int32 serverId) override;
    tresult send(const Vantorin::QX::Packet* packet, int32 flags) override;

    tresult start() override { return kResultOk; }
    tresult stop() override { return kResultOk; }
    void setLocalName(const char*) override {}
    tresult addListener(Vantorin::QX::INetworkListener*) override { return kNotImplemented; }
    tresult removeListener(Vantorin::QX::INetworkListener*) override { return kNotImplemented; }
    tresult addClient(int32*, Vantorin::QX::IEventHandler*) override { return kNotImplemented; }
    tresult removeClient(Vantorin::QX::IEventHandler*) override { return kNotImplemented; }
    tresult setClientConnection(int32, int32, bool, bool) override { return kNotImplemented; }
    void processPeriodic() override {}
    tresult getServerInfo(Vantorin::QX::ServerInfo*, int32) override { return kNotImplemented; }
    tresult attachChannel(Vantorin::QX::IChannelSink**, Vantorin::QX::IDataChannel*, int32, int32) override
    {
        return kNotImplemented;
    }
    tresult detachChannel(Vantorin::QX::IDataChannel*) override { return kNotImplemented; }
    tresult rescan(int32) override { return kNotImplemented; }
    tresult addErrorReporter(Vantorin::QX::INetworkErrorReporter*) override { return kNotImplemented; }
    tresult removeErrorReporter(Vantorin::QX::INetworkErrorReporter*) override { return kNotImplemented; }
    void simulateErrors() override {}
    void setSettings(const Settings&) override {}
    bool waitForEvents(int32) override { return false; }

private:
    SimulatedMixerFirmware& firmware;
    std::mutex lock; // the server, the host's id of it and the reader
    Vantorin::QX::IEventHandler* server = nullptr;
    int32 hostServerId = 0;
    Vantorin::QX::FrameReader reader;
    uint32 delivered = 0;
    uint32 brokenStreams = 0;

    void receive(const uint8* bytes, std::size_t size);
};

} // namespace Zyk::FireWire
