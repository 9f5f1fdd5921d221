/*
 * Keeps one audio device streaming for a set of processors and steers it by messages to itself. A
 * change to the set publishes a new list, then opens a device on the spot or posts a message, and
 * notify later fits the device's ports to the list. Opening means choosing a class, creating its
 * device, enabling ports and starting; a class that fails at creation or start gives way to the
 * next. The audio callback, process, shares the list pointer and two block counters with the main
 * thread.
 */
#include "app/audio/audioengine.h"

#include "Plugins/Ovado/audio/mediatypes.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/logevent.h"
#include "platform/base/icomponent.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include "platform/base/sharedptr.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// One byte per port, as the device takes its masks.
struct Masks
{
    std::vector<uint8> outputs;
    std::vector<uint8> inputs;

    Devices::PortMasks view()
    {
        return {int32(outputs.size()), int32(inputs.size()), outputs.data(), inputs.data()};
    }
    bool any() const
    {
        auto set = [](uint8 byte) { return byte != 0; };
        return std::any_of(outputs.begin(), outputs.end(), set) ||
               std::any_of(inputs.begin(), inputs.end(), set);
    }
};

// The audio-device service's driver list in the user's settings (the file its drivers are
// configured and chosen in), as the user should look for it.
std::string driverSettingsPath()
{
    // An empty XDG_CONFIG_HOME counts as unset. HOME=/home/user gives /home/user/.config; without
    // either variable the tilde stays literal, as the path is only shown to the user.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = config && *config ? std::string(config)
                             : home            ? std::string(home) + "/.config"
                                               : std::string("~/.config");
    return base + "/Vantorin/asiodrivers.conf";
}

// The same ports enabled, whatever non-zero value marks them.
bool sameMasks(const std::vector<uint8>& a, const std::vector<uint8>& b)
{
    // The size test comes first because std::equal reads as many bytes of b as a has. {1, 0}
    // matches {255, 0}.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](uint8 x, uint8 y) { return (x != 0) == (y != 0); });
}

} // namespace

// One version of the processor list, ordered by priority. Never changed once published: the
// audio thread may be reading it.
struct AudioEngine::ProcessorList
{
    std::vector<SharedPtr<PortProcessor>> items;
};

AudioEngine::AudioEngine() : Component(String(kName)), processors(new ProcessorList) {}

AudioEngine::~AudioEngine()
{
    GetSignalHandler().cancelMessages(static_cast<IObserver*>(static_cast<Component*>(this)));
    // terminate closed the device: no block can run any more.
    delete processors.load();
}

tresult AudioEngine::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(Devices::IDeviceHost, iid, object)
    ZYK_QUERY_INTERFACE(Devices::IAudioDeviceHost, iid, object)
    ZYK_QUERY_INTERFACE(Devices::IAudioDeviceProcessCallback, iid, object)
    return Component::queryInterface(iid, object);
}

const AudioEngine::ProcessorList& AudioEngine::currentList() const
{
    // Only the main thread writes the pointer, and this runs on the main thread.
    return *processors.load(std::memory_order_relaxed);
}

int32 AudioEngine::countProcessors() const
{
    return int32(currentList().items.size());
}

PortProcessor* AudioEngine::getProcessor(int32 index) const
{
    const auto& items = currentList().items;
    return index >= 0 && index < int32(items.size()) ? items[size_t(index)].get() : nullptr;
}

void AudioEngine::publish(std::unique_ptr<ProcessorList> next)
{
    const std::unique_ptr<const ProcessorList> previous(
        processors.exchange(next.release(), std::memory_order_seq_cst));
    // A block that counted itself before the exchange may still read the previous list; one
    // that counts itself later reads the new one (both orders are sequentially consistent).
    const uint64 started = blocksStarted.load(std::memory_order_seq_cst);
    // Less-than, not unequal, because newer blocks may finish meanwhile: with 7 started and 6
    // finished this waits for the seventh, and a count already at 9 ends it too. The previous list
    // is freed on return, after this wait.
    while (blocksFinished.load(std::memory_order_acquire) < started)
        std::this_thread::yield();
}

void AudioEngine::addProcessor(PortProcessor* processor)
{
    if (!processor)
        return;
    // Before the audio thread can see it: it must be ready to run once inserted.
    if (device)
        processor->prepare(device->getBufferSize(), device->getSampleRate());
    auto next = std::make_unique<ProcessorList>(currentList());
    // Stops at the first lower priority, so equals keep their order of arrival: a new 5 in 10, 5,
    // 5, 1 lands before the 1.
    auto place = std::find_if(next->items.begin(), next->items.end(),
                              [&](const SharedPtr<PortProcessor>& p)
                              { return p->getPriority() < processor->getPriority(); });
    next->items.insert(place, SharedPtr<PortProcessor>(processor));
    publish(std::move(next));
    onProcessorsChanged();
}

void AudioEngine::removeProcessor(PortProcessor* processor)
{
    auto next = std::make_unique<ProcessorList>(currentList());
    auto found = std::find_if(next->items.begin(), next->items.end(),
                              [&](const SharedPtr<PortProcessor>& p) { return p.get() == processor; });
    if (found != next->items.end())
    {
        next->items.erase(found);
        publish(std::move(next));
    }
    onProcessorsChanged();
}

String AudioEngine::getDeviceName() const
{
    return device ? deviceClassName : String();
}

int32 AudioEngine::countPorts(int32 direction) const
{
    UnknownPtr<Devices::IAudioPortDevice> ports(device);
    if (!ports)
        return 0;
    const int32 count = direction == PortProcessor::kInput ? ports->countInputPorts(MediaType::kAudio)
                                                           : ports->countOutputPorts(MediaType::kAudio);
    return std::max(count, 0);
}

float AudioEngine::getSampleRate()
{
    return device ? float(device->getSampleRate()) : kDefaultSampleRate;
}

void AudioEngine::post(const char* id)
{
    (new Message(id))->post(static_cast<IObserver*>(static_cast<Component*>(this)), -1);
}

void AudioEngine::onProcessorsChanged()
{
    // Opening happens within the call. With a device open, or no processor left, the work waits
    // for notify, so a caller can swap processors without the device closing in between.
    if (countProcessors() > 0 && !device)
        openDevice();
    else
        post(kProcessorsChanged);
}

bool AudioEngine::chooseDeviceClass()
{
    if (!deviceClass.isNull())
        return true;
    IPlugInManager& plugIns = GetPlugInManager();
    const String category(kDeviceCategory);
    const String maker(kMakerName);
    for (int32 i = 0, count = plugIns.countClasses(); i < count; i++)
    {
        ClassDesc description;
        if (!plugIns.getClassDescription(description, i) || description.category != category)
            continue;
        if (std::find(excludedClasses.begin(), excludedClasses.end(), description.classID) !=
            excludedClasses.end())
            continue;
        if (description.name.index(maker, false) < 0)
            continue;
        deviceClass = description.classID;
        deviceClassName = description.name;
        return true;
    }
    return false;
}

bool AudioEngine::createDevice()
{
    Devices::IAudioDevice* made = nullptr;
    if (GetPlugInManager().createInstance(deviceClass, Devices::IAudioDevice::iid,
                                          reinterpret_cast<void**>(&made)) != kResultOk ||
        !made)
        return false;
    // A device that is no component needs no start.
    if (UnknownPtr<IComponent> component(made); component)
    {
        if (component->initialize(static_cast<Devices::IDeviceHost*>(this)) != kResultOk)
        {
            // Undone here because device is not set yet, so closeDevice would do nothing for this
            // instance.
            component->terminate();
            GetPlugInManager().releaseInstance(made);
            return false;
        }
    }
    device = made;
    return true;
}

bool AudioEngine::openDevice()
{
    if (device)
        return true;
    if (deviceLost)
        return false;
    String failed;
    // Each failed pass excludes its class and clears the choice, so the loop ends when no
    // candidate is left. If A and B both fail, A is tried, then B, and the message names B.
    while (chooseDeviceClass())
    {
        if (createDevice())
        {
            // False leaves the class chosen and not excluded, since the processors may simply use
            // no port this device has.
            if (!configurePorts(false))
            {
                closeDevice();
                return false;
            }
            if (startDevice())
            {
                setDeviceTrouble(String());
                return true;
            }
            // A device that cannot stream would only look open: close it and try the next class.
            closeDevice();
        }
        failed = deviceClassName;
        excludedClasses.push_back(deviceClass);
        deviceClass = UIDBytes();
    }
    // Empty when the loop tried nothing, for example because every class was excluded earlier; the
    // trouble text then stays as it was.
    if (!failed.isEmpty())
    {
        String text = failed;
        text.append(String(" did not start: check its entry in "));
        text.append(String::fromUTF8(driverSettingsPath().c_str()));
        setDeviceTrouble(text);
    }
    return false;
}

void AudioEngine::reopenAfterReset()
{
    if (countProcessors() == 0 || deviceLost)
        return;
    // The class that asked for the reset, once more: when it cannot be made any more its
    // device went away (it may come back), which is no fault of the class.
    if (!deviceClass.isNull() && !createDevice())
    {
        // The class stays chosen and is not excluded, so reopenDevice tries it first; until then
        // the flag keeps openDevice from turning to another class.
        deviceLost = true;
        String text("Audio device lost: ");
        text.append(deviceClassName);
        LogEvent(text, 1).log();
        setDeviceTrouble(text);
        return;
    }
    if (device && !configurePorts(false))
    {
        closeDevice();
        return;
    }
    if (device && startDevice())
    {
        setDeviceTrouble(String());
        return;
    }
    // Comes here with a null device if no class was chosen, or with one that would not start.
    // openDevice then gives the kept class one more try before excluding it and going on.
    closeDevice();
    openDevice();
}

bool AudioEngine::reopenDevice()
{
    deviceLost = false;
    return device || (countProcessors() > 0 && openDevice());
}

void AudioEngine::setDeviceTrouble(const String& text)
{
    if (text == deviceTrouble)
        return;
    // Stored before the signal, so an observer that calls getDeviceTrouble in response reads the
    // new text.
    deviceTrouble = text;
    Message changed(kDeviceTroubleChanged);
    signal(changed);
}

bool AudioEngine::startDevice()
{
    UnknownPtr<Devices::IAudioPortDevice> ports(device);
    if (!ports || ports->prepare() != kResultOk)
        return false;
    // Read after the device is prepared and handed to the processors before start, because blocks
    // may arrive from then on.
    const int32 blockSize = device->getBufferSize();
    const double sampleRate = device->getSampleRate();
    for (const SharedPtr<PortProcessor>& processor : currentList().items)
        processor->prepare(blockSize, sampleRate);
    return ports->start() == kResultOk;
}

bool AudioEngine::configurePorts(bool restart)
{
    UnknownPtr<Devices::IAudioPortDevice> ports(device);
    if (!ports)
        return false;
    const UIDBytes& audio = MediaType::kAudio;
    const int32 outputCount = std::max(ports->countOutputPorts(audio), 0);
    const int32 inputCount = std::max(ports->countInputPorts(audio), 0);
    Masks wanted{std::vector<uint8>(size_t(outputCount), 0), std::vector<uint8>(size_t(inputCount), 0)};
    for (const SharedPtr<PortProcessor>& processor : currentList().items)
    {
        const int32 index = processor->getPortIndex();
        std::vector<uint8>& mask =
            processor->getDirection() == PortProcessor::kInput ? wanted.inputs : wanted.outputs;
        // Ports the device lacks are passed over, and processors sharing a port set one entry.
        // With 4 outputs and 2 inputs, processors on output 1, output 1 and input 5 give outputs
        // {0, 1, 0, 0} and inputs {0, 0}.
        if (index >= 0 && index < int32(mask.size()))
            mask[size_t(index)] = 1;
    }
    if (!wanted.any())
        return false;

    if (restart)
    {
        Masks current{std::vector<uint8>(size_t(outputCount), 0), std::vector<uint8>(size_t(inputCount), 0)};
        Devices::PortMasks view = current.view();
        // The device fills current through the view's pointers. Equal masks then spare the stream
        // an interruption, as when a second processor joins a port in use.
        ports->getActivePorts(view, audio);
        if (sameMasks(current.outputs, wanted.outputs) && sameMasks(current.inputs, wanted.inputs))
            return true;
    }
    // Noted before the stop, so that a device that was idle is not started below. On an opening
    // only the ports are set, and startDevice does the rest.
    const bool wasRunning = ports->isRunning();
    if (wasRunning)
        ports->stop();
    if (restart)
        ports->dispose();
    ports->setActivePorts(wanted.view(), audio);
    if (restart)
        ports->prepare();
    if (wasRunning)
        ports->start();
    return true;
}

void AudioEngine::closeDevice()
{
    if (!device)
        return;
    if (UnknownPtr<Devices::IAudioPortDevice> ports(device); ports)
    {
        if (ports->isRunning())
            ports->stop();
        ports->dispose();
    }
    if (UnknownPtr<IComponent> component(device); component)
        component->terminate();
    Devices::IAudioDevice* closing = device;
    device = nullptr;
    GetPlugInManager().releaseInstance(closing);
}

tresult AudioEngine::terminate()
{
    // Closing comes first, so that a reset requested while the device shuts down is cancelled too.
    closeDevice();
    GetSignalHandler().cancelMessages(static_cast<IObserver*>(static_cast<Component*>(this)));
    return Component::terminate();
}

void AudioEngine::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, kRequestReset))
    {
        closeDevice();
        reopenAfterReset();
        return;
    }
    if (isMessage(message, kProcessorsChanged))
    {
        // Goes by the list at delivery, not at posting: after three quick changes with a device
        // open, the first message sets the ports and the other two find the masks equal.
        if (countProcessors() == 0)
        {
            closeDevice();
            setDeviceTrouble(String());
        }
        else if (device)
        {
            if (!configurePorts(true))
                closeDevice();
        }
        else
            openDevice();
        return;
    }
    Component::notify(subject, message);
}

tresult AudioEngine::requestReset(Devices::IAudioPortDevice*)
{
    // Posting lets the device return from this call before it is closed; closing it here would
    // release it while its own code is still running.
    post(kRequestReset);
    return kResultOk;
}

tresult AudioEngine::process(const Devices::ProcessTimeInfo* timeInfo, const Devices::PortBufferSet* ports)
{
    // The processors take 32-bit float samples, which is what the engine leaves the device at.
    if (!timeInfo || !ports || ports->precision != 0)
        return kResultOk;
    // Counted before the list is read, so that a list change waits for this block.
    blocksStarted.fetch_add(1, std::memory_order_seq_cst);
    // Processors on the same port work on one buffer, so each gets the samples as those ahead of
    // it left them.
    for (const SharedPtr<PortProcessor>& processor : processors.load(std::memory_order_seq_cst)->items)
    {
        const bool input = processor->getDirection() == PortProcessor::kInput;
        const int32 count = input ? ports->inputCount : ports->outputCount;
        const Devices::PortBufferEntry* entries = input ? ports->inputs : ports->outputs;
        const int32 index = processor->getPortIndex();
        // Until the ports follow a list change, a block may lack a processor's port; that
        // processor just misses the block.
        if (!entries || index < 0 || index >= count)
            continue;
        const Devices::PortBufferEntry& port = entries[index];
        if (port.channelCount < 1 || !port.channels || !port.channels[0])
            continue;
        processor->process(static_cast<float*>(port.channels[0]), ports->frames, *timeInfo);
    }
    // Nothing between the two counts may leave the function, so unusable ports are skipped with
    // continue: a block started but not finished would keep publish waiting forever. The release
    // pairs with the acquire there, so the list is no longer read when it is freed.
    blocksFinished.fetch_add(1, std::memory_order_release);
    return kResultOk;
}

} // namespace Vantorin::QX
