/*
 * Drives a loopback ASIO driver from the host's side and checks its timing, sample routing, event
 * delivery and stop behaviour. The fixture's open creates a driver and its buffers, and the driver
 * then calls back through kCallbacks into free functions that record what they see in the current
 * TestHost. With a manual clock the test calls tick and the callbacks have run when it returns, so
 * results are read directly. With a streaming thread the callbacks arrive concurrently, and the
 * test must wait on the host's condition variable or join the thread first. Input sources must be
 * set before the buffers are created, and per-block hooks before start.
 */
#include "platform/asio/loopbackdriver.h"

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace Zyk::Asio
{

namespace
{

// The host side of one test. The driver's entry points carry no user argument, so they reach
// the one test host through a file-wide pointer.
struct TestHost
{
    // The answer to the driver's time-info question, which decides between bufferSwitchTimeInfo
    // and plain bufferSwitch.
    bool timeInfo = true;
    std::vector<ASIOBufferInfo> infos;
    // Runs inside each buffer switch without the lock held; a hook that captures a test's locals
    // must not be called after they go.
    std::function<void(int32 half)> onBlock;

    // Guards the records below, which the callbacks write. The members above are set up before
    // start and read without it.
    std::mutex lock;
    std::condition_variable changed;
    int64 calls = 0;
    // The sample position of the latest block; -1 means no call yet, -2 a call that carried no
    // time info.
    int64 lastPosition = -1;
    std::vector<int32> halves;
    std::vector<int32> messages;
    std::vector<double> rateChanges;
    bool stopped = false;
    bool calledAfterStop = false;
};

// Set for the length of one test by the fixture. The callbacks use it unchecked, so no driver may
// call back while it is null.
TestHost* host = nullptr;

void block(int32 half, int64 position)
{
    // The hook comes before the lock, so a hook that blocks leaves the records readable; its block
    // is counted only once it returns.
    if (host->onBlock)
        host->onBlock(half);
    std::lock_guard<std::mutex> guard(host->lock);
    if (host->stopped)
        host->calledAfterStop = true;
    host->calls++;
    host->lastPosition = position;
    // The first 64 halves are enough to check the alternation and keep the record bounded in a
    // streaming test.
    if (host->halves.size() < 64)
        host->halves.push_back(half);
    host->changed.notify_all();
}

void bufferSwitch(int32 half, ASIOBool)
{
    block(half, -2);
}

void sampleRateDidChange(ASIOSampleRate rate)
{
    std::lock_guard<std::mutex> guard(host->lock);
    host->rateChanges.push_back(rate);
}

int32 asioMessage(int32 selector, int32 value, void*, double*)
{
    // The two queries are answered before the recording below, so messages holds just the
    // notifications and tests can compare it exactly.
    if (selector == kAsioSelectorSupported)
        return value == kAsioSupportsTimeInfo ? 1 : 0;
    if (selector == kAsioSupportsTimeInfo)
        return host->timeInfo ? 1 : 0;
    std::lock_guard<std::mutex> guard(host->lock);
    host->messages.push_back(selector);
    return 1;
}

ASIOTime* bufferSwitchTimeInfo(ASIOTime* params, int32 half, ASIOBool)
{
    block(half, asioToInt64(params->timeInfo.samplePosition));
    return params;
}

constexpr ASIOCallbacks kCallbacks{bufferSwitch, sampleRateDidChange, asioMessage, bufferSwitchTimeInfo};

class LoopbackDriverTest : public ::testing::Test
{
protected:
    void SetUp() override { host = &testHost; }
    void TearDown() override
    {
        // The order matters: a streaming callback that ran after the pointer was cleared would
        // dereference null.
        driver.reset(); // joins any thread before the host goes
        host = nullptr;
    }

    // A driver with buffers for every channel, inputs first.
    void open(LoopbackConfig config)
    {
        // The fixture holds the driver's first reference, so resetting the pointer is what
        // destroys it.
        driver = SharedPtr<LoopbackDriver>::adopt(new LoopbackDriver(config));
        ASSERT_EQ(driver->init(nullptr), ASIOTrue);
        // Iterates by reference because the input's index is computed from the element's address;
        // a copy would give a meaningless index.
        for (const LoopbackConfig::Input& source : sources)
            driver->setInputSource(int32(&source - sources.data()), source);
        // Appends without clearing, so a test that opens twice must empty infos first. Output n
        // lands at index inputs + n: with 3 inputs, output 1 is infos[4].
        for (int32 i = 0; i < config.inputs; i++)
            testHost.infos.push_back({1, i, {}});
        for (int32 i = 0; i < config.outputs; i++)
            testHost.infos.push_back({0, i, {}});
        // Fills each info's pair of buffer pointers, which the hooks later index by half.
        ASSERT_EQ(driver->createBuffers(testHost.infos.data(), int32(testHost.infos.size()),
                                        config.bufferSize, &kCallbacks),
                  ASE_OK);
    }

    TestHost testHost;
    std::vector<LoopbackConfig::Input> sources;
    SharedPtr<LoopbackDriver> driver;
};

LoopbackConfig manualConfig()
{
    LoopbackConfig config;
    config.manualClock = true;
    config.bufferSize = 64;
    return config;
}

} // namespace

// The driver never runs ahead of the clock, and a loaded machine only makes it late: the test
// waits (with a generous bound) for the number of calls two seconds give, checks the positions
// exactly and the pace only from below.
TEST_F(LoopbackDriverTest, RealTimeThreadKeepsTheSampleRatesPaceAndStopsForGood)
{
    LoopbackConfig config;
    config.rate = 48000.0;
    config.bufferSize = 512;
    open(config);
    // 2 s are 96000 frames, or 187.5 blocks, rounded down to whole calls.
    constexpr int64 kCalls = 187; // 2 s at 48 kHz in blocks of 512
    // Taken before start, so start-up time can only lengthen the measured span, never make the
    // pace look too fast.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(driver->start(), ASE_OK);
    {
        // The inner scope releases the lock before stop: held any longer, it would block the
        // thread in its callback while stop waits for it.
        std::unique_lock<std::mutex> guard(testHost.lock);
        ASSERT_TRUE(testHost.changed.wait_for(guard, std::chrono::seconds(60),
                                              [&] { return testHost.calls >= kCalls; }));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(driver->stop(), ASE_OK);
    std::lock_guard<std::mutex> guard(testHost.lock);
    testHost.stopped = true;
    // 187 calls have 186 gaps between them, so the bound is 186 * 512 / 48000 = 1.984 s, less 2 %
    // tolerance, about 1.944 s.
    EXPECT_GE(elapsed, double(kCalls - 1) * 512.0 / 48000.0 * 0.98);
    EXPECT_EQ(testHost.calls, driver->getSwitchCount());
    // Positions name the first frame of a block and start at 0, so the last one is a block short
    // of the frames played.
    EXPECT_EQ(testHost.lastPosition, (testHost.calls - 1) * 512);
    for (size_t i = 0; i < testHost.halves.size(); i++)
        EXPECT_EQ(testHost.halves[i], int32(i % 2));
    // TearDown destroys the driver; a call after stop would have set calledAfterStop.
    EXPECT_FALSE(testHost.calledAfterStop);
}

TEST_F(LoopbackDriverTest, ManualTicksRunOneSwitchEachOnlyWhileStarted)
{
    // Set before open, so the answer already stands whenever the driver asks.
    testHost.timeInfo = false;
    open(manualConfig());
    EXPECT_FALSE(driver->tick());
    ASSERT_EQ(driver->start(), ASE_OK);
    for (int32 i = 0; i < 5; i++)
        EXPECT_TRUE(driver->tick());
    EXPECT_EQ(testHost.calls, 5);
    EXPECT_EQ(testHost.lastPosition, -2); // plain bufferSwitch: the host did not ask for time info
    ASIOSamples position;
    ASIOTimeStamp stamp;
    ASSERT_EQ(driver->getSamplePosition(&position, &stamp), ASE_OK);
    // After five ticks the position is the start of the fifth block, 256, not the 320 frames
    // switched so far.
    EXPECT_EQ(asioToInt64(position), 4 * 64);
    driver->setPositionAlwaysZero(true);
    ASSERT_EQ(driver->getSamplePosition(&position, &stamp), ASE_OK);
    EXPECT_EQ(asioToInt64(position), 0);
    EXPECT_EQ(driver->stop(), ASE_OK);
    EXPECT_FALSE(driver->tick());
    EXPECT_EQ(testHost.calls, 5);
    EXPECT_EQ(testHost.halves, (std::vector<int32>{0, 1, 0, 1, 0}));
}

TEST_F(LoopbackDriverTest, InjectedEventsReachTheHostAtTheNextSwitch)
{
    open(manualConfig());
    ASSERT_EQ(driver->start(), ASE_OK);
    driver->injectResetRequest();
    driver->injectOverload();
    driver->injectRateChange(44100.0);
    driver->setPositionAlwaysZero(true);
    // Injecting only queues the events; nothing reaches the host outside a switch.
    EXPECT_TRUE(testHost.messages.empty());
    driver->tick();
    // The second tick shows that each event is delivered once. Its block would start at frame 64,
    // so a last position of 0 proves that the time info obeys the always-zero setting too.
    driver->tick();
    EXPECT_EQ(testHost.messages, (std::vector<int32>{kAsioResetRequest, kAsioOverload}));
    EXPECT_EQ(testHost.rateChanges, (std::vector<double>{44100.0}));
    EXPECT_EQ(testHost.lastPosition, 0);
    ASIOSampleRate rate = 0;
    driver->getSampleRate(&rate);
    EXPECT_EQ(rate, 44100.0);
}

// Every sample type carries the host's output back to an input after one block plus the extra
// delay, scaled by the gain; another input hears the test signal, a third silence.
TEST_F(LoopbackDriverTest, OutputsComeBackOnInputsAfterOneBlockAndTheDelayInEverySampleType)
{
    const ASIOSampleType types[] = {ASIOSTInt16MSB,   ASIOSTInt24MSB,   ASIOSTInt32MSB,   ASIOSTFloat32MSB,
                                    ASIOSTFloat64MSB, ASIOSTInt32MSB16, ASIOSTInt32MSB18, ASIOSTInt32MSB20,
                                    ASIOSTInt32MSB24, ASIOSTInt16LSB,   ASIOSTInt24LSB,   ASIOSTInt32LSB,
                                    ASIOSTFloat32LSB, ASIOSTFloat64LSB, ASIOSTInt32LSB16, ASIOSTInt32LSB18,
                                    ASIOSTInt32LSB20, ASIOSTInt32LSB24};
    for (ASIOSampleType type : types)
    {
        SCOPED_TRACE(type);
        // open appends its infos, and the previous sample type's entries would shift the indices
        // used below.
        testHost.infos.clear();
        // Input 0 takes output 1 at gain 0.5 with 3 extra frames of delay.
        sources = {{LoopbackConfig::Source::kOutput, 1, 0.5, 3},
                   {LoopbackConfig::Source::kTestSignal},
                   {LoopbackConfig::Source::kSilence}};
        LoopbackConfig config = manualConfig();
        config.sampleType = type;
        config.inputs = 3;
        config.bufferSize = 16;
        open(config);
        // The host writes a ramp into output 1 (info 4) and keeps what the inputs bring.
        const int32 bytes = LoopbackDriver::bytesPerSample(type);
        std::vector<double> heard[3];
        int64 frame = 0;
        // Captures this pass's locals by reference, hence the driver and the hook are both dropped
        // at the end of the pass.
        testHost.onBlock = [&](int32 half)
        {
            for (int32 i = 0; i < 16; i++, frame++)
            {
                for (int32 input = 0; input < 3; input++)
                    heard[input].push_back(LoopbackDriver::readSample(
                        type, static_cast<unsigned char*>(testHost.infos[size_t(input)].buffers[half]) +
                                  i * bytes));
                // The ramp repeats every 50 frames and peaks at 49/64, below full scale, so no
                // type clips it.
                LoopbackDriver::writeSample(double(frame % 50) / 64.0, type,
                                            static_cast<unsigned char*>(testHost.infos[4].buffers[half]) +
                                                i * bytes);
            }
        };
        driver->start();
        for (int32 i = 0; i < 4; i++)
            driver->tick();
        driver->stop();
        ASSERT_EQ(heard[0].size(), 64u);
        for (size_t i = 0; i < 64; i++)
        {
            // Block and delay give 19 silent frames, then the ramp at half height: frame 20
            // carries ramp step 1, 0.5 * 1/64 = 0.0078125. The tolerance is two steps of a 16-bit
            // sample.
            const double expected = i < 16 + 3 ? 0.0 : 0.5 * double((i - 16 - 3) % 50) / 64.0;
            EXPECT_NEAR(heard[0][i], expected, 1.0 / 16384) << i;
            EXPECT_EQ(heard[2][i], 0.0);
        }
        // Frame 4 of a 1 kHz sine at 48 kHz is a twelfth of a period, 30 degrees, so the expected
        // value is 0.5 * 0.5 = 0.25.
        EXPECT_NEAR(heard[1][4], 0.5 * std::sin(2.0 * M_PI * 1000.0 * 4.0 / 48000.0), 1.0 / 16384);
        driver->disposeBuffers();
        driver.reset();
        testHost.onBlock = nullptr;
    }
}

TEST_F(LoopbackDriverTest, StopThatTimesOutLeavesTheThreadRunningFlaggedAndLogs)
{
    struct Sink : ILogSink
    {
        std::mutex lock;
        std::vector<std::string> lines;
        void logEvent(const LogRecord& record) override
        {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(record.message);
        }
    } sink;
    GetLogger().addSink(&sink);
    std::mutex gate;
    std::condition_variable opened;
    bool entered = false;
    bool release = false;
    // Holds the streaming thread inside its first callback until release is set. One condition
    // variable serves both directions, each side waiting on its own flag.
    testHost.onBlock = [&](int32)
    {
        std::unique_lock<std::mutex> guard(gate);
        entered = true;
        opened.notify_all();
        opened.wait(guard, [&] { return release; });
    };
    LoopbackConfig config;
    config.stopTimeoutMs = 50;
    open(config);
    ASSERT_EQ(driver->start(), ASE_OK);
    {
        std::unique_lock<std::mutex> guard(gate);
        // Makes sure the thread is inside the callback before stop is called; otherwise stop could
        // succeed in time.
        opened.wait(guard, [&] { return entered; });
    }
    EXPECT_EQ(driver->stop(), ASE_HWMalfunction);
    EXPECT_TRUE(driver->hasStuckThread());
    // A stuck thread still belongs to the driver, so a new start is refused.
    EXPECT_EQ(driver->start(), ASE_HWMalfunction);
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        EXPECT_EQ(sink.lines,
                  (std::vector<std::string>{"Vantorin Loopback: the streaming thread did not stop in time"}));
    }
    // The logger was given the address of a local, which must be withdrawn before the test
    // returns.
    GetLogger().removeSink(&sink);
    {
        std::lock_guard<std::mutex> guard(gate);
        release = true;
    }
    opened.notify_all();
    driver.reset(); // the thread sees the stop flag still set and ends; the destructor joins it
    // The join makes this read safe without the lock; the one held block finished and no other
    // followed.
    EXPECT_EQ(testHost.calls, 1);
}

// The success code for the input-monitor selectors it supports, and every request kept.
TEST_F(LoopbackDriverTest, FutureAnswersTheMonitorSelectorsItSupportsWithSuccess)
{
    struct Case
    {
        bool inputMonitor;
        int32 selector;
        bool withParameter;
        ASIOError answer;
    };
    const Case cases[] = {
        {true, kAsioCanInputMonitor, false, ASE_SUCCESS},
        {true, kAsioSetInputMonitor, true, ASE_SUCCESS},
        {true, kAsioSetInputMonitor, false, ASE_InvalidParameter},
        {true, kAsioTransport, true, ASE_InvalidParameter},
        {false, kAsioCanInputMonitor, false, ASE_NotPresent},
        {false, kAsioSetInputMonitor, true, ASE_NotPresent},
    };
    for (const Case& c : cases)
    {
        LoopbackConfig config = manualConfig();
        config.inputMonitor = c.inputMonitor;
        LoopbackDriver loopback(config);
        ASIOInputMonitor request{1, 2, 0x20000000, ASIOTrue, 0x40000000};
        EXPECT_EQ(loopback.future(c.selector, c.withParameter ? &request : nullptr), c.answer)
            << c.inputMonitor << " " << c.selector;
        // A successful capability query is not a request, so only a successful set leaves an
        // entry.
        const bool kept = c.answer == ASE_SUCCESS && c.selector == kAsioSetInputMonitor;
        ASSERT_EQ(loopback.getMonitorRequests().size(), kept ? 1u : 0u);
        if (kept)
        {
            // Pan is the last value of the request, which shows that the whole structure was kept.
            EXPECT_EQ(loopback.getMonitorRequests()[0].pan, 0x40000000);
        }
    }
}

// In manual mode a loop's delay may change between ticks, within the delay its buffers were
// made for; the next block follows it. A streaming thread's loop keeps its delay.
TEST_F(LoopbackDriverTest, ALoopsDelayChangesBetweenManualTicksWithinItsBuffers)
{
    sources = {{LoopbackConfig::Source::kOutput, 1, 1.0, 3}};
    LoopbackConfig config = manualConfig();
    config.sampleType = ASIOSTFloat32LSB;
    config.inputs = 1;
    config.bufferSize = 16;
    open(config);
    std::vector<float> heard;
    int64 frame = 0;
    testHost.onBlock = [&](int32 half)
    {
        for (int32 i = 0; i < 16; i++, frame++)
        {
            // With one input, infos[2] is output 1, the loop's source; the input is read from
            // infos[0].
            heard.push_back(static_cast<float*>(testHost.infos[0].buffers[half])[i]);
            static_cast<float*>(testHost.infos[2].buffers[half])[i] = float(frame) / 1024.0f;
        }
    };
    driver->start();
    driver->tick();
    driver->tick();
    // The buffers were made for a delay of 3, so 4 is out of range.
    EXPECT_FALSE(driver->setInputDelay(0, 4)) << "beyond the buffers";
    EXPECT_FALSE(driver->setInputDelay(1, 1)) << "no such input";
    EXPECT_FALSE(driver->setInputDelay(0, -1));
    ASSERT_TRUE(driver->setInputDelay(0, 1));
    driver->tick();
    driver->stop();
    ASSERT_EQ(heard.size(), 48u);
    // The last frame at the old delay carries ramp frame 31 - 19 = 12. The next block starts at 32
    // - 17 = 15, so shortening the delay by two skips ramp frames 13 and 14.
    EXPECT_FLOAT_EQ(heard[31], float(31 - 16 - 3) / 1024.0f);
    for (size_t i = 32; i < 48; i++)
        EXPECT_FLOAT_EQ(heard[i], float(i - 16 - 1) / 1024.0f) << i;
    driver->disposeBuffers();
    driver.reset();
    testHost.onBlock = nullptr;

    LoopbackConfig streaming = manualConfig();
    streaming.manualClock = false;
    // Never started, so the refusal does not depend on a running thread.
    LoopbackDriver threaded(streaming);
    EXPECT_FALSE(threaded.setInputDelay(0, 1));
}

} // namespace Zyk::Asio
