// SonalyxClientComponent: the panel's side of the mixer's measurement server, one component-tree
// session with it. Its parameters mirror the server's wizard state (the template
// "SonalyxComponent" of the measurement model). The panel blocks attach their spectrum
// components to it; it counts their subscriptions per port, so that one port is subscribed once
// however many views show it, and hands the server's spectrum payloads and
// "SubscribeSpectrumReply" to them. It makes the wizard's trace and microphone meter views.
//
// Created and owned by the measurement client manager, one per server, linked to the panel of
// the same mixer while that panel is open (tests make one themselves); main thread only: the
// network library delivers every packet there, so the payload hooks reach the displays on the
// main thread and take no lock.
#pragma once

#include "componenttree/client/clientroot.h"
#include "platform/base/sharedptr.h"

#include <vector>

namespace Vantorin::QX
{
class MessageAttributes;
}

namespace Vantorin
{
class SonalyxTraceDisplay;
}

namespace DSPKit
{
class MeterDisplayModel;
}

namespace Vantorin::Quillon
{

class KVMixerComponent;
class SonalyxSpectrumComponent;

class SonalyxClientComponent : public QX::ClientRootComponent
{
    ZYK_DECLARE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

    static constexpr const char* kServerSuffix = ".vqe";
    static constexpr Zyk::int32 kInputMeterTag = 16;

    // Builds the measurement model's parameters when the model can be read.
    explicit SonalyxClientComponent(KVMixerComponent* panel = nullptr);
    // Every spectrum still attached is detached (client null, not subscribed): none may call a
    // client that is gone.
    ~SonalyxClientComponent() override;
    Object* clone() const override { return new SonalyxClientComponent(panel); }

    // The server's address as the network library names it in error reports ("name:key"), and
    // the name of the mixer it measures (its identifier without ".vqe").
    const Zyk::String& getAddress() const { return address; }
    void setAddress(const Zyk::String& text) { address = text; }
    const Zyk::String& getServerName() const { return serverName; }
    void setServerName(const Zyk::String& name) { serverName = name; }

    // The linked panel, cleared by the panel when it drops the client.
    KVMixerComponent* getPanel() const { return panel; }
    void setPanel(KVMixerComponent* newPanel) { panel = newPanel; }
    KVMixerComponent* getMixerComponent() const { return panel; }

    // Makes this the spectrum's client (an earlier client is left first, its subscription
    // ended) and appends it to the list.
    void addSpectrumComponent(SonalyxSpectrumComponent* spectrum);
    void removeSpectrumComponent(SonalyxSpectrumComponent* spectrum);
    const std::vector<SonalyxSpectrumComponent*>& getSpectrumComponents() const { return spectra; }

    // One more (on) or one less (off) view of the port's spectrum: the first view of a port sends
    // "SubscribeSpectrum", the last one leaving "UnsubscribeSpectrum".
    void requestSpectrum(Zyk::int32 port, bool on);
    // The views of the port that subscribed it.
    Zyk::int32 countSubscriptions(Zyk::int32 port) const;

    // "SubscribeSpectrumReply" goes to every spectrum component; the rest as the root does.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // "TraceDisplay": the room-analysis trace view, kept as the trace display until its view
    // goes. "MeterDisplay": a meter of the microphone's "inputMeter" (every such view shares one
    // model). Other names as the root makes them.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    SonalyxTraceDisplay* getTraceDisplay() const { return traceDisplay; }
    // The trace display's view went.
    void traceDisplayGone(SonalyxTraceDisplay* display);

    // The network reported the session lost: the client subscribes again.
    void subscriptionLost();

    // "pageVisible" 0: the wizard's page was hidden, so the wizard stops here ("active" 0, sent
    // to the server) and on the linked panel ("sonalyxwizardactive" 0). Other names: not taken.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    // The meter model's update, then the root's idle work (the keep-alive every 1500 ms).
    void onIdle() override;

    // A payload of the server: spectra ('SpcP', 'SpcC') to every spectrum component, traces
    // ('TrcA', 'TrcD') to the trace display while it is there; other subtypes are dropped.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);

protected:
    void onBinaryPacket(const QX::Packet& packet) override;
    // Where the spectrum requests leave; the session's message path.
    virtual void sendSpectrumMessage(QX::MessageAttributes& message);

private:
    struct ActivePort
    {
        Zyk::int32 port = 0;
        Zyk::int32 count = 0;
    };

    KVMixerComponent* panel;
    Zyk::String address;
    Zyk::String serverName;
    Zyk::SharedPtr<DSPKit::MeterDisplayModel> meterModel; // made with the first meter view
    std::vector<SonalyxSpectrumComponent*> spectra;       // attached, not held
    std::vector<ActivePort> activePorts;
    SonalyxTraceDisplay* traceDisplay = nullptr; // held by its view, which tells when it goes

    void sendSpectrumRequest(const char* id, Zyk::int32 port);
    Zyk::IView* createMeterView(const Zyk::Rect& bounds);
};

} // namespace Vantorin::Quillon
