// SonalyxSpectrumComponent: the spectrum of one input port of the mixer's measurement server, as
// a panel block shows it (the channel EQ behind its curve, the graphic EQ). It holds the display
// kit's SpectrumComponent (child "Spectrum") that the views register their outputs with, and
// keeps one subscription for its port at its measurement client while a view shows it.
//
// Owned by the block that created it, as its child; main thread only.
#pragma once

#include "Plugins/korviapanel/measurement/sonalyxpayload.h"

#include "framework/components/component.h"

namespace DSPKit
{
class SpectrumComponent;
}

namespace Vantorin::Quillon
{

class SonalyxClientComponent;

class SonalyxSpectrumComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(SonalyxSpectrumComponent, Zyk::Component)

    // The mixer's input ports before the line channels' measurement ports: a line channel's
    // spectrum port lies this far past its index, the measurement microphone's past the last.
    static constexpr Zyk::int32 kPortOffset = 12;

    SonalyxSpectrumComponent();
    // The spectrum's configuration, no port and no client: a copy measures nothing until its
    // owner chooses.
    SonalyxSpectrumComponent(const SonalyxSpectrumComponent& other);
    ~SonalyxSpectrumComponent() override;
    Object* clone() const override { return new SonalyxSpectrumComponent(*this); }

    DSPKit::SpectrumComponent* getSpectrum() const { return spectrum; }
    Zyk::int32 getPortIndex() const { return port; }
    // Drops the subscription of the old port, tells the spectrum's observers ("modeChanged") and
    // subscribes the new one when a view shows it; -1 shows none.
    void setPortIndex(Zyk::int32 portIndex);
    // Subscribes when a client, a port and a view are there; unsubscribes when no view is left
    // or force is set.
    void updateSubscription(bool force);
    bool isSubscribed() const { return subscribed; }

    SonalyxClientComponent* getClient() const { return client; }
    // Kept by the client's spectrum list: addSpectrumComponent and removeSpectrumComponent.
    void setClient(SonalyxClientComponent* newClient) { client = newClient; }
    // The client is going: no client and no subscription, without a call to it.
    void detachClient()
    {
        client = nullptr;
        subscribed = false;
    }

    // A spectrum payload of the server ('SpcP' chunk, 'SpcC'), as the client hands it on from
    // the main thread. Payloads of another port, chunks out of order and payloads that do not
    // fit their bytes are dropped; a completed spectrum goes to the spectrum's views.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);

    Zyk::tresult terminate() override;
    // "outputsChanged" of the spectrum, the deferred "setupSpectrumActivation", and the server's
    // "SubscribeSpectrumReply" for its port (sample rate and FFT size of the spectra to come).
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    DSPKit::SpectrumComponent* spectrum = nullptr; // child, held by the child list
    Zyk::int32 port = -1;
    SonalyxClientComponent* client = nullptr; // not held: the client detaches it when it goes
    bool subscribed = false;
    SonalyxSpectrumAssembler assembler;
    std::vector<float> compact;
};

} // namespace Vantorin::Quillon
