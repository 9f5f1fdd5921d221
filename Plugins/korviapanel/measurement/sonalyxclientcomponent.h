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
#include "platform/zyktext/variant.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vantorin::QX
{
class ControlPanel;
class MessageAttributes;
} // namespace Vantorin::QX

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

class SonalyxSpectrumComponent;
class SonalyxWizardTask;

class SonalyxClientComponent : public QX::ClientRootComponent
{
    ZYK_DECLARE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

    static constexpr const char* kServerSuffix = ".vqe";
    // The panel's window class of the wizard (the panel's theme), and the channel inspector
    // that shows the output a room analysis measures.
    static constexpr const char* kWindowClass = "RoomAnalysis";
    static constexpr const char* kInspectorName = "ChannelInspectorSonalyx";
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
    // The wizard's tabs.
    enum WizardTab : Zyk::int32
    {
        kRoomAnalysisTab = 0,
        kSystemDelayTab = 1,
        kOutputCheckTab = 2,
    };
    // Where route() sends the generator.
    enum OutputKind : Zyk::int32
    {
        kMainOutput = 0,
        kSubgroupOutput = 1,
        kAuxOutput = 2,
    };

    // Builds the measurement model's parameters when the model can be read; the delay shows as
    // "Measurement failed" while it could not be measured.
    explicit SonalyxClientComponent(QX::ControlPanel* panel = nullptr);
    // Every spectrum still attached is detached (client null, not subscribed): none may call a
    // client that is gone.
    // The mixer parameters the wizard changed go back as they were before it started.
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
    // The panel's "sonalyxwizardactive" set by its user (the button that opens the room
    // analysis; the mixer's echo of it is no press): on while the wizard is inactive activates
    // it and opens its window; off while it is active ends it. A value that agrees with
    // "active" is the wizard's own report and changes nothing.
    void onWizardButton(Zyk::int32 value);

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

    // "SubscribeSpectrumReply" goes to every spectrum component; "StartRoomAnalysis" first
    // focuses the analysed output in the panel's inspector; the rest as the root does.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // "TraceDisplay": the room-analysis trace view, kept as the trace display until its view
    // goes. "MeterDisplay": a meter of the microphone's "inputMeter" (every such view shares one
    // model). "SpectrumDisplay": the microphone's spectrum in third-octave bands (subscribed
    // while a view shows it). Other names as the root makes them.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    SonalyxTraceDisplay* getTraceDisplay() const { return traceDisplay; }
    SonalyxSpectrumComponent* getMicrophoneSpectrum() const { return microphone.get(); }
    // The trace display's view went.
    void traceDisplayGone(SonalyxTraceDisplay* display);

    // The network reported the session lost: the client subscribes again.
    void subscriptionLost();

    // "pageVisible" 0: the wizard's page was hidden, so the wizard stops here ("active" 0, sent
    // to the server) and on the linked panel ("sonalyxwizardactive" 0). Other names: not taken.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    // The meter model's update, the wizard's timed steps, then the root's idle work (the
    // keep-alive every 1500 ms).
    void onIdle() override;

    // The wizard's reactions to its own parameters (the user's changes), then the change goes to
    // the server as the root sends it.
    bool paramChanged(Zyk::IParameter* parameter) override;

    // Routes the generator (on the linked mixer's line/ch1, which carries it) to an output: main
    // (index 0 left, 1 right, -1 both), a subgroup or an aux (index from 0). Every value goes to
    // the mixer; what the mixer lacks is skipped; nothing without a linked panel.
    void route(Zyk::int32 kind, Zyk::int32 index);
    // line/ch1 back at the defaults of its storable parameters, and off the main bus.
    void resetRouting();
    // The running timed steps of the wizard.
    Zyk::int32 countTasks() const { return Zyk::int32(tasks.size()); }
    // Finishes every step whose time is up (the idle tick calls it).
    void pollTasks();

    // A payload of the server: spectra ('SpcP', 'SpcC') to every spectrum component, traces
    // ('TrcA', 'TrcD') to the trace display while it is there; other subtypes are dropped.
    void receivePayload(Zyk::uint32 subtype, const void* payload, std::size_t length);

protected:
    void onBinaryPacket(const QX::Packet& packet) override;
    // The server's values as the root applies them; "applyDelay" then stays disabled while a
    // delay time failed (-1), whatever the server says.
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
    SonalyxTraceDisplay* traceDisplay = nullptr; // held by its view, which tells when it goes
    std::vector<std::unique_ptr<SonalyxWizardTask>> tasks;
    // The mixer parameters (paths below the panel) the preparation and routing change, with
    // their values at activation; empty while the wizard has not prepared the mixer.
    std::vector<std::pair<std::string, Zyk::Variant>> snapshot;
    // Attached to this client with its first view; its port follows the linked panel.
    Zyk::SharedPtr<SonalyxSpectrumComponent> microphone;

    void sendSpectrumRequest(const char* id, Zyk::int32 port);
    Zyk::IView* createMeterView(const Zyk::Rect& bounds);

    Zyk::int32 valueOf(Zyk::int32 tag) const;
    void setValueOf(Zyk::int32 tag, double value);
    // The wizard's page steps and their side effects.
    void onActiveChanged(Zyk::int32 value);
    void enterPage(Zyk::int32 page);
    void stepPageDown();
    void startAnalysis(Zyk::int32 value);
    void checkOutput(Zyk::int32 tag, bool on);
    void applyDelay();
    // Both delay times measured (neither is -1).
    bool isDelayMeasured() const;
    void updateApplyDelay();
    void resetDelay();
    // The output that a list entry names: "Sub n", "Aux n", else main.
    std::pair<Zyk::int32, Zyk::int32> readOutputChoice() const;
    void prepareMixer();
    // The output that "outputList" names, focused in the panel's inspector.
    void selectAnalysedChannel();
    void takeSnapshot();
    void restoreSnapshot();
    void addTask(std::unique_ptr<SonalyxWizardTask> task);
    // Deletes every running step, finished first when asked.
    void endTasks(bool finish);
};

} // namespace Vantorin::Quillon
