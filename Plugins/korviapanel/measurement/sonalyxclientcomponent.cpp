#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "Plugins/korviapanel/measurement/sonalyxdelayformatter.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"
#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"
#include "Plugins/korviapanel/measurement/sonalyxwizard.h"
#include "Plugins/korviapanel/measurement/spectrumdisplay.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/meterdisplaymodel.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/components/gui/usercontrol.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

namespace
{

// The microphone's spectrum in the analyser's third-octave bands (any mode past the
// spectrograph).
constexpr int32 kMicrophoneSpectrumMode = SpectrumDisplay::kModeSpectrograph + 1;

} // namespace

SonalyxClientComponent::SonalyxClientComponent(QX::ControlPanel* linked)
    : ClientRootComponent(String("sonalyxClient")), panel(nullptr), traces(makeShared<SonalyxTraceModel>()),
      wizard(std::make_unique<SonalyxWizard>(*this)), microphone(makeShared<SonalyxSpectrumComponent>())
{
    buildSonalyxClientTemplate(*this);
    SpectrumDisplay::applyMode(*microphone->getSpectrum(), kMicrophoneSpectrumMode);
    setPanel(linked);
    if (IParameter* delay = getParameterByTag(kDelayValueTag))
    {
        auto formatter = SharedPtr<IFormatter>::adopt(new SonalyxDelayFormatter);
        delay->setFormatter(formatter.get());
    }
    wizard->updateApplyDelay();
}

SonalyxClientComponent::~SonalyxClientComponent()
{
    // Detaching changes nothing at the server: the session ends with this client.
    for (SonalyxSpectrumComponent* spectrum : spectra)
        if (spectrum->getClient() == this)
            spectrum->detachClient();
    spectra.clear();
    wizard.reset();
}

void SonalyxClientComponent::setPanel(QX::ControlPanel* newPanel)
{
    if (newPanel != panel)
        wizard->leavePanel();
    panel = newPanel;
    // The server reads the microphone on the port past the mixer's line channels and its fixed
    // inputs, as the channel EQs show it.
    ObjectNode* lines = panel ? panel->lookupChild(String("line")) : nullptr;
    microphone->setPortIndex(
        panel ? (lines ? lines->countChildren() : 0) + SonalyxSpectrumComponent::kPortOffset : -1);
}

void SonalyxClientComponent::onWizardButton(int32 value)
{
    wizard->onWizardButton(value);
}

IView* SonalyxClientComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (std::strcmp(name.str(), "MeterDisplay") == 0)
        return createMeterView(bounds);
    if (std::strcmp(name.str(), "SpectrumDisplay") == 0)
    {
        // Attached with its first view: the client serves it from then on.
        addSpectrumComponent(microphone.get());
        return microphone->getSpectrum()->createView(CString("spectrumDisplay"), data, bounds);
    }
    if (std::strcmp(name.str(), "TraceDisplay") == 0)
        return UserControl::handOverView(
            new SonalyxTraceDisplay(traces.get(), bounds.getWidth() > 0 ? bounds : Rect{0, 0, 820, 286}));
    return ClientRootComponent::createView(name, data, bounds);
}

IView* SonalyxClientComponent::createMeterView(const Rect& bounds)
{
    if (!meterModel)
    {
        meterModel = makeShared<DSPKit::MeterDisplayModel>();
        meterModel->setChannelCount(1);
        meterModel->setThresholds(-12.f, -6.f);
        meterModel->setFlags(meterModel->getFlags() | DSPKit::MeterDisplayModel::kLevelBar |
                             DSPKit::MeterDisplayModel::kPeakLine);
        meterModel->setParameter(0, 0, getParameterByTag(kInputMeterTag));
        if (!meterModel->getParameter(1, 0))
            meterModel->addDefaultParameter(1, 0);
    }
    return UserControl::handOverView(new DSPKit::LevelMeterDisplay(meterModel.get(), bounds, false));
}

bool SonalyxClientComponent::setProperty(const CString& name, const Variant& value)
{
    if (std::strcmp(name.str(), "pageVisible") != 0)
        return false;
    if (value.asInt() == 0)
        wizard->pageHidden();
    return true;
}

void SonalyxClientComponent::subscriptionLost()
{
    QX::MessageAttributes lost("SubscriptionLost");
    onSubscriptionLost(lost);
}

void SonalyxClientComponent::onIdle()
{
    if (meterModel)
        meterModel->update();
    wizard->pollTasks();
    ClientRootComponent::onIdle();
}

bool SonalyxClientComponent::paramChanged(IParameter* parameter)
{
    wizard->paramChanged(parameter);
    return ClientRootComponent::paramChanged(parameter);
}

void SonalyxClientComponent::onParamPacket(const QX::ParamPacket& packet)
{
    ClientRootComponent::onParamPacket(packet);
    wizard->updateApplyDelay();
}

void SonalyxClientComponent::onSynchronize(QX::MessageAttributes& message)
{
    ClientRootComponent::onSynchronize(message);
    wizard->updateApplyDelay();
}

void SonalyxClientComponent::addSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    if (!spectrum)
        return;
    if (SonalyxClientComponent* earlier = spectrum->getClient(); earlier && earlier != this)
    {
        spectrum->updateSubscription(true);
        earlier->removeSpectrumComponent(spectrum);
    }
    spectrum->setClient(this);
    if (std::find(spectra.begin(), spectra.end(), spectrum) == spectra.end())
        spectra.push_back(spectrum);
}

void SonalyxClientComponent::removeSpectrumComponent(SonalyxSpectrumComponent* spectrum)
{
    auto found = std::find(spectra.begin(), spectra.end(), spectrum);
    if (found == spectra.end())
        return;
    spectra.erase(found);
    if (spectrum->getClient() == this)
        spectrum->setClient(nullptr);
}

void SonalyxClientComponent::requestSpectrum(int32 port, bool on)
{
    if (port < 0)
        return;
    auto found = std::find_if(activePorts.begin(), activePorts.end(),
                              [port](const ActivePort& active) { return active.port == port; });
    if (on)
    {
        if (found != activePorts.end())
        {
            found->count++;
            return;
        }
        sendSpectrumRequest("SubscribeSpectrum", port);
        activePorts.push_back({port, 1});
        return;
    }
    if (found == activePorts.end())
        return;
    if (--found->count < 1)
    {
        sendSpectrumRequest("UnsubscribeSpectrum", port);
        activePorts.erase(found);
    }
}

int32 SonalyxClientComponent::countSubscriptions(int32 port) const
{
    auto found = std::find_if(activePorts.begin(), activePorts.end(),
                              [port](const ActivePort& active) { return active.port == port; });
    return found == activePorts.end() ? 0 : found->count;
}

void SonalyxClientComponent::sendSpectrumRequest(const char* id, int32 port)
{
    QX::MessageAttributes message(id);
    message.setInt64("audioPortIndex", port);
    sendSpectrumMessage(message);
}

void SonalyxClientComponent::sendSpectrumMessage(QX::MessageAttributes& message)
{
    sendMessage(message);
}

void SonalyxClientComponent::notify(ISubject* subject, IMessage& message)
{
    if (!subject && std::strcmp(message.getID().str(), "StartRoomAnalysis") == 0)
        wizard->selectAnalysedChannel();
    if (!subject && std::strcmp(message.getID().str(), "SubscribeSpectrumReply") == 0)
    {
        // A spectrum may leave while it reads the reply.
        const std::vector<SonalyxSpectrumComponent*> attached = spectra;
        for (SonalyxSpectrumComponent* spectrum : attached)
            if (std::find(spectra.begin(), spectra.end(), spectrum) != spectra.end())
                spectrum->notify(nullptr, message);
        return;
    }
    ClientRootComponent::notify(subject, message);
}

void SonalyxClientComponent::receivePayload(uint32 subtype, const void* payload, std::size_t length)
{
    if (subtype == SonalyxPayload::kTraceGridCode || subtype == SonalyxPayload::kTraceDataCode)
    {
        traces->receivePayload(subtype, payload, length);
        return;
    }
    if (subtype != SonalyxPayload::kSpectrumChunkCode && subtype != SonalyxPayload::kCompactSpectrumCode)
        return;
    for (SonalyxSpectrumComponent* spectrum : spectra)
        spectrum->receivePayload(subtype, payload, length);
}

void SonalyxClientComponent::onBinaryPacket(const QX::Packet& packet)
{
    if (packet.size != QX::kBinaryPacketWireSize)
        return;
    const auto& binary = static_cast<const QX::BinaryPacket&>(packet);
    receivePayload(binary.subtype, binary.body, binary.bodyLength);
}

} // namespace Vantorin::Quillon
