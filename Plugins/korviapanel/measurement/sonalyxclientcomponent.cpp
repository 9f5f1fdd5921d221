#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/meterdisplaymodel.h"
#include "dspkit/views/levelmeterdisplay.h"
#include "framework/components/gui/usercontrol.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxClientComponent, QX::ClientRootComponent)

SonalyxClientComponent::SonalyxClientComponent(KVMixerComponent* panel)
    : ClientRootComponent(String("sonalyxClient")), panel(panel)
{
    buildSonalyxClientTemplate(*this);
}

SonalyxClientComponent::~SonalyxClientComponent()
{
    // Detaching changes nothing at the server: the session ends with this client.
    for (SonalyxSpectrumComponent* spectrum : spectra)
        if (spectrum->getClient() == this)
            spectrum->detachClient();
    spectra.clear();
    if (traceDisplay)
        traceDisplay->detachClient();
}

IView* SonalyxClientComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (std::strcmp(name.str(), "MeterDisplay") == 0)
        return createMeterView(bounds);
    if (std::strcmp(name.str(), "TraceDisplay") != 0)
        return ClientRootComponent::createView(name, data, bounds);
    if (traceDisplay)
        traceDisplay->detachClient();
    traceDisplay = new SonalyxTraceDisplay(bounds.getWidth() > 0 ? bounds : Rect{0, 0, 820, 286}, this);
    IView* view = traceDisplay->getView();
    if (!view)
    {
        // No host view: the display goes with its creation reference.
        traceDisplay->release();
        traceDisplay = nullptr;
    }
    return view;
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
    if (value.asInt() != 0)
        return true;
    if (IParameter* active = findParameter(CString("active")))
        active->setValue(Variant(int32(0)), true);
    auto* global =
        panel ? unknown_cast<Component>(static_cast<IObjectNode*>(panel->findChild(String("global"))))
              : nullptr;
    if (IParameter* wizard = global ? global->findParameter(CString("sonalyxwizardactive")) : nullptr)
    {
        Variant running;
        wizard->getValue(running);
        if (running.asDouble() > 0)
            wizard->setValue(Variant(int32(0)), true);
    }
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
    ClientRootComponent::onIdle();
}

void SonalyxClientComponent::traceDisplayGone(SonalyxTraceDisplay* display)
{
    if (display == traceDisplay)
        traceDisplay = nullptr;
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
        if (traceDisplay)
            traceDisplay->receivePayload(subtype, payload, length);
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
