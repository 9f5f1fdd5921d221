// SonalyxClientComponent: the panel's side of the mixer's measurement server. The panel blocks
// attach their spectrum components to it; it counts their subscriptions per port, so that one
// port is subscribed once however many views show it.
//
// Created for a panel by the measurement client manager; main thread only.
#pragma once

#include "framework/components/component.h"

#include <map>
#include <vector>

namespace Vantorin::Quillon
{

class KVMixerComponent;
class SonalyxSpectrumComponent;

class SonalyxClientComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(SonalyxClientComponent, Zyk::Component)

    explicit SonalyxClientComponent(KVMixerComponent* panel = nullptr);
    // Every spectrum still attached is detached (client null, not subscribed): none may call a
    // client that is gone.
    ~SonalyxClientComponent() override;
    Object* clone() const override { return new SonalyxClientComponent(panel); }

    // The linked panel, cleared by the panel when it drops the client.
    KVMixerComponent* getPanel() const { return panel; }
    void setPanel(KVMixerComponent* newPanel) { panel = newPanel; }
    KVMixerComponent* getMixerComponent() const { return panel; }

    // Makes this the spectrum's client (an earlier client is left first, its subscription
    // ended) and appends it to the list.
    void addSpectrumComponent(SonalyxSpectrumComponent* spectrum);
    void removeSpectrumComponent(SonalyxSpectrumComponent* spectrum);
    const std::vector<SonalyxSpectrumComponent*>& getSpectrumComponents() const { return spectra; }

    // One more (on) or one less (off) view of the port's spectrum.
    void requestSpectrum(Zyk::int32 port, bool on);
    // The views of the port that subscribed it.
    Zyk::int32 countSubscriptions(Zyk::int32 port) const;

private:
    KVMixerComponent* panel;
    std::vector<SonalyxSpectrumComponent*> spectra; // attached, not held
    std::map<Zyk::int32, Zyk::int32> activePorts;   // port to subscription count
};

} // namespace Vantorin::Quillon
