// The measurement processing over a loopback device that plays output 0 back on input 16, one
// block plus 480 samples later: the generator's noise on output 0, the captures on input 16 and
// output 0. The delay measurement runs on its worker while the main loop keeps going, and its
// result arrives on the main thread as "delayMeasured"; the transfer function, compensated by the
// loop's delay, sees the loop as the flat line it is.
#include "audioenginetestsupport.h"

#include "app/audio/noiseprocessor.h"
#include "app/measurement/sonalyxdelayfinder.h"
#include "app/measurement/sonalyxtransferfunction.h"
#include "framework/core/messaging/message.h"

#include <chrono>
#include <optional>

using namespace EngineTest;

namespace
{

constexpr int32 kMicrophonePort = 16;
constexpr int32 kLoopDelaySamples = 480;
constexpr int32 kBlockFrames = 512;
// The longest real wait for a result before the test gives up: far beyond the measurement
// engine's own time-outs, a guard against a hang and no measure of speed.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);
constexpr int32 kPumpMilliseconds = 100;

// Pumps the main loop until done() holds or the guard's time has passed; idle() runs whenever
// the loop waited without delivering anything. False when it gave up.
template <class Done, class Idle>
bool pumpUntil(Done done, Idle idle)
{
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (GetMainLoop().pump(kPumpMilliseconds) == 0)
            idle();
    }
    return true;
}

std::string loopEntries(bool manualClock)
{
    return loopbackEntry(kLoopbackA, "Vantorin Loop A",
                         std::string(manualClock ? "ManualClock = 1\n" : "") +
                             "Inputs = 17\nOutputs = 2\nBufferSize = " + std::to_string(kBlockFrames) +
                             "\nSampleRate = 48000\n"
                             "Input16Output = 0\nInput16Delay = " +
                             std::to_string(kLoopDelaySamples) + "\n");
}

// Lets a streaming device play the noise for twice the finder's length, so that the silence
// from before the generator and from the restart of the ports has left what the engine looks at.
void waitForNoise()
{
    auto counter = makeShared<BlockCounter>(kMicrophonePort);
    AudioEngine::instance().addProcessor(counter.get());
    ASSERT_TRUE(counter->waitForMore(2 * SonalyxDelayFinder::kLength / kBlockFrames))
        << "the device ran no audio blocks";
    AudioEngine::instance().removeProcessor(counter.get());
    GetMainLoop().pump(0);
}

// Keeps the finder's results.
class ResultObserver : public Object
{
public:
    void notify(ISubject*, IMessage& message) override
    {
        if (isMessage(message, SonalyxDelayFinder::kDelayMeasured))
            results.push_back(message.getArg(0).asFloat());
    }
    std::vector<float> results;
};

// The loop with the generator's noise on it; a test puts its driver's captures on it.
class LoopMeasurementTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        if (generator)
            engine().removeProcessor(generator.get());
        finder.reset();
        function.reset();
        EngineFixture::TearDown();
    }

    // The captures of driver and noise on output 0, the device's ports set; a streaming device
    // has played the noise long enough.
    void setUpLoop(bool manualClock, SonalyxDataProcessor& driver)
    {
        startService(loopEntries(manualClock));
        driver.attach(kMicrophonePort);
        ASSERT_TRUE(engine().isDeviceOpen());
        generator = makeShared<SonalyxNoiseProcessor>();
        generator->setGain(0.5f);
        engine().addProcessor(generator.get());
        pump();
        if (!manualClock)
            waitForNoise();
    }

    // A delay finder on the loop whose results the observer keeps.
    void setUpFinder(bool manualClock)
    {
        finder = makeShared<SonalyxDelayFinder>();
        finder->addObserver(&observer);
        setUpLoop(manualClock, *finder);
    }

    // Pumps the main loop until the result arrives, ticking a manual device meanwhile.
    std::optional<float> waitForResult(Asio::LoopbackDriver* manual = nullptr)
    {
        const bool arrived = pumpUntil([&] { return !observer.results.empty(); },
                                       [&]
                                       {
                                           if (manual)
                                               manual->tick();
                                       });
        if (!arrived)
            return std::nullopt;
        return observer.results.front();
    }

    ResultObserver observer;
    SharedPtr<SonalyxDelayFinder> finder;
    SharedPtr<SonalyxTransferFunction> function;
    SharedPtr<SonalyxNoiseProcessor> generator;
};

using DelayMeasurementTest = LoopMeasurementTest;
using LoopTransferFunctionTest = LoopMeasurementTest;

} // namespace

// The device's own thread streams at 48 kHz; the reference capture reads output 0 before the
// generator refills it, so the measurement sees exactly the loop's extra 480 samples: 10 ms to
// within one sample.
TEST_F(DelayMeasurementTest, TheLoopsDelayIsMeasuredToOneSample)
{
    setUpFinder(false);
    ASSERT_TRUE(finder->measure());
    EXPECT_TRUE(finder->isMeasuring());
    EXPECT_FALSE(finder->measure()) << "a second measurement while one runs";
    EXPECT_TRUE(observer.results.empty()) << "the result came back before measure returned";
    const std::optional<float> result = waitForResult();
    ASSERT_TRUE(result.has_value()) << "no result from the delay finder";
    EXPECT_NEAR(*result, 10.0f, 0.021f);
    EXPECT_FALSE(finder->isMeasuring());
    EXPECT_EQ(observer.results.size(), 1u);
}

// The device in manual mode, the main loop on the fake clock: a measurement that is cancelled
// halfway (by a reset the device asks for, which the engine carries out on the main loop while
// the measurement runs, or by the server) ends with -1; the main loop delivered meanwhile.
TEST_F(DelayMeasurementTest, AResetOrACancelMidMeasurementEndsItWithMinusOne)
{
    for (const bool byReset : {true, false})
    {
        SCOPED_TRACE(byReset ? "reset" : "cancel");
        setUpFinder(true);
        ASSERT_TRUE(finder->measure());
        for (int32 block = 0; block < 40; block++)
        {
            ASSERT_TRUE(loopback(kLoopbackA)->tick());
            pump();
        }
        EXPECT_TRUE(observer.results.empty());
        if (byReset)
        {
            Asio::LoopbackDriver* driver = loopback(kLoopbackA);
            driver->injectResetRequest();
            ASSERT_TRUE(driver->tick());
            const int32 delivered = GetMainLoop().pump(0);
            EXPECT_GT(delivered, 0) << "the reset reached the main loop";
            ASSERT_TRUE(engine().isDeviceOpen()) << "reopened";
            EXPECT_TRUE(finder->isMeasuring()) << "the main loop ran while the measurement ran";
        }
        else
            finder->cancel();
        const std::optional<float> result = waitForResult(loopback(kLoopbackA));
        ASSERT_TRUE(result.has_value()) << "the cancelled measurement did not end";
        EXPECT_EQ(*result, -1.0f);
        EXPECT_FALSE(finder->isMeasuring());
        observer.results.clear();
        TearDown();
    }
}

// Without an audio device the captures are never called: the engine's finder waits out its own
// time-outs at the default rate and the measurement ends with -1.
TEST_F(DelayMeasurementTest, WithoutADeviceTheMeasurementEndsWithMinusOne)
{
    finder = makeShared<SonalyxDelayFinder>();
    finder->addObserver(&observer);
    finder->attach(kMicrophonePort);
    EXPECT_FALSE(engine().isDeviceOpen());
    EXPECT_EQ(engine().getSampleRate(), AudioEngine::kDefaultSampleRate);
    ASSERT_TRUE(finder->measure());
    const std::optional<float> result = waitForResult();
    ASSERT_TRUE(result.has_value()) << "the measurement did not end";
    EXPECT_EQ(*result, -1.0f);
}

// A finder that goes away during a measurement waits for its worker and sends nothing.
TEST_F(DelayMeasurementTest, DestroyingTheFinderMidMeasurementEndsItQuietly)
{
    setUpFinder(true);
    ASSERT_TRUE(finder->measure());
    for (int32 block = 0; block < 8; block++)
        ASSERT_TRUE(loopback(kLoopbackA)->tick());
    finder->removeObserver(&observer);
    finder.reset();
    EXPECT_EQ(engine().countProcessors(), 1) << "only the generator is left";
    pump();
    EXPECT_TRUE(observer.results.empty());
}

// The device's own thread streams while the 200 ms pull runs on the main loop (its clock moved
// on by the test): the first data set the engine makes becomes a trace in which every point of
// the loop's flat response lies at the running level, and none is marked for low coherence.
TEST_F(LoopTransferFunctionTest, TheLoopGivesAFlatTraceWithoutMarkers)
{
    function = makeShared<SonalyxTransferFunction>();
    setUpLoop(false, *function);
    function->setDelay(10.0f);
    ASSERT_TRUE(function->start());
    // The pull's period passes on the loop's clock whenever the loop has waited for work in vain.
    pumpUntil([&] { return function->getBinCount() > 0; },
              [] { fakeClock().now += uint64(SonalyxTransferFunction::kTimerPeriodMilliseconds); });
    ASSERT_GT(function->getBinCount(), 0) << "no data set from the engine";
    function->stop();
    EXPECT_FALSE(function->isActive());

    // The first trace is taken against a running level of 0: 0 dB is 0. Bins where the pink
    // noise lies below the engine's reference floor have no data and show the missing value.
    int32 values = 0, missing = 0;
    const float missingValue = float(function->getMissingValue());
    for (int32 k = 0; k < function->getGridSize() && function->getPointIndex()[k] >= 0; k++)
    {
        const float value = function->getPointValue()[k];
        SCOPED_TRACE("grid index " + std::to_string(function->getPointIndex()[k]));
        ASSERT_NE(value, float(function->getLowCoherenceValue()));
        if (value == missingValue)
            missing++;
        else
        {
            ASSERT_NEAR(value, 0.0f, 0.01f);
            values++;
        }
    }
    EXPECT_GT(values, 500);
    EXPECT_LT(missing, values / 10);
}

// The room analysis on a JACK server (the one scripts/test.sh runs) as a user sets it up: nothing
// chosen, so the engine opens JACK's driver, and the loop is made in JACK's patchbay with
// jack_connect, the program's out_1 (the generator) to the C32's microphone port in_45 (the
// dummy back end's capture is silence). The delay finder measures the loop to one sample, and
// the transfer function, compensated by it, is flat within 0.5 dB from 100 Hz to 10 kHz.
TEST_F(LoopMeasurementTest, AJackLoopIsMeasuredToOneSampleAndFlat)
{
    SKIP_WITHOUT_JACK_SERVER()
    constexpr int32 kC32Microphone = 44;
    EmptySettingsFolder settings;
    startSystemService();
    finder = makeShared<SonalyxDelayFinder>();
    finder->addObserver(&observer);
    finder->attach(kC32Microphone);
    ASSERT_TRUE(engine().isDeviceOpen());
    ASSERT_EQ(engine().getDeviceName().toUtf8(), "Vantorin JACK");
    generator = makeShared<SonalyxNoiseProcessor>();
    generator->setGain(0.5f);
    engine().addProcessor(generator.get());
    pump();
    ASSERT_EQ(std::system("jack_connect consolo:out_1 consolo:in_45"), 0);

    Devices::IAudioDevice* device = engine().getDevice();
    const int32 period = device->getBufferSize();
    const double rate = device->getSampleRate();
    auto counter = makeShared<BlockCounter>(kC32Microphone);
    engine().addProcessor(counter.get());
    ASSERT_TRUE(counter->waitForMore(2 * SonalyxDelayFinder::kLength / period))
        << "the device ran no audio blocks";
    engine().removeProcessor(counter.get());
    pump();

    // A loop made inside JACK brings an output back one period later, and the reference capture
    // reads the generator's block one block late, as the device plays it: the two captures meet
    // without delay. (The driver's reported latencies also count the server's own capture and
    // playback ports, which this loop does not pass.)
    ASSERT_TRUE(finder->measure());
    const std::optional<float> delay = waitForResult();
    ASSERT_TRUE(delay.has_value()) << "no result from the delay finder";
    EXPECT_NEAR(*delay * rate / 1000.0, 0.0, 1.0)
        << "reported latency " << device->getInputLatency() + device->getOutputLatency() << " samples";

    function = makeShared<SonalyxTransferFunction>();
    function->attach(kC32Microphone);
    function->setDelay(*delay);
    ASSERT_TRUE(function->start());
    pumpUntil([&] { return function->getBinCount() > 0; },
              [] { fakeClock().now += uint64(SonalyxTransferFunction::kTimerPeriodMilliseconds); });
    ASSERT_GT(function->getBinCount(), 0) << "no data set from the engine";
    function->stop();

    // The first trace is taken against a running level of 0, in units of 15 dB.
    const float missingValue = float(function->getMissingValue());
    int32 values = 0;
    for (int32 k = 0; k < function->getGridSize() && function->getPointIndex()[k] >= 0; k++)
    {
        const int32 index = function->getPointIndex()[k];
        const float frequency = SonalyxTransferFunction::gridFrequency(index);
        const float value = function->getPointValue()[k];
        if (frequency < 100.0f || frequency > 10000.0f || value == missingValue)
            continue;
        SCOPED_TRACE(std::to_string(frequency) + " Hz");
        ASSERT_NE(value, float(function->getLowCoherenceValue()));
        ASSERT_NEAR(value * 15.0f, 0.0f, 0.5f);
        values++;
    }
    // Below about 350 Hz a grid interval is narrower than the 2.9 Hz between two bins.
    EXPECT_GT(values, 300);
}
