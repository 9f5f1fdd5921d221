// SimulatedMixer: a Korvia mixer on the simulated FireWire bus, for running the program without
// the hardware: the simulated firmware behind the device's mailboxes and, served through the
// firmware's own network over those mailboxes, the tree of the model's offline demo (a
// "DemoServer" class of the panel plug-in, created through the plug-in manager and handed this
// object as its IServerNetwork). The host sees a FireWire mixer: its family lists the device,
// the bus device manager registers the server, and a panel opened on it reaches the demo's
// tree through the mixer's mailbox channel.
//
// Owner: the demo device manager, which starts one per simulated mixer present at start when
// the simulated bus is chosen. Main thread only (the firmware's server is called from the
// host's polls, on the main thread).
#pragma once

#include "componenttree/server/iservernetwork.h"
#include "platform/base/refcounted.h"
#include "platform/firewire/firmware/firmwarenetwork.h"
#include "platform/firewire/firmware/simulatedmixerfirmware.h"

namespace Zyk
{
struct IComponent;
struct UIDBytes;
} // namespace Zyk

namespace Vantorin::QX
{

class SimulatedMixer final : public Zyk::RefCounted<IServerNetwork>
{
public:
    // The demo model a mixer of that GUID runs (by its model code); null for a model without a
    // demo.
    static const char* demoNameOf(Zyk::uint64 guid);

    SimulatedMixer(Zyk::FireWire::SimulatedDriver& driver, Zyk::uint64 guid);
    // The running server holds this object as its context until it stops: its owner stops it.
    ~SimulatedMixer() override;

    // Creates the demo class and starts it on the firmware's network; false when it cannot be
    // made or refuses to start.
    bool start(const Zyk::UIDBytes& demoClassId);
    void stop();

    Zyk::FireWire::SimulatedMixerFirmware& getFirmware() { return firmware; }
    // The running server's tree; null while stopped.
    Zyk::IComponent* getServer() const { return server; }

    // IServerNetwork
    INetworkManager* getServerNetwork() override { return &network; }

private:
    Zyk::FireWire::SimulatedMixerFirmware firmware;
    Zyk::FireWire::FirmwareNetwork network{firmware};
    Zyk::IComponent* server = nullptr; // one reference from the plug-in manager
};

} // namespace Vantorin::QX
