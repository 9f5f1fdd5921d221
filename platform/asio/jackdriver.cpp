#include "platform/asio/jackdriver.h"

#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace Zyk::Asio
{

namespace
{

// While a probe asks whether a server answers, libjack's complaint that none does is expected.
std::atomic<int32> probesRunning{0};

void logJackError(const char* text)
{
    if (probesRunning.load() > 0)
        return;
    LogRecord record;
    record.severity = 1;
    record.message = "JACK";
    record.firstText = text ? text : "";
    GetLogger().logEvent(record);
}

void dropJackInfo(const char*) {}

// libjack writes its messages to standard error unless told otherwise, once per process.
void routeJackMessages()
{
    static std::once_flag routed;
    std::call_once(routed,
                   []
                   {
                       jack_set_error_function(logJackError);
                       jack_set_info_function(dropJackInfo);
                   });
}

jack_client_t* openClient(const std::string& clientName, const std::string& serverName, jack_status_t* status)
{
    routeJackMessages();
    const jack_options_t options =
        jack_options_t(JackNoStartServer | (serverName.empty() ? 0 : JackServerName));
    return serverName.empty() ? jack_client_open(clientName.c_str(), options, status)
                              : jack_client_open(clientName.c_str(), options, status, serverName.c_str());
}

} // namespace

// JACK's audio ports carry 32-bit floats in this machine's order.
JackDriver::JackDriver(JackConfig newConfig)
    : DoubleBufferDriver(kDriverName, ASIOSTFloat32LSB, int32(sizeof(float))), config(std::move(newConfig))
{
    config.inputs = std::clamp(config.inputs, 0, 64);
    config.outputs = std::clamp(config.outputs, 0, 64);
}

JackDriver::~JackDriver()
{
    stop();
    // Also a lost client: libjack keeps its memory until it is closed. Closing cancels libjack's
    // own thread, which must not be in the middle of its shut-down then: a cancel that meets it
    // inside libjack's C++ code ends the process. So the close waits (a second at most) until the
    // thread that told of the server's end has ended by itself.
    if (client && isLost())
        awaitShutdownThread();
    if (client)
        jack_client_close(client);
}

bool JackDriver::isServerRunning(const std::string& serverName)
{
    probesRunning.fetch_add(1);
    jack_status_t status{};
    jack_client_t* probe = openClient("Vantorin probe", serverName, &status);
    probesRunning.fetch_sub(1);
    if (!probe)
        return false;
    jack_client_close(probe);
    return true;
}

std::string JackDriver::getPortName(bool isInput, int32 index) const
{
    const std::vector<jack_port_t*>& ports = isInput ? inputPorts : outputPorts;
    if (index < 0 || index >= int32(ports.size()))
        return {};
    return jack_port_name(ports[size_t(index)]);
}

ASIOBool JackDriver::init(void*)
{
    if (client)
        return ASIOTrue;
    jack_status_t status{};
    client = openClient(config.clientName, config.serverName, &status);
    if (!client)
    {
        errorText = "No JACK server answers";
        return ASIOFalse;
    }
    jack_set_process_callback(client, processCallback, this);
    jack_set_buffer_size_callback(client, bufferSizeCallback, this);
    jack_set_sample_rate_callback(client, sampleRateCallback, this);
    jack_on_info_shutdown(
        client,
        [](jack_status_t, const char*, void* driver) { static_cast<JackDriver*>(driver)->onServerGone(); },
        this);
    for (int32 direction = 0; direction < 2; direction++)
    {
        const bool isInput = direction == 0;
        std::vector<jack_port_t*>& ports = isInput ? inputPorts : outputPorts;
        for (int32 i = 0; i < (isInput ? config.inputs : config.outputs); i++)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "%s_%d", isInput ? "in" : "out", int(i + 1));
            jack_port_t* port = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE,
                                                   isInput ? JackPortIsInput : JackPortIsOutput, 0);
            if (!port)
            {
                errorText = std::string("JACK refused the port ") + name;
                return ASIOFalse;
            }
            ports.push_back(port);
        }
    }
    return ASIOTrue;
}

void JackDriver::getErrorMessage(char* text)
{
    std::snprintf(text, 124, "%s", isLost() ? kDeviceLost : errorText.c_str());
}

int32 JackDriver::channelCount(bool isInput) const
{
    if (!isUsable())
        return 0;
    return int32(isInput ? inputPorts.size() : outputPorts.size());
}

void JackDriver::nameChannel(bool isInput, int32 number, char (&name)[32]) const
{
    const std::vector<jack_port_t*>& ports = isInput ? inputPorts : outputPorts;
    std::snprintf(name, sizeof(name), "%s", jack_port_short_name(ports[size_t(number)]));
}

int32 JackDriver::latencyOf(const std::vector<jack_port_t*>& ports, bool capture) const
{
    uint32 longest = 0;
    for (jack_port_t* port : ports)
    {
        jack_latency_range_t range{};
        jack_port_get_latency_range(port, capture ? JackCaptureLatency : JackPlaybackLatency, &range);
        longest = std::max(longest, range.max);
    }
    return int32(longest);
}

ASIOError JackDriver::getLatencies(int32* inputLatency, int32* outputLatency)
{
    if (!isUsable())
        return ASE_NotPresent;
    *inputLatency = latencyOf(inputPorts, true);
    *outputLatency = int32(jack_get_buffer_size(client)) + latencyOf(outputPorts, false);
    return ASE_OK;
}

ASIOError JackDriver::getBufferSize(int32* minSize, int32* maxSize, int32* preferredSize, int32* granularity)
{
    if (!isUsable())
        return ASE_NotPresent;
    *minSize = *maxSize = *preferredSize = int32(jack_get_buffer_size(client));
    *granularity = 0;
    return ASE_OK;
}

ASIOError JackDriver::canSampleRate(ASIOSampleRate rate)
{
    if (!isUsable())
        return ASE_NotPresent;
    return rate == double(jack_get_sample_rate(client)) ? ASE_OK : ASE_NoClock;
}

ASIOError JackDriver::getSampleRate(ASIOSampleRate* rate)
{
    if (!isUsable())
        return ASE_NotPresent;
    *rate = double(jack_get_sample_rate(client));
    return ASE_OK;
}

ASIOError JackDriver::setSampleRate(ASIOSampleRate rate)
{
    // The server's rate is the server's to choose.
    return canSampleRate(rate);
}

bool JackDriver::canStreamBlocksOf(int32 bufferSize) const
{
    return bufferSize == int32(jack_get_buffer_size(client));
}

void JackDriver::buffersCreated()
{
    rateAtCreation = double(jack_get_sample_rate(client));
}

ASIOError JackDriver::future(int32 selector, void*)
{
    // JACK routes nothing on the interface itself: no input monitor.
    switch (selector)
    {
    case kAsioCanInputMonitor:
    case kAsioSetInputMonitor:
        return ASE_NotPresent;
    default:
        return ASE_InvalidParameter;
    }
}

ASIOError JackDriver::start()
{
    if (channels.empty() || isLost())
        return ASE_NotPresent;
    if (running)
        return ASE_OK;
    nextHalf = 0;
    switchCount = 0;
    blockPosition.store(0);
    streaming.store(true, std::memory_order_release);
    if (jack_activate(client) != 0)
    {
        streaming.store(false);
        errorText = "JACK did not activate the client";
        return ASE_HWMalfunction;
    }
    running = true;
    return ASE_OK;
}

ASIOError JackDriver::stop()
{
    if (!running)
        return ASE_OK;
    running = false;
    streaming.store(false);
    // Deactivation returns once the server runs no cycle of this client; the count tells this
    // thread so in a way it can see (and so does ThreadSanitizer, which cannot look into libjack).
    // A lost client has no server to ask: its threads end by themselves.
    if (!isLost())
        jack_deactivate(client);
    while (cyclesInFlight.load() != 0)
        std::this_thread::yield();
    return ASE_OK;
}

int JackDriver::processCallback(uint32 frames, void* argument)
{
    JackDriver& driver = *static_cast<JackDriver*>(argument);
    driver.cyclesInFlight.fetch_add(1);
    if (driver.streaming.load(std::memory_order_acquire) && int32(frames) == driver.blockSize)
        driver.runCycle(frames);
    else
        driver.silenceOutputs(frames);
    driver.cyclesInFlight.fetch_sub(1);
    return 0;
}

int JackDriver::bufferSizeCallback(uint32 frames, void* argument)
{
    JackDriver& driver = *static_cast<JackDriver*>(argument);
    // The host's buffers have the old size: it has to make new ones.
    if (driver.streaming.load(std::memory_order_acquire) && int32(frames) != driver.blockSize &&
        driver.callbacks.asioMessage)
        driver.callbacks.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    return 0;
}

int JackDriver::sampleRateCallback(uint32 rate, void* argument)
{
    JackDriver& driver = *static_cast<JackDriver*>(argument);
    if (driver.streaming.load(std::memory_order_acquire) && double(rate) != driver.rateAtCreation &&
        driver.callbacks.sampleRateDidChange)
        driver.callbacks.sampleRateDidChange(double(rate));
    return 0;
}

void JackDriver::awaitShutdownThread() const
{
    const int32 thread = shutdownThread.load(std::memory_order_acquire);
    if (thread == 0)
        return;
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    const auto giveUp = std::chrono::steady_clock::now() + kShutdownThreadWait;
    while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JackDriver::onServerGone()
{
    shutdownThread.store(int32(::gettid()), std::memory_order_release);
    // libjack calls this on one of its own threads once the server is gone: no cycle runs any
    // more, so the host's reset request (which posts a message) cannot hold up a block.
    cyclesInFlight.fetch_add(1);
    lost.store(true, std::memory_order_release);
    if (streaming.load(std::memory_order_acquire) && callbacks.asioMessage)
        callbacks.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    cyclesInFlight.fetch_sub(1);
}

void JackDriver::silenceOutputs(uint32 frames)
{
    for (jack_port_t* port : outputPorts)
        std::memset(jack_port_get_buffer(port, frames), 0, sizeof(float) * frames);
}

void JackDriver::runCycle(uint32 frames)
{
    const int32 half = nextHalf;
    nextHalf = 1 - half;
    const int64 firstFrame = switchCount * blockSize;
    for (Channel& channel : channels)
        if (channel.isInput)
            std::memcpy(channel.halves[half].data(),
                        jack_port_get_buffer(inputPorts[size_t(channel.number)], frames),
                        sizeof(float) * frames);

    callHost(half, firstFrame, rateAtCreation);

    // Outputs without a buffer stay silent; the others leave in this cycle.
    silenceOutputs(frames);
    for (const Channel& channel : channels)
        if (!channel.isInput)
            std::memcpy(jack_port_get_buffer(outputPorts[size_t(channel.number)], frames),
                        channel.halves[half].data(), sizeof(float) * frames);
    switchCount++;
}

} // namespace Zyk::Asio
