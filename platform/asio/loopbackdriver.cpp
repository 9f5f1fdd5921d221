/*
 * Simulates an audio interface by looping the host's output buffers back into its input buffers in
 * software. Either a streaming thread or tick drives switchBuffers, which fills the inputs of one
 * buffer half, calls the host on that half, then records the outputs in per-channel ring
 * histories. The inputs of later blocks read those histories by absolute frame number, so a loop
 * is at least one block long. Samples pass through encode and decode, which translate between
 * doubles and the configured ASIO sample type. The injected faults and the current rate reach the
 * streaming side through atomics, while the stop handshake uses threadLock and wake. The histories
 * exist once the buffers have been created, so start refuses to run before that.
 */
#include "platform/asio/loopbackdriver.h"

#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <pthread.h>

namespace Zyk::Asio
{

namespace
{

// Relies on the numbering of the ASIO types, which puts the MSB types below ASIOSTInt16LSB.
bool isBigEndian(ASIOSampleType type)
{
    return type < ASIOSTInt16LSB;
}

// Bytes per sample and, for integers, the number of significant bits (right-aligned).
struct Layout
{
    int32 bytes;
    int32 bits;
    bool isFloat;
};

Layout layoutOf(ASIOSampleType type)
{
    switch (type)
    {
    case ASIOSTInt16MSB:
    case ASIOSTInt16LSB:
        return {2, 16, false};
    case ASIOSTInt24MSB:
    case ASIOSTInt24LSB:
        return {3, 24, false};
    case ASIOSTFloat32MSB:
    case ASIOSTFloat32LSB:
        return {4, 32, true};
    case ASIOSTFloat64MSB:
    case ASIOSTFloat64LSB:
        return {8, 64, true};
    case ASIOSTInt32MSB16:
    case ASIOSTInt32LSB16:
        return {4, 16, false};
    case ASIOSTInt32MSB18:
    case ASIOSTInt32LSB18:
        return {4, 18, false};
    case ASIOSTInt32MSB20:
    case ASIOSTInt32LSB20:
        return {4, 20, false};
    case ASIOSTInt32MSB24:
    case ASIOSTInt32LSB24:
        return {4, 24, false};
    // The full 32-bit integers land here, and so does a type isKnownType would reject. The
    // constructor asks for the byte count before any check, so this must return something usable.
    default:
        return {4, 32, false};
    }
}

bool isKnownType(ASIOSampleType type)
{
    return (type >= ASIOSTInt16MSB && type <= ASIOSTFloat64MSB) ||
           (type >= ASIOSTInt32MSB16 && type <= ASIOSTInt32MSB24) ||
           (type >= ASIOSTInt16LSB && type <= ASIOSTFloat64LSB) ||
           (type >= ASIOSTInt32LSB16 && type <= ASIOSTInt32LSB24);
}

// A sample type with what converting one sample needs, worked out once per block rather than
// for each of a block's samples on every channel.
struct Format
{
    Layout layout;
    bool bigEndian;
    double scale; // full scale of the integer types
};

// The scale is two to the power of bits - 1, for example 8388608 for 24 bits. For the float types
// it is computed too, but encode and decode do not use it.
Format formatOf(ASIOSampleType type)
{
    const Layout layout = layoutOf(type);
    return {layout, isBigEndian(type), std::ldexp(1.0, layout.bits - 1)};
}

// Writes value (-1 … 1) as one sample of the format.
void encode(double value, const Format& format, unsigned char* out)
{
    const Layout& layout = format.layout;
    unsigned char bytes[8];
    // Floats are clamped as well, so a loop gain above 1 clips in every format.
    value = std::clamp(value, -1.0, 1.0);
    if (layout.isFloat && layout.bytes == 4)
    {
        const float sample = float(value);
        std::memcpy(bytes, &sample, 4);
    }
    else if (layout.isFloat)
        std::memcpy(bytes, &value, 8);
    else
    {
        const double scale = format.scale;
        // Full scale is one step beyond the largest integer: at 16 bits, 1.0 gives 32768 and is
        // clamped to 32767, while -1.0 gives -32768 and fits.
        const int64 sample =
            std::clamp<int64>(int64(std::lround(value * scale)), -int64(scale), int64(scale) - 1);
        // Takes the lowest byte first from the sign-extended value, so a narrow sample in a wide
        // container gets sign bits above it: -32768 as 16 bits in 4 bytes becomes 00 80 FF FF.
        for (int32 i = 0; i < layout.bytes; i++)
            bytes[i] = uint8(uint64(sample) >> (8 * i));
    }
    // The scratch bytes are lowest first, which for the floats means the host's own order is taken
    // to be little-endian. A big-endian format is written by reversing just the bytes the sample
    // occupies.
    for (int32 i = 0; i < layout.bytes; i++)
        out[i] = format.bigEndian ? bytes[layout.bytes - 1 - i] : bytes[i];
}

double decode(const Format& format, const unsigned char* in)
{
    const Layout& layout = format.layout;
    unsigned char bytes[8];
    for (int32 i = 0; i < layout.bytes; i++)
        bytes[i] = format.bigEndian ? in[layout.bytes - 1 - i] : in[i];
    if (layout.isFloat && layout.bytes == 4)
    {
        float sample;
        std::memcpy(&sample, bytes, 4);
        return sample;
    }
    if (layout.isFloat)
    {
        double sample;
        std::memcpy(&sample, bytes, 8);
        return sample;
    }
    uint64 raw = 0;
    for (int32 i = 0; i < layout.bytes; i++)
        raw |= uint64(bytes[i]) << (8 * i);
    // Sign-extend from the significant bits.
    const int32 shift = 64 - layout.bits;
    // Shifting left first discards container bits above the significant ones, and the signed shift
    // back copies the sign. At 16 bits the shift is 48, so raw 0x8000 becomes -32768 and decodes
    // to -1.0.
    const int64 sample = int64(raw << shift) >> shift;
    return double(sample) / format.scale;
}

void logMessage(const char* text)
{
    LogRecord record;
    record.severity = 1;
    record.message = text;
    GetLogger().logEvent(record);
}

} // namespace

int32 LoopbackDriver::bytesPerSample(ASIOSampleType type)
{
    return layoutOf(type).bytes;
}

void LoopbackDriver::writeSample(double value, ASIOSampleType type, void* data)
{
    encode(value, formatOf(type), static_cast<unsigned char*>(data));
}

double LoopbackDriver::readSample(ASIOSampleType type, const void* data)
{
    return decode(formatOf(type), static_cast<const unsigned char*>(data));
}

// The base class is initialized before config, so newConfig is still intact when its sample type
// is read here and is moved from afterwards.
LoopbackDriver::LoopbackDriver(LoopbackConfig newConfig)
    : DoubleBufferDriver(kDriverName, newConfig.sampleType, bytesPerSample(newConfig.sampleType)),
      config(std::move(newConfig))
{
    config.inputs = std::max(config.inputs, 0);
    config.outputs = std::max(config.outputs, 0);
    config.bufferSize = std::max(config.bufferSize, 1);
    // A pace the thread can keep: without it a huge rate would make it spin.
    std::erase_if(config.rates,
                  [](double rate) { return !(rate >= kMinSampleRate && rate <= kMaxSampleRate); });
    // Written as a negated range test so that a NaN is replaced too, as every comparison with it
    // is false. The rates list is not consulted, so the starting rate may be one that
    // canSampleRate refuses.
    if (!(config.rate >= kMinSampleRate && config.rate <= kMaxSampleRate))
        config.rate = LoopbackConfig().rate;
    // Gives each input exactly one entry, which lets fillInput index by channel number without a
    // check. Added entries are silence and surplus ones are dropped.
    config.inputSources.resize(size_t(config.inputs));
    currentRate.store(config.rate);
}

LoopbackDriver::~LoopbackDriver()
{
    {
        // The flag changes under the lock so that the streaming thread cannot test it, miss the
        // notification and then sleep until its deadline.
        std::lock_guard<std::mutex> guard(threadLock);
        stopRequested = true;
    }
    wake.notify_all();
    // A thread that outlived stop's time-out is waited for here: it uses this object.
    if (thread.joinable())
        thread.join();
}

void LoopbackDriver::setInputSource(int32 input, const LoopbackConfig::Input& source)
{
    // Ignored once channels exist, because buffersCreated has by then sized the histories from the
    // configured delays.
    if (input >= 0 && input < config.inputs && channels.empty())
        config.inputSources[size_t(input)] = source;
}

bool LoopbackDriver::setInputDelay(int32 input, int32 delay)
{
    if (!config.manualClock || input < 0 || input >= config.inputs || delay < 0)
        return false;
    // Before the buffers exist any delay fits; afterwards the history holds only so much.
    if (!channels.empty() && delay > historyLength - 2 * blockSize)
        return false;
    config.inputSources[size_t(input)].delay = delay;
    return true;
}

void LoopbackDriver::injectRateChange(double newRate)
{
    // The rate is stored before the flag, so the switch that takes the flag reports this rate or a
    // later one. The value is not checked against the configured rates.
    currentRate.store(newRate);
    pendingRateChange.store(true);
}

ASIOBool LoopbackDriver::init(void*)
{
    initialized = true;
    return ASIOTrue;
}

void LoopbackDriver::getErrorMessage(char* text)
{
    std::snprintf(text, 124, "%s", stuckThread ? "The streaming thread did not stop in time" : "");
}

ASIOError LoopbackDriver::getLatencies(int32* inputLatency, int32* outputLatency)
{
    *inputLatency = config.inputLatency < 0 ? config.bufferSize : config.inputLatency;
    *outputLatency = config.outputLatency < 0 ? config.bufferSize : config.outputLatency;
    return ASE_OK;
}

ASIOError LoopbackDriver::getBufferSize(int32* minSize, int32* maxSize, int32* preferredSize,
                                        int32* granularity)
{
    *minSize = *maxSize = *preferredSize = config.bufferSize;
    *granularity = 0;
    return ASE_OK;
}

ASIOError LoopbackDriver::canSampleRate(ASIOSampleRate rate)
{
    // The comparison is exact, so 44100.5 does not match 44100. With an empty list every rate is
    // refused.
    return std::find(config.rates.begin(), config.rates.end(), rate) != config.rates.end() ? ASE_OK
                                                                                           : ASE_NoClock;
}

ASIOError LoopbackDriver::getSampleRate(ASIOSampleRate* rate)
{
    *rate = currentRate.load();
    return ASE_OK;
}

ASIOError LoopbackDriver::setSampleRate(ASIOSampleRate rate)
{
    if (canSampleRate(rate) != ASE_OK)
        return ASE_NoClock;
    // Raises no pending change, so a rate the host sets itself does not come back to it through
    // sampleRateDidChange.
    currentRate.store(rate);
    return ASE_OK;
}

int64 LoopbackDriver::reportedPosition(int64 firstFrame) const
{
    return positionAlwaysZero.load() ? 0 : firstFrame;
}

void LoopbackDriver::nameChannel(bool isInput, int32 number, char (&name)[32]) const
{
    std::snprintf(name, sizeof(name), "%s %d", isInput ? "Loop In" : "Loop Out", int(number + 1));
}

bool LoopbackDriver::canStreamBlocksOf(int32 bufferSize) const
{
    // An unknown sample type is turned down here, since layoutOf would otherwise treat it as a
    // 32-bit integer.
    return bufferSize == config.bufferSize && isKnownType(config.sampleType);
}

void LoopbackDriver::buffersCreated()
{
    int32 longestDelay = 0;
    for (const LoopbackConfig::Input& source : config.inputSources)
        longestDelay = std::max(longestDelay, std::max(source.delay, 0));
    // fillInput looks back at most one block plus the delay from the start of a block, so this
    // ring still holds every frame it can ask for. Blocks of 512 with a longest delay of 100 give
    // 1124 frames.
    historyLength = 2 * blockSize + longestDelay;
    // Keeps histories parallel to channels, inputs included, so that one index serves both.
    histories.assign(channels.size(), {});
    for (size_t i = 0; i < channels.size(); i++)
        if (!channels[i].isInput)
            histories[i].assign(size_t(historyLength), 0.0f);
    switchCount.store(0);
}

ASIOError LoopbackDriver::future(int32 selector, void* parameter)
{
    switch (selector)
    {
    case kAsioCanInputMonitor:
        return config.inputMonitor ? ASE_SUCCESS : ASE_NotPresent;
    case kAsioSetInputMonitor:
        if (!config.inputMonitor)
            return ASE_NotPresent;
        if (!parameter)
            return ASE_InvalidParameter;
        // The request is copied, so the host's structure need not outlive the call.
        monitorRequests.push_back(*static_cast<const ASIOInputMonitor*>(parameter));
        return ASE_SUCCESS;
    default:
        return ASE_InvalidParameter;
    }
}

ASIOError LoopbackDriver::outputReady()
{
    if (!config.outputReady)
        return ASE_NotPresent;
    outputReadyCalled.store(true);
    return ASE_OK;
}

ASIOError LoopbackDriver::start()
{
    if (channels.empty())
        return ASE_NotPresent;
    if (running)
        return ASE_OK;
    // This check also protects the assignment to thread below: assigning over a std::thread that
    // is still joinable terminates the program.
    if (stuckThread)
        return ASE_HWMalfunction; // the earlier thread still holds the buffers
    // Streaming restarts with half 0, but switchCount keeps counting, so frame numbers continue
    // from the previous run and still match the contents of the histories.
    nextHalf = 0;
    blockPosition.store(0);
    running = true;
    if (config.manualClock)
        return ASE_OK;
    {
        std::lock_guard<std::mutex> guard(threadLock);
        // A previous stop leaves both flags set. They must be cleared before the new thread
        // exists, or it would leave its loop at once and a later joinThread would believe it had
        // ended.
        stopRequested = false;
        threadEnded = false;
    }
    thread = std::thread([this] { runThread(); });
    // Named, so that the user (and a test measuring its processor time) finds it.
    pthread_setname_np(thread.native_handle(), kThreadName);
    return ASE_OK;
}

ASIOError LoopbackDriver::stop()
{
    if (!running)
        return ASE_OK;
    running = false;
    if (config.manualClock)
        return ASE_OK;
    return joinThread() ? ASE_OK : ASE_HWMalfunction;
}

bool LoopbackDriver::joinThread()
{
    std::unique_lock<std::mutex> guard(threadLock);
    stopRequested = true;
    // The same condition variable serves both directions: this wakes the streaming thread from its
    // pacing wait, and that thread's own notification ends the wait below. wait_for releases the
    // lock meanwhile, which the thread needs in order to finish.
    wake.notify_all();
    // No thread is ever killed: one that does not end in time keeps running with the stop flag
    // set, and the destructor waits for it.
    if (!wake.wait_for(guard, std::chrono::milliseconds(config.stopTimeoutMs),
                       [this] { return threadEnded; }))
    {
        stuckThread = true;
        guard.unlock();
        logMessage("Vantorin Loopback: the streaming thread did not stop in time");
        return false;
    }
    guard.unlock();
    thread.join();
    return true;
}

bool LoopbackDriver::tick()
{
    if (!config.manualClock || !running)
        return false;
    switchBuffers();
    return true;
}

void LoopbackDriver::runThread()
{
    const auto origin = std::chrono::steady_clock::now();
    int64 blocks = 0;
    std::unique_lock<std::mutex> guard(threadLock);
    while (!stopRequested)
    {
        // The lock is not held while the host runs, so stop can set its flag during a long
        // callback. The flag is looked at again once the block is complete.
        guard.unlock();
        switchBuffers();
        blocks++;
        guard.lock();
        // The deadline counts from the start, so late wake-ups do not add up to a slower pace.
        const double rate = std::max(currentRate.load(), 1.0);
        // The first block is switched without waiting; after block n the thread sleeps until n
        // blocks of time have passed since origin. At 48000 Hz with 512 frames, the third deadline
        // is 32 ms. A deadline already past returns at once, so a late thread catches up.
        const auto deadline =
            origin + std::chrono::nanoseconds(int64(double(blocks) * double(blockSize) * 1e9 / rate));
        wake.wait_until(guard, deadline, [this] { return stopRequested; });
    }
    threadEnded = true;
    wake.notify_all();
}

const std::vector<float>* LoopbackDriver::findOutput(int32 number) const
{
    for (size_t i = 0; i < channels.size(); i++)
        if (!channels[i].isInput && channels[i].number == number)
            return &histories[i];
    return nullptr;
}

void LoopbackDriver::fillInput(Channel& channel, int32 half, int64 firstFrame)
{
    const LoopbackConfig::Input& source = config.inputSources[size_t(channel.number)];
    const int32 bytes = layoutOf(config.sampleType).bytes;
    unsigned char* out = channel.halves[half].data();
    const std::vector<float>* output =
        source.source == LoopbackConfig::Source::kOutput ? findOutput(source.output) : nullptr;
    // Covers a silent source and also an output for which the host made no buffers, where
    // findOutput returned null.
    if (source.source != LoopbackConfig::Source::kTestSignal && !output)
    {
        // Silence is zero bytes in every sample type: an input with nothing on it (most of a
        // large device's) is cleared, not encoded sample by sample on every block.
        std::memset(out, 0, size_t(blockSize) * size_t(bytes));
        return;
    }
    const double rate = std::max(currentRate.load(), 1.0);
    const Format format = formatOf(config.sampleType);
    for (int32 i = 0; i < blockSize; i++)
    {
        // The test signal is computed from the absolute frame, so its phase runs on unbroken
        // across block borders.
        const int64 frame = firstFrame + i;
        double value = 0.0;
        if (source.source == LoopbackConfig::Source::kTestSignal)
            value = 0.5 * std::sin(2.0 * M_PI * 1000.0 * double(frame) / rate);
        else if (output)
        {
            // With 512-frame blocks and a delay of 100, frame 1024 replays frame 412. The result
            // always lies before the current block, whose outputs are not recorded yet, and is
            // negative until enough has been played, which leaves silence.
            const int64 played = frame - blockSize - std::max(source.delay, 0);
            if (played >= 0)
                value = source.gain * double((*output)[size_t(played % historyLength)]);
        }
        encode(value, format, out + size_t(i) * size_t(bytes));
    }
}

void LoopbackDriver::switchBuffers()
{
    const int32 half = nextHalf;
    nextHalf = 1 - half;
    const int64 firstFrame = switchCount.load() * blockSize;
    // exchange comes first in each of these conditions, so a request is used up even when the host
    // supplied no callback for it. Several requests made between two switches merge into one call.
    if (pendingRateChange.exchange(false) && callbacks.sampleRateDidChange)
        callbacks.sampleRateDidChange(currentRate.load());
    if (pendingReset.exchange(false) && callbacks.asioMessage)
        callbacks.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    if (pendingOverload.exchange(false) && callbacks.asioMessage)
        callbacks.asioMessage(kAsioOverload, 0, nullptr, nullptr);

    // Inputs must be filled before the host is called, as it reads them during the call, and its
    // outputs are recorded only afterwards.
    for (Channel& channel : channels)
        if (channel.isInput)
            fillInput(channel, half, firstFrame);

    callHost(half, firstFrame, currentRate.load());

    // What the host wrote into the outputs is "played" now and heard back on the inputs.
    const Format format = formatOf(config.sampleType);
    const int32 bytes = format.layout.bytes;
    for (size_t c = 0; c < channels.size(); c++)
    {
        if (channels[c].isInput)
            continue;
        const unsigned char* in = channels[c].halves[half].data();
        std::vector<float>& history = histories[c];
        // Uses the same modulo indexing as fillInput, overwriting the oldest frames. Samples are
        // kept as float, so 32-bit integers and 64-bit floats come back rounded to float
        // precision.
        for (int32 i = 0; i < blockSize; i++)
            history[size_t((firstFrame + i) % historyLength)] =
                float(decode(format, in + size_t(i) * size_t(bytes)));
    }
    // Advanced last, so during the callback getSwitchCount does not yet include the block in
    // progress.
    switchCount.fetch_add(1);
}

} // namespace Zyk::Asio
