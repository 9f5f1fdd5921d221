/*
 * Turns the driver's channels into host ports and streams blocks through a layout that prepare
 * fixes: one driver buffer record per active channel, plus tables that lead the host from a port
 * to its samples. The calls go initialize, prepare, start, stop, dispose, terminate. Both block
 * callbacks end in bufferSwitchTimeInfo, which reads that layout on the driver's thread, so the
 * main thread may change it just while no block runs. The atomics running and inFlight keep the
 * two threads apart, while overload, resetRequested and cachedSampleRate carry news between them.
 */
#include "Plugins/Ovado/asio/asioaudiodevice.h"

#include "Plugins/Ovado/audio/audiotoolbox.h"
#include "Plugins/Ovado/audio/mediatypes.h"
#include "framework/core/objects/debug.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace Zyk
{

using namespace Asio;
using Devices::PortBufferEntry;
using Devices::PortInfo;

namespace
{

// The rates a device offers, each when the driver can run it, in this order.
constexpr double kProbedRates[] = {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0};

constexpr double kRateWithoutDriver = 44100.0;
constexpr int32 kDriverNameBytes = 32;
constexpr int32 kEngineVersion = 2;
// ASIO's input-monitor gain of 0 dB, and the factor from a linear gain to it.
constexpr double kMonitorUnityGain = 0x20000000;
constexpr double kMonitorFullScale = 2147483648.0; // 2^31
// 2^31 itself does not fit an int32, so the clamps in setInputMonitor end one below full scale.
constexpr double kMonitorLargest = 0x7FFFFFFF;

// How the toolbox converts one sample type: the converter's format, or none.
struct ChannelFormat
{
    bool converted;
    int32 sampleKind; // SampleType of the toolbox
    int32 bits;
    bool swapped; // the channel's byte order is the reverse of this machine's
    int32 bitDepth;
};

// The MSB types are marked as swapped, which holds on a little-endian machine. The 32-bit
// containers with 16 to 24 used bits get no converter but still report a depth of 32, so bitDepth
// cannot be derived from bits.
ChannelFormat formatOf(ASIOSampleType type)
{
    switch (type)
    {
    case ASIOSTInt16MSB:
        return {true, kSignedSamples, 16, true, 16};
    case ASIOSTInt24MSB:
        return {true, kSignedSamples, 24, true, 24};
    case ASIOSTInt32MSB:
        return {true, kSignedSamples, 32, true, 32};
    case ASIOSTFloat32MSB:
        return {true, kFloatSamples, 32, true, 32};
    case ASIOSTFloat64MSB:
        return {true, kFloatSamples, 64, true, 64};
    case ASIOSTInt32MSB16:
    case ASIOSTInt32MSB18:
    case ASIOSTInt32MSB20:
    case ASIOSTInt32MSB24:
    case ASIOSTInt32LSB16:
    case ASIOSTInt32LSB18:
    case ASIOSTInt32LSB20:
    case ASIOSTInt32LSB24:
        return {false, 0, 0, false, 32};
    case ASIOSTInt16LSB:
        return {true, kSignedSamples, 16, false, 16};
    case ASIOSTInt24LSB:
        return {true, kSignedSamples, 24, false, 24};
    case ASIOSTInt32LSB:
        return {true, kSignedSamples, 32, false, 32};
    case ASIOSTFloat32LSB:
        return {true, kFloatSamples, 32, false, 32};
    case ASIOSTFloat64LSB:
        return {true, kFloatSamples, 64, false, 64};
    default:
        // An unknown type is read as 16-bit samples in this machine's order.
        return {true, kSignedSamples, 16, false, 32};
    }
}

} // namespace

// Builds a converter for a single channel, since ASIO hands over each channel in a buffer of its
// own. When no toolbox of its own can be made, the shared instance makes the converter instead.
AsioChannel::AsioChannel(ASIOSampleType type) : sampleType(type)
{
    const ChannelFormat format = formatOf(type);
    if (!format.converted)
        return;
    auto toolBox =
        SharedPtr<IAudioToolBox>::adopt(AudioToolBox::createToolBox(AudioToolBox::kClass.getClassID()));
    IAudioToolBox& maker = toolBox ? *toolBox : static_cast<IAudioToolBox&>(AudioToolBox::getInstance());
    converter = SharedPtr<IFloatConverter>::adopt(
        maker.createConverter(format.sampleKind, format.bits, 1, format.swapped ? 1 : 0));
}

int32 AsioChannel::getBitDepth(ASIOSampleType sampleType)
{
    return formatOf(sampleType).bitDepth;
}

void AsioAudioDevice::StreamingHooks::stopWaitStep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopWaitStepMs));
}

AsioAudioDevice::AsioAudioDevice(const UIDBytes& classID) : driverClassID(classID) {}

AsioAudioDevice::~AsioAudioDevice()
{
    // The clients hold this device without being retained by it, so they must hear of its end
    // before any of it is torn down. After terminate the list is already empty and this does
    // nothing.
    releaseMonitorClients();
    // Closing the driver ends its streaming thread; only then is the callback set free of
    // this device, which a host that never disposed leaves bound.
    if (driver)
        AsioDriverManager::instance().closeDriver(driver);
    AsioDriverManager::releaseCallbacks(this);
}

tresult AsioAudioDevice::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAsioAudioDevice, iid, object)
    return AudioDevice::queryInterface(iid, object);
}

// Opens the driver, then reads its channels, rates and buffer size, in that order, into the lists
// the base class serves. A failed init leaves the driver pointer set, so terminate or the
// destructor still closes it.
tresult AsioAudioDevice::initialize(IUnknown* context)
{
    driver = AsioDriverManager::instance().openDriver(driverClassID);
    if (!driver)
    {
        debugWarning("Could not create ASIO driver instance\n");
        return kResultFalse;
    }
    // The desktop layer keeps no main window that a driver could own its dialogs by.
    if (!driver->init(nullptr))
    {
        debugWarning("Could not initialize ASIO driver\n");
        return kResultFalse;
    }
    // This first call is a probe: ASE_OK means the driver makes use of the signal, and each
    // processed block then ends with it.
    postOutput = driver->outputReady() == ASE_OK;

    int32 numInputs = 0;
    int32 numOutputs = 0;
    driver->getChannels(&numInputs, &numOutputs);
    if (numOutputs == 0)
        debugWarning("No outputs found in ASIO driver\n");
    // One loop covers both directions, inputs first. With 2 inputs and 4 outputs, i = 3 is not
    // below 2, so it is output channel 3 - 2 = 1.
    for (int32 i = 0; i < numInputs + numOutputs; i++)
    {
        ASIOChannelInfo info;
        info.isInput = i < numInputs ? ASIOTrue : ASIOFalse;
        info.channel = info.isInput ? i : i - numInputs;
        driver->getChannelInfo(&info);
        // The driver's name is not trusted to be terminated.
        char name[kDriverNameBytes + 1] = {};
        std::memcpy(name, info.name, kDriverNameBytes);
        auto channel = SharedPtr<AsioChannel>::adopt(new AsioChannel(info.type));
        channel->info.name.appendCString(kEncodingUTF8, name);
        // The first two channels of each direction start out active, which gives a stereo pair
        // without any choice by the host.
        if (info.channel == 0 || info.channel == 1)
            channel->info.flags |= PortInfo::kActive | PortInfo::kDefault;
        (info.isInput ? inputPorts : outputPorts).push_back(channel);
    }

    sampleRates.clear();
    for (double rate : kProbedRates)
        if (driver->canSampleRate(rate) == ASE_OK)
            sampleRates.push_back(rate);

    int32 minSize = 0;
    int32 maxSize = 0;
    int32 preferred = 0;
    int32 granularity = 0;
    // Of the four answers just the preferred size is used. It becomes the single entry of
    // bufferSizes and the one size that setBufferSize accepts.
    driver->getBufferSize(&minSize, &maxSize, &preferred, &granularity);
    bufferSizes.assign(1, preferred);
    bufferSize = preferred;
    return AudioDevice::initialize(context);
}

void AsioAudioDevice::releaseMonitorClients()
{
    // Each client leaves the list before it is told, so one that calls removeMonitorClient from
    // deviceTerminated finds itself gone already. The list has to allow removal while it is being
    // walked.
    monitorClients.forEach(
        [this](IAsioMonitorClient* client)
        {
            monitorClients.remove(client);
            client->deviceTerminated();
        });
}

tresult AsioAudioDevice::terminate()
{
    releaseMonitorClients();
    if (driver)
    {
        AsioDriverManager::instance().closeDriver(driver);
        driver = nullptr;
    }
    // The driver pointer is null by now. Were buffersCreated left set, a later dispose would call
    // disposeBuffers through it.
    buffersCreated = false;
    running.store(false);
    return AudioDevice::terminate();
}

AsioChannel* AsioAudioDevice::getChannel(int32 direction, int32 index) const
{
    const PortList& ports = direction == kInput ? inputPorts : outputPorts;
    if (index < 0 || index >= int32(ports.size()))
        return nullptr;
    // Every port of this device is one of its channels.
    return static_cast<AsioChannel*>(ports[size_t(index)].get());
}

// Lays out everything a block needs, so that the block path itself has nothing to allocate, and
// hands the driver its buffer records last. The port activity is sampled here once; a port
// switched on later has no driver buffer until the next prepare.
tresult AsioAudioDevice::prepare()
{
    if (!driver)
        return kResultFalse;
    // From here on getSampleRate asks the driver again instead of answering from the cache.
    resetRequested.store(false);
    const ASIOCallbacks* callbacks = AsioDriverManager::acquireCallbacks(this);
    if (!callbacks)
    {
        debugWarning("Could not get callbacks for ASIO driver\n");
        return kResultFalse;
    }

    const int32 outputCount = int32(outputPorts.size());
    const int32 inputCount = int32(inputPorts.size());
    std::vector<uint8> outputMask(size_t(outputCount), 0);
    std::vector<uint8> inputMask(size_t(inputCount), 0);
    Devices::PortMasks masks{outputCount, inputCount, outputMask.data(), inputMask.data()};
    // The masks point into the two vectors above, so this call fills outputMask and inputMask, one
    // byte per port.
    getActivePorts(masks, MediaType::kAudio);
    const int32 inputs =
        int32(std::count_if(inputMask.begin(), inputMask.end(), [](uint8 m) { return m != 0; }));
    const int32 outputs =
        int32(std::count_if(outputMask.begin(), outputMask.end(), [](uint8 m) { return m != 0; }));
    if (inputs + outputs == 0)
    {
        debugWarning("No active ports for ASIO driver\n");
        return kResultFalse;
    }

    bufferInfos.clear();
    bufferInfos.reserve(size_t(inputs + outputs));
    // These four vectors get their full size before the loop because portBuffers points into the
    // entries and each entry points into its table. Growing one afterwards would leave the host
    // with dangling pointers.
    outputEntries.assign(size_t(outputCount), PortBufferEntry{});
    inputEntries.assign(size_t(inputCount), PortBufferEntry{});
    outputTables.assign(size_t(outputCount), PortTable{});
    inputTables.assign(size_t(inputCount), PortTable{});
    portBuffers = {outputCount, inputCount, bufferSize, precision, outputEntries.data(), inputEntries.data()};
    // Inputs must come first, since the block finds them at 0 to activeInputs - 1 and the outputs
    // after them. With inputs 0 and 3 and outputs 0 and 1 active, the records are in 0, in 3, out
    // 0, out 1.
    for (int32 direction : {int32(kInput), int32(kOutput)})
    {
        const std::vector<uint8>& mask = direction == kInput ? inputMask : outputMask;
        std::vector<PortBufferEntry>& entries = direction == kInput ? inputEntries : outputEntries;
        std::vector<PortTable>& tables = direction == kInput ? inputTables : outputTables;
        for (size_t i = 0; i < mask.size(); i++)
        {
            // An inactive port keeps an entry of one channel whose sample pointer is null, so port
            // numbers stay valid as indices into the entries.
            entries[i].channelCount = 1;
            entries[i].channels = tables[i].data();
            if (!mask[i])
                continue;
            ASIOBufferInfo info;
            info.isInput = direction == kInput ? ASIOTrue : ASIOFalse;
            info.channelNum = int32(i);
            bufferInfos.push_back(info);
            AudioBuffer& buffer = getChannel(direction, int32(i))->buffer;
            buffer.resize(bufferSize, 1, precision, true);
            tables[i][0] = buffer.getData().channels[0];
        }
    }

    // The driver writes the addresses of its two buffer halves into bufferInfos, where the block
    // later picks one by index. A callback that arrives before start finds running cleared and
    // leaves.
    if (driver->createBuffers(bufferInfos.data(), int32(bufferInfos.size()), bufferSize, callbacks) != ASE_OK)
    {
        debugWarning("Buffer creation failed for ASIO driver\n");
        return kResultFalse;
    }
    buffersCreated = true;
    activeInputs = inputs;
    activeOutputs = outputs;
    // The first block has no earlier sample position to be compared with.
    firstBuffer = true;
    return kResultOk;
}

// Drops the layout and the samples together, as portBuffers holds raw pointers into the vectors
// emptied here. No block may be in flight when this runs.
void AsioAudioDevice::freePortBuffers()
{
    bufferInfos.clear();
    outputEntries.clear();
    inputEntries.clear();
    outputTables.clear();
    inputTables.clear();
    portBuffers = {};
    activeInputs = activeOutputs = 0;
    for (const PortList* ports : {&outputPorts, &inputPorts})
        for (const SharedPtr<Devices::DevicePort>& port : *ports)
            static_cast<AsioChannel*>(port.get())->buffer.freeSamples();
}

tresult AsioAudioDevice::dispose()
{
    // A running block still uses the driver's buffers and the port samples, so nothing is freed
    // under it. The caller has to get a successful stop first.
    if (inFlight.load() != 0)
    {
        debugWarning("ASIO buffers kept: a buffer switch is still running\n");
        return kResultFalse;
    }
    if (buffersCreated)
    {
        driver->disposeBuffers();
        buffersCreated = false;
    }
    // This and the release below also run when no driver buffers exist, so dispose gives back the
    // layout and the callback slot of a prepare that failed halfway.
    freePortBuffers();
    AsioDriverManager::releaseCallbacks(this);
    return kResultOk;
}

// A device that is already running answers success without touching the driver, and one without
// buffers is refused.
tresult AsioAudioDevice::start()
{
    if (inFlight.load() != 0)
        return kResultFalse;
    if (!running.load() && buffersCreated)
    {
        sampleCounter = 0;
        // The flag is set after the driver has accepted the start, so blocks delivered in between
        // leave unprocessed.
        if (driver->start() == ASE_OK)
            running.store(true);
    }
    return running.load() ? kResultOk : kResultFalse;
}

// Stops the driver, clears running so that newly arriving blocks leave at once, then waits for
// those already counted. The wait also runs when running was clear on entry, which lets a second
// call finish a stop that timed out.
tresult AsioAudioDevice::stop()
{
    if (running.load())
    {
        driver->stop();
        running.store(false);
    }
    // A block counted before running was cleared may still be converting or processing.
    for (int32 step = 0; inFlight.load() != 0; step++)
    {
        // With the default step this gives up after 1000 sleeps of 5 ms, at least five seconds.
        if (step == kStopWaitSteps)
        {
            debugWarning("ASIO driver stop timed out: a buffer switch is still running\n");
            return kResultFalse;
        }
        if (hooks)
            hooks->stopWaitStep();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopWaitStepMs));
    }
    return kResultOk;
}

tresult AsioAudioDevice::setBufferSize(int32 frames)
{
    return frames == bufferSize ? kResultOk : kResultFalse;
}

// For a buffer of 256 frames, a reported 300 stays 300, 100 becomes 256 and 0 becomes 512. Both
// values start at zero, so a driver that writes nothing counts as reporting none.
int32 AsioAudioDevice::getLatency(int32 direction) const
{
    if (!driver)
        return 2 * bufferSize;
    int32 input = 0;
    int32 output = 0;
    driver->getLatencies(&input, &output);
    // A driver that reports less than a buffer is taken to mean a buffer, and none at all two.
    const int32 latency = direction == kInput ? input : output;
    if (latency >= bufferSize)
        return latency;
    return latency == 0 ? 2 * bufferSize : bufferSize;
}

// Answers -1 if a reset is requested before any rate was read or set.
double AsioAudioDevice::getSampleRate()
{
    // After a reset request the driver may be reconfiguring; the host reopens the device first.
    if (resetRequested.load())
        return cachedSampleRate.load();
    double rate = kRateWithoutDriver;
    if (driver)
        driver->getSampleRate(&rate);
    // The block path falls back on this value when the driver's time record carries no rate, hence
    // the atomic.
    cachedSampleRate.store(rate);
    return rate;
}

// A refused rate yields failure even when one of the offered rates is then accepted, so the caller
// must read back the rate in force.
tresult AsioAudioDevice::setSampleRate(double rate)
{
    if (!driver)
        return kResultFalse;
    if (driver->setSampleRate(rate) == ASE_OK)
    {
        cachedSampleRate.store(rate);
        return kResultOk;
    }
    // Leave the driver at a rate this device offers.
    for (double offered : sampleRates)
        if (driver->setSampleRate(offered) == ASE_OK)
            break;
    return kResultFalse;
}

// The first input port speaks for the whole device, active or not. A device without inputs answers
// 16.
int32 AsioAudioDevice::getBitDepth()
{
    const AsioChannel* first = getChannel(kInput, 0);
    return first ? AsioChannel::getBitDepth(first->sampleType) : 16;
}

// Works through the tables prepare made and changes just the sample pointers in them, so the
// entries and portBuffers stay valid. The pointers must be fetched again because a resize may move
// the samples.
void AsioAudioDevice::bindPortBuffers(int32 direction)
{
    std::vector<PortTable>& tables = direction == kInput ? inputTables : outputTables;
    for (size_t i = 0; i < tables.size(); i++)
    {
        AsioChannel* channel = getChannel(direction, int32(i));
        tables[i][0] = nullptr;
        if (channel && (channel->info.flags & PortInfo::kActive))
        {
            channel->buffer.resize(bufferSize, 1, precision, true);
            tables[i][0] = channel->buffer.getData().channels[0];
        }
    }
}

tresult AsioAudioDevice::setPrecision(int32 newPrecision)
{
    if (newPrecision != 0 && newPrecision != 1)
        return Devices::kInvalidArgument;
    // The block path casts the port tables to float or double by precision, so a change in
    // mid-stream would have it read samples of the wrong width.
    if (running.load())
        return kResultFailed;
    if (newPrecision == precision)
        return kResultOk;
    precision = newPrecision;
    portBuffers.precision = newPrecision;
    // Without driver buffers there is nothing to bind, and the next prepare sizes the samples by
    // the new precision.
    if (buffersCreated)
    {
        bindPortBuffers(kOutput);
        bindPortBuffers(kInput);
    }
    return kResultOk;
}

tresult AsioAudioDevice::showControlPanel()
{
    if (driver)
    {
        // An exception thrown from the driver's dialog ends here and does not reach the host,
        // which gets success either way.
        try
        {
            driver->controlPanel();
        }
        catch (...)
        {
        }
    }
    return kResultOk;
}

// Serves a driver that calls without a time record: one is built from the driver's position and
// rate and passed on, so a single function processes blocks. A speed of 1.0 is normal playback.
void AsioAudioDevice::bufferSwitch(int32 index, ASIOBool directProcess)
{
    ASIOTime time;
    time.timeInfo.speed = 1.0;
    if (driver)
    {
        driver->getSamplePosition(&time.timeInfo.samplePosition, &time.timeInfo.systemTime);
        driver->getSampleRate(&time.timeInfo.sampleRate);
    }
    bufferSwitchTimeInfo(&time, index, directProcess);
}

// Reports the new rate first and then asks for a reset, so that the host reopens the device at
// that rate. The casts choose which of the device's interfaces the host receives.
void AsioAudioDevice::sampleRateDidChange(ASIOSampleRate rate)
{
    if (audioDeviceHost)
        audioDeviceHost->sampleRateChanged(static_cast<IAudioDevice*>(this), float(rate));
    if (deviceHost)
        deviceHost->requestReset(static_cast<IAudioPortDevice*>(this));
}

int32 AsioAudioDevice::asioMessage(int32 selector, int32 value, void*, double*)
{
    switch (selector)
    {
    case kAsioSelectorSupported:
        // Here value holds the selector the driver asks about, not an argument of it.
        switch (value)
        {
        case kAsioEngineVersion:
        case kAsioResetRequest:
        case kAsioResyncRequest:
        case kAsioLatenciesChanged:
        case kAsioSupportsTimeInfo:
        case kAsioSupportsInputMonitor:
        case kAsioOverload:
            return 1;
        default:
            return 0;
        }
    case kAsioEngineVersion:
        return kEngineVersion;
    case kAsioResetRequest:
        if (deviceHost)
            deviceHost->requestReset(static_cast<IAudioPortDevice*>(this));
        // Keeps getSampleRate away from the driver until the next prepare.
        resetRequested.store(true);
        return 1;
    case kAsioResyncRequest:
        debugWarning("ASIO resync request");
        return 0;
    case kAsioLatenciesChanged:
        if (audioDeviceHost)
            audioDeviceHost->latenciesChanged(static_cast<IAudioDevice*>(this));
        return 1;
    case kAsioSupportsTimeInfo:
    case kAsioSupportsInputMonitor:
        return 1;
    case kAsioOverload:
        // Remembered until a block takes it and reports a discontinuity, because this call may
        // come on a different thread from the blocks.
        overload.store(true);
        return 0;
    default:
        return 0;
    }
}

// Runs one block: active inputs into the port buffers, time record, host callback, active outputs
// back to the driver. The index names the half of the double buffer that belongs to the host now.
ASIOTime* AsioAudioDevice::bufferSwitchTimeInfo(ASIOTime* params, int32 index, ASIOBool)
{
    // Counted before running is read, both in one total order with stop's clearing of running
    // and its reading of the count: either this block sees running cleared and leaves, or stop
    // sees it counted and waits for it.
    inFlight.fetch_add(1);
    if (hooks)
        hooks->blockCounted();
    if (!running.load() || !params || (index != 0 && index != 1))
    {
        // Each way out must undo the count. One missed decrement would make stop time out and
        // start and dispose refuse from then on.
        inFlight.fetch_sub(1);
        return params;
    }

    for (int32 k = 0; k < activeInputs; k++)
    {
        // Here k counts active channels while channelNum is the port number. With inputs 0 and 3
        // active, k = 1 leads to port 3.
        const ASIOBufferInfo& info = bufferInfos[size_t(k)];
        AsioChannel* channel = getChannel(kInput, info.channelNum);
        const void* samples = info.buffers[index];
        // A channel without a converter is passed over, and its port buffer keeps what it held.
        if (!channel || !samples || !channel->converter)
            continue;
        void** table = inputEntries[size_t(info.channelNum)].channels;
        if (precision == 1)
            channel->converter->toDouble(reinterpret_cast<double* const*>(table), samples, bufferSize, 1);
        else
            channel->converter->toFloat(reinterpret_cast<float* const*>(table), samples, bufferSize, 1);
    }

    const AsioTimeInfo& driverTime = params->timeInfo;
    // The driver counts nanoseconds and the host gets seconds: 2500000000 becomes 2.5.
    const double systemTime = double(asioToInt64(driverTime.systemTime)) * 1e-9;
    int64 samplePosition = asioToInt64(driverTime.samplePosition);
    // Zero is taken as no position given, and the device counts for itself: with 256 frames the
    // blocks are at 0, 256, 512. A driver that does report and truly starts at 0 uses the counter
    // just for that block.
    if (samplePosition == 0)
    {
        samplePosition = sampleCounter;
        sampleCounter += bufferSize;
    }
    timeInfo.flags = 0;
    if (firstBuffer)
        firstBuffer = false;
    else
    {
        // With 256 frames, a block at 768 after one at 512 is continuous, while one at 1024 is
        // flagged.
        if (samplePosition - timeInfo.samplePosition != bufferSize)
            timeInfo.flags |= Devices::ProcessTimeInfo::kDiscontinuity;
        // The exchange clears the mark, so an overload flags one block. One noted before the first
        // block is not taken there and flags the second.
        if (overload.exchange(false))
            timeInfo.flags |= Devices::ProcessTimeInfo::kDiscontinuity;
    }
    timeInfo.systemTime = systemTime;
    timeInfo.samplePosition = samplePosition;
    const double rate = double(float(driverTime.sampleRate));
    timeInfo.sampleRate = rate != 0.0 ? rate : cachedSampleRate.load();

    if (processCallback)
        processCallback->process(&timeInfo, &portBuffers);

    // The output records follow the inputs. They are converted even without a process callback,
    // from whatever the port buffers hold.
    for (int32 k = activeInputs; k < activeInputs + activeOutputs; k++)
    {
        const ASIOBufferInfo& info = bufferInfos[size_t(k)];
        AsioChannel* channel = getChannel(kOutput, info.channelNum);
        void* samples = info.buffers[index];
        if (!channel || !samples || !channel->converter)
            continue;
        void** table = outputEntries[size_t(info.channelNum)].channels;
        if (precision == 1)
            channel->converter->fromDouble(samples, reinterpret_cast<const double* const*>(table), bufferSize,
                                           1);
        else
            channel->converter->fromFloat(samples, reinterpret_cast<const float* const*>(table), bufferSize,
                                          1);
    }

    // Tells the driver that this half is complete, so it must come after the last output
    // conversion.
    if (postOutput)
        driver->outputReady();
    // Once the count drops, stop may return and dispose may free the buffers, so no member may be
    // touched after this.
    inFlight.fetch_sub(1);
    return params;
}

// Counts active ports up to and including index, then subtracts one. With ports 0, 2 and 3 active,
// index 2 gives 1; the inactive index 1 gives 0, the nearest active port before it.
int32 AsioAudioDevice::countActiveBefore(int32 direction, int32 index) const
{
    const PortList& ports = direction == kInput ? inputPorts : outputPorts;
    int32 count = 0;
    for (int32 i = 0; i <= index && i < int32(ports.size()); i++)
        if (ports[size_t(i)] && (ports[size_t(i)]->info.flags & PortInfo::kActive))
            count++;
    return count - 1;
}

bool AsioAudioDevice::isDirectMonitorSupported()
{
    if (!driver)
        return false;
    // ASIO's future call reports success as ASE_SUCCESS, unlike the ASE_OK of the other calls.
    if (driver->future(kAsioCanInputMonitor, nullptr) == ASE_SUCCESS)
        return true;
    // A driver that does not confirm the capability is tried with a monitor request at unity gain,
    // and accepting it counts as support.
    ASIOInputMonitor probe;
    probe.gain = int32(kMonitorUnityGain);
    return driver->future(kAsioSetInputMonitor, &probe) == ASE_SUCCESS;
}

bool AsioAudioDevice::setInputMonitor(int32 input, int32 output, float gain, float pan, bool on)
{
    ASIOInputMonitor monitor;
    monitor.input = countActiveBefore(kInput, input);
    monitor.output = countActiveBefore(kOutput, output);
    if (!driver || monitor.input < 0 || monitor.output < 0)
        return false;
    // Bounded before the conversion, which is undefined outside the integer's range (a NaN
    // gain counts as the lowest).
    const double lowest = on ? 1.0 : 0.0;
    // A linear gain of 1.0 becomes 0.25 * 2^31 = 0x20000000, ASIO's 0 dB. A gain of 4.0 reaches
    // 2^31 and is clamped to 0x7FFFFFFF.
    const double scaledGain = double(gain) * 0.25 * kMonitorFullScale;
    // While monitoring is on the gain is at least 1, so even a gain of 0.0 is not sent as zero.
    monitor.gain = int32(std::isnan(scaledGain) ? lowest : std::clamp(scaledGain, lowest, kMonitorLargest));
    // Pan runs from 0.0 to 1.0: 0.5 becomes 1073741824 and 1.0 is clamped to the largest int32.
    const double scaledPan = double(pan) * kMonitorFullScale;
    monitor.pan = int32(std::isnan(scaledPan) ? 0.0 : std::clamp(scaledPan, 0.0, kMonitorLargest));
    monitor.state = on ? ASIOTrue : ASIOFalse;
    return driver->future(kAsioSetInputMonitor, &monitor) == ASE_SUCCESS;
}

} // namespace Zyk
