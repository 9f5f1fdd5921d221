/*
 * Feeds one port's spectra from the measurement client to the display spectrum, and subscribes to
 * them only while outputs are registered. A change of outputs posts a message to this object,
 * whose arrival runs updateSubscription(). The server's reply then sets the sample rate and FFT
 * size, and payloads are decoded, filtered by port and passed on. The subscribed flag pairs each
 * request to start with one to stop.
 */
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "componenttree/wire/messageattributes.h"
#include "dspkit/spectrumcomponent.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxSpectrumComponent, Component)

SonalyxSpectrumComponent::SonalyxSpectrumComponent() : Component(String("SonalyxSpectrum"))
{
    // The child list takes the creation reference.
    spectrum = new DSPKit::SpectrumComponent(String("Spectrum"));
    addChild(spectrum);
    // The range the measurement server's spectra are shown in until a view asks for another.
    DSPKit::SpectrumConfig config = spectrum->getConfig();
    config.releaseStep = 0.f;
    config.minLevel = -66.f;
    config.maxLevel = -30.f;
    config.minFreq = 18.f;
    config.maxFreq = 22400.f;
    spectrum->setConfig(config);
    spectrum->addObserver(this);
}

SonalyxSpectrumComponent::SonalyxSpectrumComponent(const SonalyxSpectrumComponent& other) : Component(other)
{
    // The copied children hold the spectrum's copy.
    spectrum = static_cast<DSPKit::SpectrumComponent*>(findChildOfClass(DSPKit::SpectrumComponent::kClass));
    // The rest of the class uses the spectrum without a null check, so a copy that found no such
    // child makes its own.
    if (!spectrum)
    {
        spectrum = new DSPKit::SpectrumComponent(String("Spectrum"));
        addChild(spectrum);
    }
    spectrum->addObserver(this);
}

SonalyxSpectrumComponent::~SonalyxSpectrumComponent()
{
    // A posted "setupSpectrumActivation" may still be waiting and would otherwise reach a
    // destroyed object. The client holds a plain pointer too, so it is told as well.
    GetSignalHandler().cancelMessages(this);
    spectrum->removeObserver(this);
    if (client)
        client->removeSpectrumComponent(this);
}

void SonalyxSpectrumComponent::setPortIndex(int32 portIndex)
{
    if (portIndex == port)
        return;
    // This must run before port changes, because the request to stop names the current port. Going
    // from a subscribed port 14 to 20 with a view showing, the client gets (14, false) here and
    // (20, true) from the second call.
    updateSubscription(true);
    port = portIndex;
    Message changed("modeChanged");
    spectrum->signal(changed);
    updateSubscription(false);
}

// One call makes at most one request. A forced call on a running subscription only ends it, so
// subscribing again takes another call.
void SonalyxSpectrumComponent::updateSubscription(bool force)
{
    if (!client || port < 0)
        return;
    const bool shown = spectrum->countOutputs() > 0;
    if (!subscribed)
    {
        if (!shown)
            return;
        client->requestSpectrum(port, true);
        subscribed = true;
    }
    else if (!shown || force)
    {
        client->requestSpectrum(port, false);
        subscribed = false;
    }
}

void SonalyxSpectrumComponent::receivePayload(uint32 subtype, const void* payload, std::size_t length)
{
    if (subtype == SonalyxPayload::kSpectrumChunkCode)
    {
        SonalyxSpectrumChunk chunk;
        // The port is compared before the chunk reaches the assembler, so another port's chunks
        // cannot break up the spectrum being joined.
        if (!chunk.decode(payload, length) || chunk.port != port)
            return;
        if (assembler.add(chunk))
            spectrum->receiveSpectrum(assembler.values().data(), int32(assembler.values().size()));
    }
    else if (subtype == SonalyxPayload::kCompactSpectrumCode)
    {
        int32 compactPort = -1;
        // The port >= 0 test matters because a payload naming port -1 would otherwise match the
        // value that stands for no port.
        if (decodeCompactSpectrum(payload, length, compactPort, compact) && compactPort == port && port >= 0)
            spectrum->receiveSpectrum(compact.data(), int32(compact.size()));
    }
}

tresult SonalyxSpectrumComponent::terminate()
{
    // Done before the base class terminates, because it still signals the spectrum and counts its
    // outputs. A second call finds the port at -1 already and does nothing.
    setPortIndex(-1);
    return Component::terminate();
}

void SonalyxSpectrumComponent::notify(ISubject* subject, IMessage& message)
{
    if (subject == static_cast<ISubject*>(spectrum) && isMessage(message, "outputsChanged"))
    {
        // Outputs come and go while a view attaches: the subscription follows once it settled.
        (new Message("setupSpectrumActivation"))->post(static_cast<IObserver*>(this), 0);
        return;
    }
    if (!subject && isMessage(message, "setupSpectrumActivation"))
    {
        updateSubscription(false);
        return;
    }
    if (!subject && isMessage(message, "SubscribeSpectrumReply"))
    {
        if (auto* reply = QX::MessageAttributes::fromMessage(&message))
            if (reply->getInt64("audioPortIndex") == port && port >= 0)
            {
                Variant rate;
                reply->getAttribute(rate, CString("sampleRate"));
                spectrum->setSampleRate(float(rate.asDouble()));
                // The current configuration is read back and only its FFT size replaced, so the
                // level and frequency range in use survive the reply.
                DSPKit::SpectrumConfig config = spectrum->getConfig();
                config.fftSize = int32(reply->getInt64("fftSize"));
                spectrum->setConfig(config);
            }
        return;
    }
    Component::notify(subject, message);
}

} // namespace Vantorin::Quillon
