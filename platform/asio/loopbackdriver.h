// LoopbackDriver: the software driver "Vantorin Loopback". It has no hardware: each input is
// silence, a test signal, or one of the driver's own outputs played back after one block plus
// an extra delay of D samples, with a gain. Streaming runs either on a real thread that wakes on
// an absolute clock once per buffer (the sample rate's pace) and alternates the buffer halves,
// or, in manual mode, only when the owner calls tick, which runs one buffer switch on the
// caller's thread. Faults a real interface shows can be injected: a reset request, an overload,
// a sample-rate change, and a sample position that always reads 0.
//
// Owner: whoever created it (the driver list's factory hands the first reference to the
// driver manager). The IASIO methods, configure and the injections are called on the owner's
// thread; the callbacks run on the streaming thread (or in tick). Injections are taken up by
// the next buffer switch.
#pragma once

#include "platform/asio/doublebufferdriver.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Zyk::Asio
{

struct LoopbackConfig
{
    enum class Source : int32
    {
        kSilence,
        kTestSignal, // a 1 kHz sine at half scale
        kOutput,     // output `output` × gain, delayed by one block plus delay samples
    };
    struct Input
    {
        Source source = Source::kSilence;
        int32 output = 0;
        double gain = 1.0;
        int32 delay = 0;
    };

    int32 inputs = 2;
    int32 outputs = 2;
    ASIOSampleType sampleType = ASIOSTInt32LSB;
    std::vector<double> rates{44100.0, 48000.0};
    double rate = 48000.0;
    int32 bufferSize = 512;
    // What getLatencies reports, in frames; -1 reports one buffer.
    int32 inputLatency = -1;
    int32 outputLatency = -1;
    bool outputReady = true;
    bool inputMonitor = true;
    bool manualClock = false;
    // How long stop waits for the streaming thread before it gives up (and logs it).
    int32 stopTimeoutMs = 2000;
    std::vector<Input> inputSources; // per input; missing entries are silence
};

class LoopbackDriver : public DoubleBufferDriver
{
public:
    explicit LoopbackDriver(LoopbackConfig config);
    ~LoopbackDriver() override;

    static constexpr const char* kDriverName = "Vantorin Loopback";
    // The streaming thread's name (at most 15 characters).
    static constexpr const char* kThreadName = "vantorin-loop";
    // Rates outside these are dropped from the configuration; an unusable rate becomes the
    // default one.
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 768000.0;

    // Between init and createBuffers only.
    void setInputSource(int32 input, const LoopbackConfig::Input& source);

    // Manual mode: one buffer switch on this thread while started; false otherwise.
    bool tick();
    // Manual mode, between ticks: a looped input's extra delay from the next block on, up to the
    // longest delay the buffers were made for. False (nothing changed) otherwise.
    bool setInputDelay(int32 input, int32 delay);

    // Taken up by the next buffer switch.
    void injectResetRequest() { pendingReset.store(true); }
    void injectOverload() { pendingOverload.store(true); }
    void injectRateChange(double newRate);
    void setPositionAlwaysZero(bool state) { positionAlwaysZero.store(state); }

    // One sample of type at data, as a value in -1 … 1 (writeSample clamps to that range).
    static int32 bytesPerSample(ASIOSampleType type);
    static void writeSample(double value, ASIOSampleType type, void* data);
    static double readSample(ASIOSampleType type, const void* data);

    // The input-monitor settings the host sent through future, oldest first. Owner's thread.
    const std::vector<ASIOInputMonitor>& getMonitorRequests() const { return monitorRequests; }

    // Buffer switches made since createBuffers.
    int64 getSwitchCount() const { return switchCount.load(); }
    // True after a stop whose thread did not end in time; the stop flag then stays set.
    bool hasStuckThread() const { return stuckThread; }

    // IASIO. init always succeeds; the error message tells only of a stuck thread.
    ASIOBool init(void* sysHandle) override;
    void getErrorMessage(char* text) override;
    // The streaming thread, or nothing with a manual clock (the test switches the blocks).
    ASIOError start() override;
    ASIOError stop() override;
    // The configured latencies; one block each where the configuration leaves them open.
    ASIOError getLatencies(int32* inputLatency, int32* outputLatency) override;
    // The configured size is the only size.
    ASIOError getBufferSize(int32* minSize, int32* maxSize, int32* preferredSize,
                            int32* granularity) override;
    // The configured rates.
    ASIOError canSampleRate(ASIOSampleRate rate) override;
    ASIOError getSampleRate(ASIOSampleRate* rate) override;
    ASIOError setSampleRate(ASIOSampleRate rate) override;
    // Input monitoring where configured, each request kept (getMonitorRequests).
    ASIOError future(int32 selector, void* parameter) override;
    ASIOError outputReady() override;

private:
    // DoubleBufferDriver: the configured channels and buffer size; the histories of the outputs.
    bool isOpen() const override { return initialized; }
    int32 channelCount(bool isInput) const override { return isInput ? config.inputs : config.outputs; }
    void nameChannel(bool isInput, int32 number, char (&name)[32]) const override;
    bool canStreamBlocksOf(int32 bufferSize) const override;
    void buffersCreated() override;
    int64 reportedPosition(int64 firstFrame) const override;

    void runThread();
    void switchBuffers(); // one block: inputs, host, loopback of the outputs
    void fillInput(Channel& channel, int32 half, int64 firstFrame);
    // The history of output number; null where the host made no buffers for it.
    const std::vector<float>* findOutput(int32 number) const;
    bool joinThread();

    LoopbackConfig config;
    bool initialized = false;
    bool stuckThread = false;
    // Per channel, as channels: an output's samples played, a ring indexed by absolute frame;
    // empty for an input. Made anew by each createBuffers.
    std::vector<std::vector<float>> histories;
    int32 historyLength = 0;
    int32 nextHalf = 0;
    std::atomic<int64> switchCount{0};
    std::atomic<double> currentRate{0.0};
    std::atomic<bool> pendingReset{false};
    std::atomic<bool> pendingOverload{false};
    std::atomic<bool> pendingRateChange{false};
    std::atomic<bool> positionAlwaysZero{false};
    std::atomic<bool> outputReadyCalled{false};
    std::vector<ASIOInputMonitor> monitorRequests;

    std::mutex threadLock;
    std::condition_variable wake;
    bool stopRequested = false; // under threadLock
    bool threadEnded = false;   // under threadLock
    std::thread thread;
};

} // namespace Zyk::Asio
