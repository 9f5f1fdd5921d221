// SonalyxClientManager: finds the measurement servers the program announces for its mixers
// ("<mixer name>.vqe" of type "VQE"), keeps one SonalyxClientComponent subscribed to each as its
// child, and links each to the open mixer panel of the same name, so that the panel's spectra and
// the room-analysis wizard work on that mixer. It listens to the device network while at least
// one panel is registered; its timer (every 50 ms) runs the clients' idle work (keep-alive,
// meter) while it has clients.
//
// The module's component singleton under its root. Panels register in connect and unregister in
// disconnect (not held: a panel unregisters before it goes). Main thread only: the network's
// callbacks reach it as messages (NetworkListener).
#pragma once

#include "componenttree/client/networklistener.h"
#include "framework/components/application/componentsingleton.h"
#include "framework/components/idleclient.h"

#include <vector>

namespace Vantorin::Quillon
{

class MixerPanel;
class SonalyxClientComponent;

class SonalyxClientManager : public QX::NetworkListener,
                             public Zyk::ComponentSingleton<SonalyxClientManager>,
                             public Zyk::IdleClient
{
    ZYK_DECLARE_CLASS(SonalyxClientManager, QX::NetworkListener)

    static constexpr const char* kName = "SonalyxClientManager";
    static constexpr const char* kServerType = "VQE";
    static constexpr Zyk::int32 kDescriptionAnnounced = 2;
    static constexpr Zyk::int64 kIdlePeriodMs = 50;
    // The network library's report that a client's subscription was lost.
    static constexpr Zyk::int32 kSubscriptionLostError = 1002;

    SonalyxClientManager();
    SonalyxClientManager(const SonalyxClientManager&) = delete;
    SonalyxClientManager& operator=(const SonalyxClientManager&) = delete;
    // Leaves the network; the clients' panels are told that their client went.
    ~SonalyxClientManager() override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(QX::NetworkListener)

    // The first panel makes the manager listen to the network; a client of the panel's mixer
    // that exists already is linked at once.
    void addClient(MixerPanel* panel);
    // The panel loses its client; the last one gone, the manager stops listening.
    void removeClient(MixerPanel* panel);

    Zyk::int32 countPanels() const { return Zyk::int32(panels.size()); }
    Zyk::int32 countClients() const { return countChildren(); }
    SonalyxClientComponent* getClient(Zyk::int32 index) const;
    // The client of the mixer of that name; null when none.
    SonalyxClientComponent* findClient(const Zyk::String& serverName) const;

    // Ends every client and leaves the network.
    Zyk::tresult terminate() override;

protected:
    void onServerAvailable(QX::ServerDescription* description) override;
    void onServerUnavailable(Zyk::int32 serverId) override;
    void onErrorReported(Zyk::int32 code, const Zyk::String& text, Zyk::uint16 key) override;
    void onIdleTimer() override;

private:
    std::vector<MixerPanel*> panels;
    bool listening = false;

    void listen(bool on);
    void removeClientComponent(SonalyxClientComponent* client);
};

} // namespace Vantorin::Quillon
