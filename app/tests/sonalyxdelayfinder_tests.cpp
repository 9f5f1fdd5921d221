// The delay measurement over a loopback device that plays output 0 back on input 16, one block
// plus 480 samples later: the generator's noise on output 0, the captures on input 16 and output
// 0. The measurement runs on its worker while the main loop keeps going; its result arrives on
// the main thread as "delayMeasured".
#include "audioenginetestsupport.h"

#include "app/noiseprocessor.h"
#include "app/sonalyxdelayfinder.h"
#include "framework/core/messaging/message.h"

#include <optional>

using namespace EngineTest;

namespace
{

constexpr int32 kMicrophonePort = 16;
constexpr int32 kLoopDelaySamples = 480;
// Real time the test waits, in pumps of the main loop, before it gives up on a result: well
// beyond the measurement engine's own time-outs.
constexpr int32 kPumpMilliseconds = 100;
constexpr int32 kMaxPumps = 300;

std::string loopEntries(bool manualClock)
{
    return loopbackEntry(kLoopbackA, "Vantorin Loop A",
                         std::string(manualClock ? "ManualClock = 1\n" : "") +
                             "Inputs = 17\nOutputs = 2\nBufferSize = 512\nSampleRate = 48000\n"
                             "Input16Output = 0\nInput16Delay = " +
                             std::to_string(kLoopDelaySamples) + "\n");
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

class DelayMeasurementTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        if (generator)
            engine().removeProcessor(generator.get());
        finder.reset();
        EngineFixture::TearDown();
    }

    // Noise on output 0 and the captures on the loop, the device's ports set.
    void setUpLoop(bool manualClock)
    {
        startService(loopEntries(manualClock));
        finder = makeShared<SonalyxDelayFinder>();
        finder->addObserver(&observer);
        finder->attach(kMicrophonePort);
        ASSERT_TRUE(engine().isDeviceOpen());
        generator = makeShared<SonalyxNoiseProcessor>();
        engine().addProcessor(generator.get());
        generator->setGain(0.5f);
        pump();
    }

    // Pumps the main loop until the result arrives, ticking a manual device meanwhile.
    std::optional<float> waitForResult(Asio::LoopbackDriver* manual = nullptr)
    {
        for (int32 pumps = 0; pumps < kMaxPumps && observer.results.empty(); pumps++)
        {
            if (manual)
                manual->tick();
            GetMainLoop().pump(kPumpMilliseconds);
        }
        if (observer.results.empty())
            return std::nullopt;
        return observer.results.front();
    }

    ResultObserver observer;
    SharedPtr<SonalyxDelayFinder> finder;
    SharedPtr<SonalyxNoiseProcessor> generator;
};

} // namespace

// The device's own thread streams at 48 kHz; the reference capture reads output 0 before the
// generator refills it, so the measurement sees exactly the loop's extra 480 samples: 10 ms to
// within one sample.
TEST_F(DelayMeasurementTest, TheLoopsDelayIsMeasuredToOneSample)
{
    setUpLoop(false);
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
        setUpLoop(true);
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

// A finder that goes away during a measurement waits for its worker and sends nothing.
TEST_F(DelayMeasurementTest, DestroyingTheFinderMidMeasurementEndsItQuietly)
{
    setUpLoop(true);
    ASSERT_TRUE(finder->measure());
    for (int32 block = 0; block < 8; block++)
        ASSERT_TRUE(loopback(kLoopbackA)->tick());
    finder->removeObserver(&observer);
    finder.reset();
    EXPECT_EQ(engine().countProcessors(), 1) << "only the generator is left";
    pump();
    EXPECT_TRUE(observer.results.empty());
}
