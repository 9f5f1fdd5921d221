// JackDriver: the driver "Vantorin JACK", which reaches real audio interfaces through a JACK
// server (jackd, or PipeWire's JACK). It is a JACK client whose process callback is the buffer
// switch: each cycle copies the client's input ports into one buffer half, lets the host
// process that half, and copies the half's outputs to the client's output ports, so what the
// host writes leaves in the same cycle. The ports ("in_1" …, "out_1" …) are left for the user's
// patchbay to connect; sample rate and buffer size are the server's, and a change of either
// asks the host to reopen the device. The client never starts a server: where none answers,
// init fails and the driver list leaves the driver out. There is no control panel.
//
// Owner: whoever created it (the driver list's factory hands the first reference to the driver
// manager). The IASIO methods are called on the owner's thread; the callbacks run on JACK's
// process thread while started, and asioMessage also on JACK's notification thread. stop
// deactivates the client, which lets the running cycle end; no thread is ever killed.
//
// A server that goes away (stopped, crashed, killed) takes the client with it: libjack calls the
// shutdown callback, the driver marks itself lost and asks its host for a reset (the host's
// reopening then finds no server: the device is lost). A lost driver's stop and queries make no
// call into the dead client; only its destruction closes the client, which frees what libjack
// still holds for it.
#pragma once

#include "platform/asio/doublebufferdriver.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace Zyk::Asio
{

struct JackConfig
{
    // Enough inputs for the room analysis's microphone of every mixer model: a C32's or an
    // R32's is input 44 (its 32 line channels and 12 fixed inputs), "in_45" here.
    static constexpr int32 kDefaultInputs = 45;

    int32 inputs = kDefaultInputs;
    int32 outputs = 2;
    // The name the user's patchbay shows.
    std::string clientName = "consolo";
    // The server to reach; empty: the default one (JACK_DEFAULT_SERVER, else "default").
    std::string serverName;
};

class JackDriver : public DoubleBufferDriver
{
public:
    explicit JackDriver(JackConfig config);
    ~JackDriver() override;

    static constexpr const char* kDriverName = "Vantorin JACK";
    // getErrorMessage once the server went away.
    static constexpr const char* kDeviceLost = "device lost: the JACK server went away";

    // True when the server answers a client (which is closed again at once); never starts one.
    static bool isServerRunning(const std::string& serverName);

    // The full JACK name of a port ("client:in_1"), for connecting it from outside; empty
    // before init or outside the channels.
    std::string getPortName(bool isInput, int32 index) const;
    // True once the server went away under the client. Any thread.
    bool isLost() const { return lost.load(std::memory_order_acquire); }

    // IASIO
    ASIOBool init(void* sysHandle) override;
    void getErrorMessage(char* text) override;
    ASIOError start() override;
    ASIOError stop() override;
    // Input: the capture latency of the input ports' connections. Output: one cycle (what the
    // host writes is heard by the next cycle's readers) plus the playback latency beyond the
    // output ports.
    ASIOError getLatencies(int32* inputLatency, int32* outputLatency) override;
    ASIOError getBufferSize(int32* minSize, int32* maxSize, int32* preferredSize,
                            int32* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate rate) override;
    ASIOError getSampleRate(ASIOSampleRate* rate) override;
    ASIOError setSampleRate(ASIOSampleRate rate) override;
    ASIOError future(int32 selector, void* parameter) override;

private:
    // DoubleBufferDriver: the ports made by init, while the client answers; the server's
    // buffer size; its rate when the buffers were made.
    bool isOpen() const override { return isUsable(); }
    int32 channelCount(bool isInput) const override;
    void nameChannel(bool isInput, int32 number, char (&name)[32]) const override;
    bool canStreamBlocksOf(int32 bufferSize) const override;
    void buffersCreated() override;

    static int processCallback(uint32 frames, void* driver);
    static int bufferSizeCallback(uint32 frames, void* driver);
    static int sampleRateCallback(uint32 rate, void* driver);
    // libjack's shutdown callback.
    void onServerGone();
    // Returns once libjack's thread that told of the server's end has ended, or after
    // kShutdownThreadWait.
    void awaitShutdownThread() const;
    static constexpr std::chrono::milliseconds kShutdownThreadWait{1000};
    // A client that answers: opened and not lost.
    bool isUsable() const { return client && !isLost(); }
    void runCycle(uint32 frames);
    void silenceOutputs(uint32 frames);
    int32 latencyOf(const std::vector<_jack_port*>& ports, bool capture) const;

    JackConfig config;
    _jack_client* client = nullptr;
    std::vector<_jack_port*> inputPorts;
    std::vector<_jack_port*> outputPorts;
    std::string errorText;
    double rateAtCreation = 0.0;
    // Set (release) once the buffers and callbacks are in place and the host may be called;
    // JACK's threads read it (acquire) before they touch either.
    std::atomic<bool> streaming{false};
    // Callbacks from JACK's threads that are running now (cycles, and the shutdown's call to
    // the host); stop waits until none is.
    std::atomic<int32> cyclesInFlight{0};
    std::atomic<bool> lost{false};
    // The libjack thread that told of the server's end (its kernel id; 0: none yet).
    std::atomic<int32> shutdownThread{0};
    int32 nextHalf = 0;    // process thread
    int64 switchCount = 0; // process thread
};

} // namespace Zyk::Asio
