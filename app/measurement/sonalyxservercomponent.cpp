/*
 * Runs the server side of the measurement wizard: it turns parameter changes into actions on the
 * noise generator, the delay finder and the transfer function, and streams spectra to subscribed
 * clients. Control enters through paramChanged for the wizard's state and through notify for the
 * delay finder's answer, the audio engine's trouble and the clients' subscription messages. The
 * purpose kept in measurement links a started delay measurement to the step its answer triggers.
 * activate and deactivate bracket the use of the audio engine and the Sonalyx factory. Spectrum
 * subscriptions do not depend on the wizard being active.
 */
#include "app/measurement/sonalyxservercomponent.h"

#include "app/audio/audioengine.h"
#include "app/measurement/sonalyxdefinitions.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "framework/components/parameter.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/cstring.h"
#include "sonalyx/sonalyxspectra.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SonalyxServerComponent, ServerRootComponent)

namespace
{

// The page plays noise on this tab with this analysis type.
bool pagePlaysNoise(int32 tab, int32 analysisType, int32 page)
{
    switch (tab)
    {
    case SonalyxServerComponent::kRoomAnalysisTab:
        // The page numbers depend on the analysis type: page 3 plays noise with type 0 and is
        // silent with the others, while page 4 is the other way round.
        if (analysisType == 0)
            return page == 2 || page == 3;
        return page == 2 || page == 4 || page == 6;
    case SonalyxServerComponent::kSystemDelayTab:
        return page == 2 || page == 3;
    default:
        return true;
    }
}

// Appends the value's bytes as they lie in memory, so the stream has the host's byte order and T
// must be a plain, trivially copyable type.
template <class T>
void put(std::vector<uint8>& stream, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8*>(&value);
    stream.insert(stream.end(), bytes, bytes + sizeof(T));
}

} // namespace

SonalyxServerComponent::SonalyxServerComponent(NetworkItem* device)
    : ServerRootComponent(String("SonalyxServer")), device(device),
      generator(makeShared<SonalyxNoiseProcessor>()), delayFinder(makeShared<SonalyxDelayFinder>()),
      transferFunction(makeShared<SonalyxTransferFunction>()),
      levelMeter(std::make_unique<DSPKit::LevelMeter>())
{
    // The template creates the parameters, so it has to be built before the lookups below. The
    // null checks cover a model that could not be read.
    built = buildSonalyxTemplate(*this, CString(kTemplateName));
    if (IParameter* analyze = getParameter(kAnalyze))
        analyze->enable(false);
    if (IParameter* apply = getParameter(kApplyDelay))
        apply->enable(false);
    // Both helpers are reference-counted and may outlive this component; the destructor therefore
    // takes back the owner pointer and the observer registration made here.
    transferFunction->setOwner(this);
    delayFinder->addObserver(this);
}

SonalyxServerComponent::~SonalyxServerComponent()
{
    if (wizardActive)
        deactivate();
    // Each spectrum server refers back to this component and its provider delivers into it, so
    // they go while the component is still whole.
    spectrumServers.clear();
    delayFinder->removeObserver(this);
    transferFunction->setOwner(nullptr);
}

std::string SonalyxServerComponent::getIdentifier() const
{
    String name;
    if (device && device->getDescription())
        name = device->getDescription()->getTitle();
    return std::string(MutableCString(name, kEncodingASCII).str()) + kIdentifierSuffix;
}

IParameter* SonalyxServerComponent::getParameter(int32 tag) const
{
    return const_cast<SonalyxServerComponent*>(this)->getParams().findParameterByTag(tag);
}

double SonalyxServerComponent::valueOf(int32 tag) const
{
    IParameter* parameter = getParameter(tag);
    if (!parameter)
        return 0.0;
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

void SonalyxServerComponent::setValue(int32 tag, double value, bool update)
{
    if (IParameter* parameter = getParameter(tag))
        parameter->setValue(Variant(value), update);
}

tresult SonalyxServerComponent::initialize(IUnknown* context)
{
    // The descriptor holds just a pointer into this string, so the string has to stay alive until
    // addToNetwork has returned.
    const std::string identifier = getIdentifier();
    ServerDescriptor descriptor;
    descriptor.title = kServerTitle;
    descriptor.type = kServerType;
    descriptor.identifier = identifier.c_str();
    addToNetwork(descriptor, kServerAnnounced, kIdlePeriodMs);
    return ServerRootComponent::initialize(context);
}

tresult SonalyxServerComponent::terminate()
{
    // deactivate() cancels too, but a measurement can also be pending while the wizard is
    // inactive. Deactivation comes before leaving the network because it still sends "ExitRemote"
    // to the clients.
    cancelMeasurement();
    if (wizardActive)
        deactivate();
    removeFromNetwork();
    spectrumServers.clear();
    return ServerRootComponent::terminate();
}

bool SonalyxServerComponent::paramChanged(IParameter* parameter)
{
    if (parameter)
    {
        // The current tab and the analysis type have no case here: they are read when a page
        // change or an analysis start arrives, so a client has to set them before the page.
        switch (parameter->getTag())
        {
        case kActive:
            // Comparing with wizardActive lets just the transitions through: writing 1 twice
            // activates once, and a value below 1, such as 0.5, counts as off.
            if (valueOf(kActive) >= 1.0 && !wizardActive)
                activate();
            else if (valueOf(kActive) < 1.0 && wizardActive)
                deactivate();
            break;
        case kClientList:
            onClientSelected();
            break;
        case kCurrentPage:
            onPageChanged(int32(valueOf(kCurrentPage)));
            break;
        case kAnalyze:
            onAnalyze(valueOf(kAnalyze) > 0.0);
            break;
        case kGeneratorGain:
            onGainChanged();
            break;
        case kGeneratorMute:
            onMuteChanged();
            break;
        case kDelayTimeReference:
        case kDelayTimeRemote:
            onDelayTimesChanged();
            break;
        default:
            break;
        }
    }
    return ServerRootComponent::paramChanged(parameter);
}

int32 SonalyxServerComponent::countDeviceChildren(const char* name) const
{
    if (!device)
        return 0;
    // The launcher's item may carry the mixer's tree itself; otherwise the panel that mirrors
    // it does, while it is open.
    if (ObjectNode* own = device->findChild(String(name)))
        return own->countChildren();
    UnknownPtr<IObjectNode> panel(device->getObject(CString("panel")));
    if (!panel)
        return 0;
    IObjectNode* found = panel->findChild(String(name));
    return found ? found->countChildren() : 0;
}

void SonalyxServerComponent::fillLists()
{
    // Empties one list parameter, lets the callback refill it and then signals the new range once,
    // after the last entry. A missing parameter, or one that is not a list, is left alone.
    auto fill = [this](int32 tag, auto&& entries)
    {
        IParameter* parameter = getParameter(tag);
        UnknownPtr<IListParam> list(parameter);
        if (!list)
            return;
        list->removeAll();
        entries(*list.get());
        unknown_cast<Parameter>(parameter)->signalRangeChanged();
    };
    auto numbered = [](IListParam& list, const char* format, int32 count)
    {
        for (int32 i = 1; i <= count; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof(text), format, int(i));
            list.appendString(String(text), -1);
        }
    };
    const int32 auxCount = countDeviceChildren("aux");
    // The order of the entries fixes what an index means: 0 is the main output, 1 to 4 are the
    // subs and the auxes start at 5. With 10 auxes the list has 15 entries.
    fill(kOutputList,
         [&](IListParam& list)
         {
             list.appendString(String("Main L/R"), -1);
             numbered(list, "Sub %d", kSubCount);
             numbered(list, "Aux %d", auxCount);
         });
    fill(kDelayReferenceList,
         [&](IListParam& list)
         {
             list.appendString(String("Main L"), -1);
             list.appendString(String("Main R"), -1);
             numbered(list, "Sub %d", kSubCount);
         });
    fill(kDelayTargetList, [&](IListParam& list) { numbered(list, "Sub %d", kSubCount); });
}

void SonalyxServerComponent::activate()
{
    wizardActive = true;
    fillLists();
    // Paired with shutdown() at the end of deactivate(); the transfer function gets its engine
    // object from this factory.
    GetSonalyxFactory()->initialise();
    // Mute and a gain of 0 are set before the generator joins the engine, so that activating the
    // wizard does not start with a burst of noise.
    setValue(kGeneratorMute, 1.0, true);
    if (IParameter* gain = getParameter(kGeneratorGain))
        gain->setNormalized(0.0f, true);
    // Ports count from 0: with 32 line channels the microphone is port 44. When no "line" node is
    // found the count is 0 and the port is 12.
    const int32 microphonePort = countDeviceChildren("line") + kMicrophonePortOffset;
    delayFinder->attach(microphonePort);
    transferFunction->attach(microphonePort);
    AudioEngine& engine = AudioEngine::instance();
    engine.addProcessor(generator.get());
    levelMeter->reset();
    // Made anew at each activation because the port is fixed at construction and the number of
    // line channels may have changed. It writes into levelMeter through a plain pointer.
    levelProcessor = makeShared<LevelProcessor>(PortProcessor::kInput, microphonePort, 0, levelMeter.get());
    engine.addProcessor(levelProcessor.get());
    // A device lost while the wizard runs is named at once.
    engine.addObserver(this);
    // Has to follow delayFinder->attach(), since the check asks the delay finder for the
    // microphone's port.
    checkAudioDevice();
}

bool SonalyxServerComponent::checkAudioDevice()
{
    // The engine skips a processor whose port the device lacks without a word; here the user is
    // told, since nothing would be measured.
    AudioEngine& engine = AudioEngine::instance();
    std::string status;
    if (!engine.isDeviceOpen())
        status = engine.getDeviceTrouble().isEmpty() ? kNoAudioDevice : engine.getDeviceTrouble().toUtf8();
    else
    {
        const std::string name = engine.getDeviceName().toUtf8();
        const int32 microphonePort = delayFinder->getMicrophonePort();
        // The microphone is checked first and the first port that is missing is the one reported.
        // Port 44 on a device with 2 inputs reads "Input 45 is not on <device> (it has 2 inputs)".
        const struct
        {
            const char* kind;
            int32 port;
            int32 count;
        } needed[] = {{"Input", microphonePort, engine.countPorts(PortProcessor::kInput)},
                      {"Output", 0, engine.countPorts(PortProcessor::kOutput)}};
        for (const auto& port : needed)
        {
            // A port below 0 is no capture's (the wizard is not active).
            if (port.port < port.count)
                continue;
            // Counted from 1, as the device and JACK's patchbay name them.
            char text[256];
            std::snprintf(text, sizeof(text), "%s %d is not on %s (it has %d %s%s)", port.kind,
                          int(port.port + 1), name.c_str(), int(port.count),
                          port.kind[0] == 'I' ? "input" : "output", port.count == 1 ? "" : "s");
            status = text;
            break;
        }
    }
    // Written on success as well: the empty text clears the trouble of an earlier check.
    if (IParameter* parameter = getParameter(kAudioStatus))
        parameter->setValue(Variant(String::fromUTF8(status.c_str())), true);
    return status.empty();
}

std::string SonalyxServerComponent::getAudioStatus() const
{
    IParameter* parameter = getParameter(kAudioStatus);
    if (!parameter)
        return {};
    Variant value;
    parameter->getValue(value);
    return value.asString().toUtf8();
}

void SonalyxServerComponent::deactivate()
{
    // Cleared first, so that a trouble message from the engine during the shutdown below no longer
    // leads to a check in notify().
    wizardActive = false;
    cancelMeasurement();
    // "-- no device --" exits every remote app, also when it was selected already.
    if (valueOf(kClientList) != 0.0)
        setValue(kClientList, 0.0, true);
    else
        onClientSelected();
    // Releases the engine's transfer function object, which has to happen before the factory is
    // shut down at the end.
    transferFunction->stop();
    setValue(kGeneratorMute, 1.0, true);
    generator->setGain(0.0f);
    // The engine may not exist any more, hence the peek and the null checks. The wait blocks the
    // calling thread for 100 ms and is skipped without an open device, where no block would be
    // rendered.
    AudioEngine* engine = AudioEngine::peekInstance();
    if (engine && engine->isDeviceOpen())
        std::this_thread::sleep_for(std::chrono::milliseconds(kSilenceBeforeRemovalMs));
    if (engine)
    {
        engine->removeObserver(this);
        engine->removeProcessor(generator.get());
        if (levelProcessor)
            engine->removeProcessor(levelProcessor.get());
    }
    levelProcessor.reset();
    GetSonalyxFactory()->shutdown();
}

void SonalyxServerComponent::onPageChanged(int32 page)
{
    // A result still on its way belongs to the page being left, so it is cancelled before anything
    // of the new page is set up.
    cancelMeasurement();
    setValue(kAnalyze, 0.0, true);
    const int32 tab = int32(valueOf(kCurrentTab));
    if (pagePlaysNoise(tab, int32(valueOf(kAnalysisType)), page))
    {
        // The mute is cleared without an update and the fade to the current gain is started here
        // directly, over 500 ms.
        setValue(kGeneratorMute, 0.0, false);
        generator->fadeIn(float(valueOf(kGeneratorGain)), kFadeInMilliseconds);
    }
    else
        setValue(kGeneratorMute, 1.0, true);
    // The EQ view survives just on the room-analysis tab from page 3 on; going back to page 2 or
    // to another tab hides it.
    if (tab != kRoomAnalysisTab || page < 3)
        setValue(kShowEq, 0.0, false);
}

void SonalyxServerComponent::onAnalyze(bool on)
{
    switch (int32(valueOf(kCurrentTab)))
    {
    case kRoomAnalysisTab:
        // Each start tries the device again, one that was lost included.
        if (on)
            AudioEngine::instance().reopenDevice();
        if (on && !checkAudioDevice())
            break;
        if (on)
        {
            // The room analysis runs in two steps: the delay is measured first, and
            // onDelayMeasured() starts the transfer function with it once the answer is in.
            broadcastNotice("StartRoomAnalysis");
            startDelayMeasurement(Measurement::kRoomAnalysis);
        }
        else
        {
            // Switching off on this tab leaves a pending system-delay measurement alone; the
            // transfer function is stopped in any case.
            if (measurement == Measurement::kRoomAnalysis)
                cancelMeasurement();
            transferFunction->stop();
        }
        break;
    case kSystemDelayTab:
        // Pages up to 2 measure the reference and later pages the remote side. The purpose is
        // fixed now, so the answer reaches the right parameter. Switching off does nothing on this
        // tab.
        if (on)
            startDelayMeasurement(valueOf(kCurrentPage) > 2 ? Measurement::kRemoteDelay
                                                            : Measurement::kReferenceDelay);
        break;
    default:
        break;
    }
}

void SonalyxServerComponent::onGainChanged()
{
    // The parameter bounds what any client sends to its range; the generator takes no more.
    const float gain =
        valueOf(kGeneratorMute) > 0.0 ? 0.0f : std::clamp(float(valueOf(kGeneratorGain)), 0.0f, 1.0f);
    generator->setGain(gain);
    // The analysis needs a signal: with the gain at 0.5 but the mute set, the effective gain is 0
    // and "analyze" is disabled.
    if (IParameter* analyze = getParameter(kAnalyze))
        analyze->enable(gain > 0.0f);
}

void SonalyxServerComponent::onMuteChanged()
{
    // Muting takes the gain to 0 in one step, while unmuting fades up to the parameter's gain over
    // 500 ms.
    if (valueOf(kGeneratorMute) > 0.0)
        generator->setGain(0.0f);
    else
        generator->fadeIn(std::clamp(float(valueOf(kGeneratorGain)), 0.0f, 1.0f), kFadeInMilliseconds);
}

void SonalyxServerComponent::onDelayTimesChanged()
{
    const double reference = valueOf(kDelayTimeReference);
    const double remote = valueOf(kDelayTimeRemote);
    // A failed measurement (-1) on either side leaves nothing to apply.
    const bool measured = reference >= 0.0 && remote >= 0.0;
    // The value is the reference minus the remote delay: 12 ms and 10 ms give 2. A larger remote
    // delay gives a negative value with "applyDelay" still enabled.
    setValue(kDelayValue, measured ? reference - remote : -1.0, false);
    if (IParameter* apply = getParameter(kApplyDelay))
        apply->enable(measured);
}

void SonalyxServerComponent::onClientSelected()
{
    String selected;
    if (IParameter* list = getParameter(kClientList))
        list->getString(selected);
    // Clients are matched by their description, and each one gets a notice: a match is launched
    // and the others are told to exit. The "-- no device --" entry is meant to match none, which
    // ends all remotes.
    for (int32 i = 0; i < countClients(); ++i)
    {
        const ClientSubscription* client = getClientAt(i);
        const bool chosen = String::fromUTF8(client->clientDescription) == selected;
        sendNotice(chosen ? "LaunchRemote" : "ExitRemote", client->clientId);
    }
}

void SonalyxServerComponent::startDelayMeasurement(Measurement purpose)
{
    // At most one measurement is pending. The purpose is recorded after measure() accepts, which
    // relies on the answer arriving later from the main loop; if measure() refuses, the purpose
    // stays kNone.
    cancelMeasurement();
    if (delayFinder->measure())
        measurement = purpose;
}

void SonalyxServerComponent::cancelMeasurement()
{
    if (measurement == Measurement::kNone)
        return;
    // The purpose is cleared before the finder is told, so an answer that still arrives finds
    // kNone in onDelayMeasured() and is dropped.
    measurement = Measurement::kNone;
    delayFinder->cancel();
}

void SonalyxServerComponent::onDelayMeasured(float milliseconds)
{
    // The purpose is taken and cleared before acting, because the parameter updates below can run
    // further handlers, which then see no measurement pending.
    const Measurement purpose = measurement;
    measurement = Measurement::kNone;
    switch (purpose)
    {
    case Measurement::kRoomAnalysis:
        // A negative result means no delay was found, and then the transfer function is not
        // started. For the system delays the -1 is stored, and onDelayTimesChanged() disables
        // "applyDelay" for it.
        if (milliseconds >= 0.0f)
        {
            transferFunction->setDelay(milliseconds);
            transferFunction->start();
            setValue(kShowEq, 1.0, false);
        }
        break;
    case Measurement::kReferenceDelay:
        setValue(kDelayTimeReference, milliseconds, true);
        break;
    case Measurement::kRemoteDelay:
        setValue(kDelayTimeRemote, milliseconds, true);
        break;
    case Measurement::kNone:
        break;
    }
}

void SonalyxServerComponent::notify(ISubject* subject, IMessage& message)
{
    if (subject == static_cast<ISubject*>(delayFinder.get()))
    {
        if (isMessage(message, SonalyxDelayFinder::kDelayMeasured))
            onDelayMeasured(message.getArg(0).asFloat());
        return;
    }
    if (isMessage(message, AudioEngine::kDeviceTroubleChanged))
    {
        if (wizardActive)
            checkAudioDevice();
        return;
    }
    // Subscription messages come without a subject; anything that has one, or carries another id,
    // goes on to the root.
    MessageAttributes* attributes = subject ? nullptr : MessageAttributes::fromMessage(&message);
    const bool subscribing = attributes && std::strcmp(attributes->getId(), "SubscribeSpectrum") == 0;
    if (!subscribing && !(attributes && std::strcmp(attributes->getId(), "UnsubscribeSpectrum") == 0))
        return ServerRootComponent::notify(subject, message);
    const int32 clientId = attributes->getSenderId().asInt();
    // Requests from senders that are not registered as clients are ignored, so clientsChanged()
    // can later clear out each subscriber listed here.
    if (!findClient(clientId))
        return;
    // Kept in 64 bits until its range is checked. Narrowing first would turn 4294967301 into port
    // 5; unsubscribing clamps it to 0x7FFFFFFF instead, a port no spectrum server has. A negative
    // port means all ports there.
    const int64 port = attributes->getInt64("audioPortIndex");
    if (subscribing)
    {
        // A port beyond any device's is no port at all; it gets no spectrum server.
        if (port >= 0 && port <= 0xFFFF)
            subscribe(clientId, int32(port), attributes->getInt64("exclusive") != 0);
    }
    else
        unsubscribe(clientId, port < 0 ? -1 : int32(std::min<int64>(port, 0x7FFFFFFF)));
}

void SonalyxServerComponent::onIdle()
{
    ServerRootComponent::onIdle();
    setValue(kInputMeter, levelMeter->getFloatValues(0).getCurrent(), false);
}

void SonalyxServerComponent::clientsChanged()
{
    if (IParameter* parameter = getParameter(kClientList))
        if (UnknownPtr<IListParam> list(parameter); list)
        {
            list->removeAll();
            // Entry 0 stands for no remote, which is why deactivate() selects the value 0.
            list->appendString(String(kNoDeviceEntry), -1);
            for (int32 i = 0; i < countClients(); ++i)
            {
                const ClientSubscription* client = getClientAt(i);
                if (std::strcmp(client->clientType, kRemoteClientType) == 0)
                    list->appendString(String::fromUTF8(client->clientDescription), -1);
            }
            unknown_cast<Parameter>(parameter)->signalRangeChanged();
        }
    // Runs even when the list parameter is missing, because the subscriptions have to follow the
    // clients either way.
    dropVanishedClients();
}

void SonalyxServerComponent::sendNotice(const char* messageId, int32 clientId)
{
    MessageAttributes message(messageId);
    sendMessageTo(message, clientId);
}

void SonalyxServerComponent::broadcastNotice(const char* messageId)
{
    MessageAttributes message(messageId);
    MessagePacket packet(message, false);
    if (packet.isValid())
        broadcast(packet);
}

// Spectrum subscriptions

void SonalyxServerComponent::subscribe(int32 clientId, int32 port, bool exclusive)
{
    // Looks for the port's server and whether it lists the client already. An exclusive request
    // takes the client off the other ports in the same pass; servers emptied by that are deleted
    // after the loop, since erasing here would upset the iteration.
    SpectrumServer* chosen = nullptr;
    bool listed = false;
    for (const auto& server : spectrumServers)
    {
        if (server->getPort() == port)
        {
            if (server->lists(clientId))
                listed = true;
            else if (!chosen)
                chosen = server.get();
        }
        else if (exclusive)
            server->remove(clientId);
    }
    if (!listed)
    {
        // A new server is made when none serves this port and fewer than 32 exist. At the cap the
        // request ends without a reply.
        if (!chosen && countSpectrumServers() < kMaxSpectrumServers)
        {
            spectrumServers.push_back(std::make_unique<SpectrumServer>(*this, port));
            chosen = spectrumServers.back().get();
        }
        if (!chosen)
            return;
        chosen->add(clientId);
        chosen->start();
    }
    MessageAttributes reply("SubscribeSpectrumReply");
    reply.setInt64("audioPortIndex", port);
    reply.setInt64("fftSize", SpectrumProvider::kFFTSize);
    reply.setDouble("sampleRate", double(AudioEngine::instance().getSampleRate()));
    sendMessageTo(reply, clientId);
    if (exclusive)
        deleteIdleSpectrumServers();
}

void SonalyxServerComponent::unsubscribe(int32 clientId, int32 port)
{
    for (const auto& server : spectrumServers)
        if (port < 0 || server->getPort() == port)
            server->remove(clientId);
    deleteIdleSpectrumServers();
}

void SonalyxServerComponent::dropVanishedClients()
{
    for (const auto& server : spectrumServers)
    {
        // A copy, because remove() erases from the very vector this loop would otherwise walk
        // through.
        const std::vector<int32> subscribers = server->getSubscribers();
        for (int32 clientId : subscribers)
            if (!findClient(clientId))
                server->remove(clientId);
    }
    deleteIdleSpectrumServers();
}

void SonalyxServerComponent::deleteIdleSpectrumServers()
{
    std::erase_if(spectrumServers, [](const auto& server) { return server->getSubscribers().empty(); });
}

SonalyxServerComponent::SpectrumServer::SpectrumServer(SonalyxServerComponent& owner, int32 port)
    : owner(owner), port(port), provider(makeShared<SpectrumProvider>())
{
    // Room for one full chunk, 24 + 4 * 2048 = 8216 bytes, so that filling the buffer again for
    // each chunk does not allocate.
    stream.reserve(kSpectrumChunkHeaderBytes + sizeof(float) * kSpectrumChunkValues);
}

SonalyxServerComponent::SpectrumServer::~SpectrumServer()
{
    // The provider is reference-counted and calls back into this object, so it has to stop before
    // the object goes.
    provider->stop();
}

bool SonalyxServerComponent::SpectrumServer::lists(int32 clientId) const
{
    return std::find(subscribers.begin(), subscribers.end(), clientId) != subscribers.end();
}

bool SonalyxServerComponent::SpectrumServer::add(int32 clientId)
{
    if (lists(clientId))
        return false;
    subscribers.push_back(clientId);
    return true;
}

void SonalyxServerComponent::SpectrumServer::remove(int32 clientId)
{
    // An emptied server stops its analysis at once but stays in the owner's list until
    // deleteIdleSpectrumServers() runs.
    std::erase(subscribers, clientId);
    if (subscribers.empty())
        provider->stop();
}

bool SonalyxServerComponent::SpectrumServer::start()
{
    // A running provider is left as it is; one that is not active is tried again each time a new
    // subscriber is added.
    return provider->isActive() || provider->setPort(port, this);
}

void SonalyxServerComponent::SpectrumServer::receiveSpectrum(const float* values, int32 count)
{
    if (count <= 0)
        return;
    // Rounds up: 5000 values make 3 chunks of 2048, 2048 and 904 values.
    const int32 chunkCount = (count + kSpectrumChunkValues - 1) / kSpectrumChunkValues;
    for (int32 chunk = 0; chunk < chunkCount; ++chunk)
    {
        const int32 offset = chunk * kSpectrumChunkValues;
        const int32 chunkValues = std::min(kSpectrumChunkValues, count - offset);
        stream.clear();
        // Six 32-bit fields make up the 24-byte header. They give the chunk's number and its
        // offset, so a receiver can place it even if another chunk, sent as droppable, is lost.
        for (int32 field : {port, chunkCount, chunk, count, offset, chunkValues})
            put(stream, field);
        const auto* bytes = reinterpret_cast<const uint8*>(values + offset);
        stream.insert(stream.end(), bytes, bytes + sizeof(float) * size_t(chunkValues));
        for (int32 clientId : subscribers)
        {
            BinaryPacket packet;
            packet.init(kSpectrumChunkCode, stream.data(), uint32(stream.size()));
            packet.sourceId = owner.getServerId();
            packet.destinationId = clientId;
            owner.network().send(&packet, kSendDroppable);
        }
    }
}

} // namespace Vantorin::QX
