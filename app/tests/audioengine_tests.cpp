// The audio engine over the audio-device service's loopback classes: which class it opens and
// which it leaves out, the order its processors run in, the ports it enables, and when the
// device closes and reopens. The driver runs in manual mode (each block on the test's thread),
// except in the last two tests, where its own thread streams at the sample rate while processors
// come and go.
#include "audioenginetestsupport.h"

#include "Plugins/Ovado/audio/mediatypes.h"
#include "app/audio/portbuffer.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace EngineTest;

namespace
{

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

const std::string kManual = "ManualClock = 1\nInputs = 4\nOutputs = 2\nBufferSize = 512\n";

// Writes its name into a shared log for every block it is given, and counts its prepares.
class RecordingProcessor : public PortProcessor
{
public:
    RecordingProcessor(std::vector<std::string>* log, std::string name, int32 direction, int32 portIndex,
                       int32 priority)
        : PortProcessor(direction, portIndex, priority), log(log), name(std::move(name))
    {
    }

    void prepare(int32 blockSize, double sampleRate) override
    {
        prepares++;
        preparedBlockSize = blockSize;
        preparedRate = sampleRate;
    }
    void process(float*, int32 frames, const Devices::ProcessTimeInfo&) override
    {
        if (log)
            log->push_back(name);
        lastFrames = frames;
    }

    std::vector<std::string>* log;
    std::string name;
    int32 prepares = 0;
    int32 preparedBlockSize = 0;
    double preparedRate = 0.0;
    int32 lastFrames = 0;
};

SharedPtr<RecordingProcessor> recorder(std::vector<std::string>* log, const char* name, int32 direction,
                                       int32 port, int32 priority = 0)
{
    return makeShared<RecordingProcessor>(log, name, direction, port, priority);
}

// The device's enabled ports, one byte each, outputs then inputs.
std::pair<std::vector<uint8>, std::vector<uint8>> activePorts(Devices::IAudioDevice* device)
{
    UnknownPtr<Devices::IAudioPortDevice> ports(device);
    std::vector<uint8> outputs(size_t(ports->countOutputPorts(MediaType::kAudio)));
    std::vector<uint8> inputs(size_t(ports->countInputPorts(MediaType::kAudio)));
    Devices::PortMasks masks{int32(outputs.size()), int32(inputs.size()), outputs.data(), inputs.data()};
    ports->getActivePorts(masks, MediaType::kAudio);
    return {outputs, inputs};
}

} // namespace

using AudioEngineTest = EngineFixture;

// Priorities 0, 100000, 50000, 0 run as 100000, 50000, then the two of priority 0 in the order
// they came; the first processor opens the device within the call.
TEST_F(AudioEngineTest, ProcessorsRunByPriorityThenByArrival)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", kManual));
    std::vector<std::string> log;
    auto first = recorder(&log, "0 (first)", PortProcessor::kInput, 0, 0);
    auto meters = recorder(&log, "100000", PortProcessor::kInput, 1, 100000);
    auto captures = recorder(&log, "50000", PortProcessor::kInput, 2, 50000);
    auto second = recorder(&log, "0 (second)", PortProcessor::kOutput, 0, 0);

    engine().addProcessor(first.get());
    ASSERT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(engine().getDeviceClass(), uidOf(kLoopbackA));
    EXPECT_EQ(first->prepares, 1);
    EXPECT_EQ(first->preparedBlockSize, 512);
    EXPECT_EQ(engine().getSampleRate(), 48000.0f);
    for (const auto& processor : {meters, captures, second})
        engine().addProcessor(processor.get());
    // Already open: each processor was prepared before it joined.
    EXPECT_EQ(second->prepares, 1);
    pump();

    ASSERT_TRUE(loopback(kLoopbackA)->tick());
    EXPECT_EQ(log, (std::vector<std::string>{"100000", "50000", "0 (first)", "0 (second)"}));
    EXPECT_EQ(second->lastFrames, 512);
}

// The device follows the list: ports enabled as processors arrive (later, on the main thread),
// a processor on a port the device lacks enables nothing and is never run, and the device closes
// once the deferred message of the last removal runs, not before.
TEST_F(AudioEngineTest, PortsFollowTheProcessorsAndTheLastOneClosesTheDevice)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", kManual));
    std::vector<std::string> log;
    auto input1 = recorder(&log, "in 1", PortProcessor::kInput, 1);
    auto input1Again = recorder(&log, "in 1 again", PortProcessor::kInput, 1);
    auto missing = recorder(&log, "in 4", PortProcessor::kInput, 4); // the device has inputs 0..3
    auto output0 = recorder(&log, "out 0", PortProcessor::kOutput, 0);

    engine().addProcessor(input1.get());
    Devices::IAudioDevice* device = engine().getDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(activePorts(device).second, (std::vector<uint8>{0, 1, 0, 0}));
    EXPECT_EQ(activePorts(device).first, (std::vector<uint8>{0, 0}));

    for (const auto& processor : {input1Again, missing, output0})
        engine().addProcessor(processor.get());
    EXPECT_EQ(activePorts(device).first, (std::vector<uint8>{0, 0})) << "reconfigured before the message ran";
    pump();
    EXPECT_EQ(engine().getDevice(), device);
    EXPECT_EQ(activePorts(device).first, (std::vector<uint8>{1, 0}));
    EXPECT_EQ(activePorts(device).second, (std::vector<uint8>{0, 1, 0, 0}));
    ASSERT_TRUE(loopback(kLoopbackA)->tick()) << "streams again after the new ports";
    EXPECT_EQ(log, (std::vector<std::string>{"in 1", "in 1 again", "out 0"}));

    // A processor that is not in the list changes nothing.
    auto stranger = recorder(&log, "stranger", PortProcessor::kInput, 0);
    engine().removeProcessor(stranger.get());
    EXPECT_EQ(engine().countProcessors(), 4);

    for (const auto& processor : {input1, input1Again, missing, output0})
        engine().removeProcessor(processor.get());
    EXPECT_EQ(engine().countProcessors(), 0);
    EXPECT_TRUE(engine().isDeviceOpen()) << "closed before the deferred message ran";
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 1);
    pump();
    EXPECT_FALSE(engine().isDeviceOpen());
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 0);
    EXPECT_EQ(engine().getSampleRate(), AudioEngine::kDefaultSampleRate);
    // The class stays chosen: the next processor opens the same one again.
    engine().addProcessor(input1.get());
    EXPECT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(engine().getDeviceClass(), uidOf(kLoopbackA));
}

// Only processors on ports the device lacks: opening closes the device again and fails, the
// class stays usable, and the list keeps the processor.
TEST_F(AudioEngineTest, NoUsablePortLeavesTheDeviceClosed)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", kManual));
    auto missing = recorder(nullptr, "in 4", PortProcessor::kInput, 4);
    engine().addProcessor(missing.get());
    EXPECT_FALSE(engine().isDeviceOpen());
    EXPECT_EQ(engine().countProcessors(), 1);
    EXPECT_TRUE(engine().getExcludedClasses().empty());
    EXPECT_EQ(AsioDriverManager::countOpenDrivers(), 0);
}

// Which class opens: the first naming the maker that can stream. A class whose driver cannot
// start (a JACK driver of a server that does not answer) fails: it is left out for the engine's
// life, and the next matching class opens in the same call. When none opens, the engine names
// the class that failed and the file its driver is configured in.
TEST_F(AudioEngineTest, AClassThatCannotStartIsSkippedAndTheNextOpens)
{
    const std::string broken = std::string("[Broken]\nDriver = \"jack\"\nCLSID = \"") + kBroken +
                               "\"\nDescription = \"ASIO Vantorin Broken ASIO Driver\"\n"
                               "ServerName = \"zyk-no-such-server-" +
                               std::to_string(::getpid()) + "\"\n";
    const std::string other = loopbackEntry(kOtherMaker, "Other Interface", kManual);
    const std::string good = loopbackEntry(kLoopbackB, "Vantorin Loop B", kManual);
    struct Case
    {
        const char* what;
        std::string entries;
        const char* opened; // null: stays closed
    };
    const Case cases[] = {
        {"a broken class, another maker's, a good one", broken + other + good, kLoopbackB},
        {"only another maker's class", other, nullptr},
        {"only a broken class", broken, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        startService(c.entries);
        std::vector<std::string> log;
        auto processor = recorder(&log, "in 0", PortProcessor::kInput, 0);
        engine().addProcessor(processor.get());
        if (c.opened)
        {
            ASSERT_TRUE(engine().isDeviceOpen());
            EXPECT_EQ(engine().getDeviceClass(), uidOf(c.opened));
            ASSERT_TRUE(loopback(c.opened)->tick());
            EXPECT_EQ(log.size(), 1u);
        }
        else
        {
            EXPECT_FALSE(engine().isDeviceOpen());
            EXPECT_EQ(engine().getSampleRate(), AudioEngine::kDefaultSampleRate);
        }
        const bool brokenListed = c.entries.find(kBroken) != std::string::npos;
        const std::string trouble = engine().getDeviceTrouble().toUtf8();
        if (brokenListed && !c.opened)
        {
            EXPECT_EQ(trouble.rfind("Vantorin Broken did not start: check its entry in ", 0), 0u) << trouble;
            EXPECT_TRUE(trouble.ends_with("/Vantorin/asiodrivers.conf")) << trouble;
        }
        else
            EXPECT_EQ(trouble, "");
        EXPECT_EQ(engine().getExcludedClasses(),
                  brokenListed ? std::vector<UIDBytes>{uidOf(kBroken)} : std::vector<UIDBytes>{});
        // The broken driver was handed back: only the open device holds a driver.
        EXPECT_EQ(AsioDriverManager::countOpenDrivers(), c.opened ? 1 : 0);
        TearDown();
    }
}

// A reset the driver asks for closes and reopens the device on the main thread; the processors
// keep their places and are prepared again.
TEST_F(AudioEngineTest, ARequestedResetReopensAndPreparesAgain)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", kManual));
    std::vector<std::string> log;
    auto high = recorder(&log, "high", PortProcessor::kInput, 0, 100000);
    auto low = recorder(&log, "low", PortProcessor::kOutput, 1);
    engine().addProcessor(high.get());
    engine().addProcessor(low.get());
    pump();
    Asio::LoopbackDriver* driver = loopback(kLoopbackA);
    driver->injectResetRequest();
    ASSERT_TRUE(driver->tick());
    const int32 preparesBefore = high->prepares;
    pump();
    ASSERT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(high->prepares, preparesBefore + 1);
    EXPECT_EQ(low->prepares, 2);
    log.clear();
    ASSERT_TRUE(loopback(kLoopbackA)->tick());
    EXPECT_EQ(log, (std::vector<std::string>{"high", "low"}));
}

// The driver's own thread streams while the main thread adds and removes processors, reads the
// metering ring and lets the deferred reconfigurations run; at the end the device closes.
TEST_F(AudioEngineTest, ProcessorsComeAndGoWhileTheDeviceStreams)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", "Inputs = 4\nOutputs = 2\nBufferSize = 64\n"));
    auto counter = makeShared<BlockCounter>(0);
    engine().addProcessor(counter.get());
    ASSERT_TRUE(engine().isDeviceOpen());
    ASSERT_TRUE(counter->waitForMore(4)) << "the device ran no audio blocks";

    auto ring = makeShared<PortMeteringBuffer>(2);
    std::vector<float> latest(256);
    for (int32 round = 0; round < 3; round++)
    {
        engine().addProcessor(ring.get());
        pump(); // input 2 joins: the device stops, takes its new ports and streams again
        ASSERT_TRUE(counter->waitForMore(8)) << "the device ran no audio blocks";
        // A block written during the copy voids that read; the reader simply reads again.
        bool read = ring->readLatest(latest.data(), 256);
        for (int32 retry = 0; !read && retry < 50; retry++)
        {
            ASSERT_TRUE(counter->waitForMore(1)) << "the device ran no audio blocks";
            read = ring->readLatest(latest.data(), 256);
        }
        EXPECT_TRUE(read) << round;
        engine().removeProcessor(ring.get());
        pump();
        ASSERT_TRUE(counter->waitForMore(2)) << "the device ran no audio blocks";
    }
    engine().removeProcessor(counter.get());
    pump();
    EXPECT_FALSE(engine().isDeviceOpen());
}

namespace
{
// Takes 5 ms over every block, so that a list change meets it inside one.
class SlowProcessor : public PortProcessor
{
public:
    explicit SlowProcessor(int32 portIndex) : PortProcessor(kInput, portIndex, 0) {}

    void prepare(int32, double) override {}
    void process(float*, int32, const Devices::ProcessTimeInfo&) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            inside = true;
            entered = true;
            changed.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        calls.fetch_add(1);
        inside = false;
    }
    void waitUntilInside()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return entered; });
    }

    std::atomic<bool> inside{false};
    std::atomic<int32> calls{0};

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
};
} // namespace

// The audio thread takes no lock of the main thread's: removing a processor from a streaming
// device returns only once the block that was running it has left, and the processor is never
// called again, while the other processors go on.
TEST_F(AudioEngineTest, RemovingWaitsForTheBlockUnderWayAndNoneAfter)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A", "Inputs = 4\nOutputs = 2\nBufferSize = 64\n"));
    auto counter = makeShared<BlockCounter>(0);
    auto slow = makeShared<SlowProcessor>(0);
    engine().addProcessor(counter.get());
    engine().addProcessor(slow.get());
    pump();
    slow->waitUntilInside();
    engine().removeProcessor(slow.get());
    EXPECT_FALSE(slow->inside) << "removeProcessor returned inside the processor's block";
    const int32 calls = slow->calls;
    EXPECT_GE(calls, 1);
    ASSERT_TRUE(counter->waitForMore(4)) << "the device ran no audio blocks";
    EXPECT_EQ(slow->calls, calls) << "called after its removal";
    engine().removeProcessor(counter.get());
    pump();
    EXPECT_FALSE(engine().isDeviceOpen());
}

// A user with a JACK server running and nothing chosen: the engine opens JACK's driver, and the
// program's ports show in the server's patchbay (jack_lsp) under "consolo", the microphone's
// port of the largest mixers among them, ready to be connected.
TEST_F(AudioEngineTest, WithoutAChoiceTheRunningJackServerIsUsed)
{
    SKIP_WITHOUT_JACK_SERVER()
    EmptySettingsFolder settings;
    startSystemService();
    auto counter = makeShared<BlockCounter>(0);
    engine().addProcessor(counter.get());
    ASSERT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(engine().getDeviceName().toUtf8(), "Vantorin JACK");
    EXPECT_EQ(engine().countPorts(PortProcessor::kInput), Asio::JackConfig::kDefaultInputs);
    ASSERT_TRUE(counter->waitForMore(2)) << "the device ran no audio blocks";
    const std::string ports = outputOf("jack_lsp 2>/dev/null");
    for (const char* port : {"consolo:in_1\n", "consolo:in_45\n", "consolo:out_1\n", "consolo:out_2\n"})
        EXPECT_NE(ports.find(port), std::string::npos) << port << " missing in:\n" << ports;
    engine().removeProcessor(counter.get());
    pump();
    EXPECT_FALSE(engine().isDeviceOpen());
}
