// SonalyxClientComponent: the panel's side of the mixer's measurement server, one component-tree
// session with it. Its parameters mirror the server's wizard state (the template
// "SonalyxComponent" of the measurement model); its wizard reacts to their changes. The panel
// blocks attach their spectrum components to it; it counts their subscriptions per port, so
// that one port is subscribed once however many views show it, and hands the server's spectrum
// payloads and "SubscribeSpectrumReply" to them. It keeps the room analysis's traces in its
// trace model, whether a trace view shows them or not, and makes the wizard's trace and
// microphone meter views.
//
// Created and owned by the measurement client manager, one per server, linked to the panel of
// the same mixer while that panel is open (tests make one themselves); main thread only: the
// network library delivers every packet there, so the payload hooks reach the displays on the
// main thread and take no lock.
#pragma once

#include "componenttree/client/clientroot.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/variant.h"

#include <memory>
#include <vector>

namespace Vantorin::QX
{
class ControlPanel;
class MessageAttributes;
} // namespace Vantorin::QX

namespace DSPKit
{
class MeterDisplayModel;
}

namespace Vantorin::Quillon
{

class SonalyxSpectrumComponent;
class SonalyxTraceModel;
class SonalyxWizard;

class SonalyxClientComponent : public QX::ClientRootComponent
{
    ZYK_DECLARE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

    static constexpr const char* kServerSuffix = ".vqe";
    // The wizard's parameters by their place in the measurement model.
    enum WizardTag : Zyk::int32
    {
        kActiveTag = 0,
        kCurrentTabTag = 2,
        kCurrentPageTag = 3,
        kAnalysisTypeTag = 4,
        kPageIncTag = 5,
        kPageDecTag = 6,
        kExitWizardTag = 7,
        kAnalyzeTag = 9,
        kOutputListTag = 10,
        kDelayReferenceListTag = 11,
        kDelayTargetListTag = 12,
        kProgressTag = 13,
        kGeneratorMuteTag = 15,
        kInputMeterTag = 16,
        kDelayValueTag = 17,
        kDelayTimeReferenceTag = 18,
        kDelayTimeRemoteTag = 19,
        kApplyDelayTag = 20,
        kResetDelayTag = 21,
        kFirstOutputCheckTag = 22, // main left, main right, the four subgroups, then the auxes
        kFirstSubCheckTag = 24,
        kFirstAuxCheckTag = 28,
        kLastOutputCheckTag = 41,
    };
    // Builds the measurement model's parameters when the model can be read; the delay shows as
    // "Measurement failed" while it could not be measured.
    explicit SonalyxClientComponent(QX::ControlPanel* panel = nullptr);
    // Every spectrum still attached is detached (client null, not subscribed): none may call a
    // client that is gone. The wizard goes first, putting back what it changed on the mixer.
    ~SonalyxClientComponent() override;
    Object* clone() const override { return new SonalyxClientComponent(panel); }

    // The server's address as the network library names it in error reports ("name:key"), and
    // the name of the mixer it measures (its identifier without ".vqe").
    const Zyk::String& getAddress() const { return address; }
    void setAddress(const Zyk::String& text) { address = text; }
    const Zyk::String& getServerName() const { return serverName; }
    void setServerName(const Zyk::String& name) { serverName = name; }

    // The linked mixer panel (mixerpanel.h), cleared by the panel when it drops the client.
    QX::ControlPanel* getPanel() const { return panel; }
    // Another panel (or none) forgets what the wizard remembered of the earlier one's mixer,
    // and the earlier one's wizard window closes. The microphone spectrum shows the port of the
    // panel's measurement microphone.
    void setPanel(QX::ControlPanel* newPanel);
    // The panel's "sonalyxwizardactive" set by its user: SonalyxWizard::onWizardButton.
    void onWizardButton(Zyk::int32 value);
    SonalyxWizard& getWizard() const { return *wizard; }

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

    // "SubscribeSpectrumReply" goes to every spectrum component; "StartRoomAnalysis" first has
    // the wizard focus the analysed output in the panel's inspector; the rest as the root does.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // "TraceDisplay": a room-analysis trace view of the trace model. "MeterDisplay": a meter of
    // the microphone's "inputMeter" (every such view shares one model). "SpectrumDisplay": the
    // microphone's spectrum in third-octave bands (subscribed while a view shows it). Other
    // names as the root makes them.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    SonalyxTraceModel& getTraceModel() const { return *traces; }
    SonalyxSpectrumComponent* getMicrophoneSpectrum() const { return microphone.get(); }

    // The network reported the session lost: the client subscribes again.
    void subscriptionLost();

    // "pageVisible" 0: the wizard's page was hidden (SonalyxWizard::pageHidden). Other names:
    // not taken.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    // The meter model's update, the wizard's timed steps, then the root's idle work (the
    // keep-alive every 1500 ms).
    void onIdle() override;

    // The wizard's reactions to its own parameters (the user's changes), then the change goes to
    // the server as the root sends it.
    bool paramChanged(Zyk::IParameter* parameter) override;

    // A payload of the server: spectra ('SpcP', 'SpcC') to every spectrum component, traces
    // ('TrcA', 'TrcD') to the trace model; other subtypes are dropped.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);

protected:
    void onBinaryPacket(const QX::Packet& packet) override;
    // The server's values as the root applies them; then the wizard's rule for "applyDelay".
    void onParamPacket(const QX::ParamPacket& packet) override;
    void onSynchronize(QX::MessageAttributes& message) override;
    // Where the spectrum requests leave; the session's message path.
    virtual void sendSpectrumMessage(QX::MessageAttributes& message);

private:
    struct ActivePort
    {
        Zyk::int32 port = 0;
        Zyk::int32 count = 0;
    };

    QX::ControlPanel* panel;
    Zyk::String address;
    Zyk::String serverName;
    Zyk::SharedPtr<DSPKit::MeterDisplayModel> meterModel; // made with the first meter view
    std::vector<SonalyxSpectrumComponent*> spectra;       // attached, not held
    std::vector<ActivePort> activePorts;
    Zyk::SharedPtr<SonalyxTraceModel> traces; // the trace views hold it too
    std::unique_ptr<SonalyxWizard> wizard;
    // Attached to this client with its first view; its port follows the linked panel.
    Zyk::SharedPtr<SonalyxSpectrumComponent> microphone;

    void sendSpectrumRequest(const char* id, Zyk::int32 port);
    Zyk::IView* createMeterView(const Zyk::Rect& bounds);
};

} // namespace Vantorin::Quillon
