/*
 * Feeds noise and a shifted copy of it to the delay search in blocks, then checks the milliseconds
 * that findDelay returns, with -1 for a search that fails or is cancelled. Input can be fed before
 * the search, or by a second thread that goes on while a search of several averages waits for
 * fresh samples. A progress object records the frames the search reports and can end it early. A
 * gate holds one frame's computation to show that feeding does not wait for it. The impulse
 * response module is also driven directly: length, input, compute, then results.
 */
#include "gate.h"
#include "sonalyx/delayfinder.h"
#include "sonalyx/mathmoduleimpulseresponse.h"
#include "testsignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace sonalyxtransferfunction;
using sonalyxtest::shifted;
using sonalyxtest::whiteNoise;

namespace
{
constexpr int kRate = 48000;
constexpr int kLength = 16384;
constexpr int kBlock = 512;
// The wait for input that never comes, shortened: a test of a stalled stream sees the search
// end without waiting out the default budget.
constexpr int kShortPollBudgetMs = 200;

struct Finder
{
    Finder(int length, int averages)
    {
        finder.reset();
        finder.setLength(length);
        // EXPECT rather than ASSERT, because a constructor cannot hold googletest's fatal
        // assertions.
        EXPECT_TRUE(finder.setSampleRate(kRate));
        EXPECT_TRUE(finder.setAverages(averages));
    }
    void feedAll(const std::vector<float>& measurement, const std::vector<float>& reference)
    {
        // Only whole blocks are fed and a shorter tail is left out: 4 * 4800 = 19200 samples give
        // 37 blocks, so the last 256 stay unfed. The measurement must be at least as long as the
        // reference.
        for (size_t at = 0; at + kBlock <= reference.size(); at += kBlock)
            ASSERT_TRUE(finder.feed(measurement.data() + at, reference.data() + at, kBlock));
    }
    CDelayFinderImpl finder;
};

// Keeps feeding a looped recording, as the audio thread does, until stopped.
class Feeder
{
public:
    // The finder is captured by reference and used by the thread, so it must outlive this object.
    // Declare the Feeder after the finder, so that it is destroyed, and its thread joined, first.
    Feeder(CDelayFinderImpl& finder, std::vector<float> measurement, std::vector<float> reference)
        : mea(std::move(measurement)), ref(std::move(reference)),
          thread(
              [this, &finder]
              {
                  size_t at = 0;
                  while (!stop)
                  {
                      finder.feed(mea.data() + at, ref.data() + at, kBlock);
                      // The modulus keeps at + kBlock within the recording. With 131072 samples it
                      // is 130561, so after the block at 130560 the next one starts at 511. Both
                      // signals jump together, which keeps their lag. The recording must hold at
                      // least kBlock samples.
                      at = (at + kBlock) % (ref.size() - kBlock + 1);
                      std::this_thread::yield();
                  }
              })
    {
    }
    ~Feeder()
    {
        // The flag must be set before the join, or the loop would never end; destroying a thread
        // that was not joined would terminate the program.
        stop = true;
        thread.join();
    }

private:
    std::vector<float> mea, ref;
    std::atomic<bool> stop{false};
    // Declared last because members are initialised in this order: the thread starts at once and
    // reads the recordings and the stop flag.
    std::thread thread;
};

struct CountingProgress : sonalyxspectra::IDelayFinderProgress
{
    bool progress(int waiting, int done, int total) override
    {
        // Calls with a nonzero waiting value are not recorded, so the list holds just the finished
        // frames.
        if (waiting == 0)
            completed.push_back(done);
        lastTotal = total;
        // False asks the search to stop. With cancelAfterFirst set, calls made before the first
        // finished frame still return true.
        return !cancelAfterFirst || completed.empty();
    }
    std::vector<int> completed;
    int lastTotal = 0;
    bool cancelAfterFirst = false;
};
} // namespace

TEST(DelayFinderTiming, PollsFollowTheLength)
{
    // 16384 samples at 48 kHz last 341.3 ms, cut to 341; half of that is the period of 170, and 11
    // such polls fit into 2000 ms.
    const auto longer = delayFinderTiming(16384, 48000);
    EXPECT_EQ(longer.analysisMs, 341);
    EXPECT_EQ(longer.firstWaitMs, 341);
    EXPECT_EQ(longer.pollPeriodMs, 170);
    EXPECT_EQ(longer.pollCount, 11);
    // One millisecond of input: the period stays at 1 ms instead of falling to zero, which gives
    // 2000 polls.
    const auto shortest = delayFinderTiming(48, 48000);
    EXPECT_EQ(shortest.analysisMs, 1);
    EXPECT_EQ(shortest.firstWaitMs, 2);
    EXPECT_EQ(shortest.pollPeriodMs, 1);
    EXPECT_EQ(shortest.pollCount, 2000);
    EXPECT_EQ(delayFinderTiming(480000, 48000).pollCount, 4);
    // A smaller budget: fewer polls of the same period, never fewer than four.
    EXPECT_EQ(delayFinderTiming(16384, 48000, 1700).pollCount, 10);
    EXPECT_EQ(delayFinderTiming(16384, 48000, 1700).pollPeriodMs, 170);
    EXPECT_EQ(delayFinderTiming(4800, 48000, kShortPollBudgetMs).pollCount, 4);
}

TEST(DelayFinder, DelayedAndAdvancedNoiseGiveTenMilliseconds)
{
    // The measurement lags (480) or leads (-480) the reference by 10 ms at 48 kHz.
    for (long lag : {480L, -480L})
    {
        Finder f(kLength, 4);
        const auto reference = whiteNoise(8 * kLength, 0.5f, 42);
        const auto measurement = shifted(reference, lag);
        f.feedAll(measurement, reference);
        // Four averages need fresh input between frames, so the recording goes on playing during
        // the search.
        Feeder feeder(f.finder, measurement, reference);
        CountingProgress progress;
        // The result is the size of the offset without its sign: 480 / 48 = 10 ms for both
        // directions.
        EXPECT_EQ(f.finder.findDelay(&progress), 10.0f) << lag;
        EXPECT_EQ(progress.completed, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(progress.lastTotal, 4);
    }
}

TEST(DelayFinder, SingleFrameWithoutFeeder)
{
    // With 0 averages one frame is enough, so the input fed beforehand suffices and no Feeder is
    // needed.
    Finder f(kLength, 0);
    const auto reference = whiteNoise(2 * kLength, 0.5f, 43);
    f.feedAll(shifted(reference, 480), reference);
    EXPECT_EQ(f.finder.findDelay(nullptr), 10.0f);
}

TEST(DelayFinder, ClippedReferenceFails)
{
    Finder f(kLength, 0);
    auto reference = whiteNoise(2 * kLength, 0.5f, 44);
    // Four samples in a row at the clip level, inside the last kLength samples fed. The
    // measurement is shifted from this signal afterwards, so it carries the run too.
    std::fill(reference.end() - 1000, reference.end() - 996, 0.99f);
    f.feedAll(shifted(reference, 480), reference);
    EXPECT_EQ(f.finder.findDelay(nullptr), -1.0f);
}

TEST(DelayFinder, FailsWithoutSettingsOrInput)
{
    CDelayFinderImpl finder;
    EXPECT_EQ(finder.findDelay(nullptr), -1.0f); // no length, no rate
    const float x[4] = {};
    EXPECT_FALSE(finder.feed(x, x, 4)); // no rate yet
    EXPECT_FALSE(finder.setSampleRate(0));
    ASSERT_TRUE(finder.setSampleRate(kRate));
    EXPECT_FALSE(finder.feed(x, nullptr, 4));
    finder.setLength(4800);
    finder.setPollBudget(kShortPollBudgetMs);
    EXPECT_EQ(finder.findDelay(nullptr), -1.0f); // no input within the poll budget
}

TEST(DelayFinder, StalledInputBetweenAveragesEndsTheSearch)
{
    // Enough input for the first frame, then the audio stops: the wait for fresh input is bounded.
    Finder f(4800, 2);
    f.finder.setPollBudget(kShortPollBudgetMs);
    const auto reference = whiteNoise(4 * 4800, 0.5f, 45);
    f.feedAll(shifted(reference, 48), reference);
    CountingProgress progress;
    EXPECT_EQ(f.finder.findDelay(&progress), -1.0f);
    // The first frame was finished and reported, yet the result is -1: a search that cannot
    // complete its averages does not fall back on the frames it has.
    EXPECT_EQ(progress.completed, std::vector<int>{1});
}

TEST(DelayFinder, ProgressCanCancel)
{
    Finder f(kLength, 2);
    const auto reference = whiteNoise(4 * kLength, 0.5f, 46);
    f.feedAll(shifted(reference, 480), reference);
    CountingProgress progress;
    // The report of frame 1 is answered with false, so the search gives -1 although a frame has
    // been computed.
    progress.cancelAfterFirst = true;
    EXPECT_EQ(f.finder.findDelay(&progress), -1.0f);
}

namespace
{
// Computes like the finder's own module, once the test lets it.
class GatedImpulseResponse : public CMathModuleImpulseResponse
{
public:
    explicit GatedImpulseResponse(sonalyxtest::Gate& gate) : gate(gate) {}
    bool run(bool on) override
    {
        // Waits before the real computation, so the frame counts as being computed for as long as
        // the gate is closed.
        gate.pass();
        return CMathModuleImpulseResponse::run(on);
    }

private:
    sonalyxtest::Gate& gate;
};
} // namespace

// The audio thread's feed waits at most for a copy: while a frame's impulse response is being
// computed, feeding returns at once, and the frame still gives its delay.
TEST(DelayFinder, FeedingGoesOnWhileAFrameIsComputed)
{
    // Declared before the finder, whose module keeps a reference to it, so the gate is destroyed
    // after the finder.
    sonalyxtest::Gate gate;
    CDelayFinderImpl finder(std::make_unique<GatedImpulseResponse>(gate));
    finder.setLength(kLength);
    ASSERT_TRUE(finder.setSampleRate(kRate));
    ASSERT_TRUE(finder.setAverages(0));
    const auto reference = whiteNoise(2 * kLength, 0.5f, 47);
    const auto measurement = shifted(reference, 480);
    for (size_t at = 0; at + kBlock <= reference.size(); at += kBlock)
        ASSERT_TRUE(finder.feed(measurement.data() + at, reference.data() + at, kBlock));

    // The async policy forces a thread of its own; a deferred call would not start before get(),
    // and no worker would arrive at the gate.
    auto delay = std::async(std::launch::async, [&] { return finder.findDelay(nullptr); });
    const bool computing = gate.waitForArrival();
    auto fed = std::async(std::launch::async,
                          [&] { return finder.feed(measurement.data(), reference.data(), kBlock); });
    // Kept in a variable and checked after the gate opens. Leaving the test earlier would block in
    // the destructors of the async futures, which wait for their threads while the gate is still
    // closed.
    const bool returned = sonalyxtest::returnsWhileHeld(fed);
    gate.open();
    EXPECT_TRUE(computing);
    EXPECT_TRUE(returned) << "feed waited for the frame";
    EXPECT_TRUE(fed.get());
    EXPECT_EQ(delay.get(), 10.0f);
}

TEST(ImpulseResponse, PeakAndAvailability)
{
    CMathModuleImpulseResponse module;
    ASSERT_TRUE(module.setLength(4096));
    const auto reference = whiteNoise(4096, 0.5f, 47);
    const auto measurement = shifted(reference, 100);
    std::vector<double> ref(reference.begin(), reference.end()), mea(measurement.begin(), measurement.end());
    EXPECT_FALSE(module.setInput(ref.data(), mea.data(), 4000, 48000.0f, 24)); // shorter than the length
    ASSERT_TRUE(module.setInput(ref.data(), mea.data(), 4096, 48000.0f, 24));
    // Input alone gives no response; compute() has to run first.
    EXPECT_EQ(module.impulseResponse(false), nullptr);
    ASSERT_TRUE(module.compute());
    ASSERT_NE(module.impulseResponse(false), nullptr);
    EXPECT_EQ(module.impulseResponse(true), nullptr); // no averagers
    EXPECT_EQ(module.lagSamples(), 100);
    // 100 samples at 48 per millisecond are about 2.083 ms, which a float cannot hold exactly,
    // hence the tolerant comparison.
    EXPECT_FLOAT_EQ(module.delayMs(), 100.0f / 48.0f);
    EXPECT_FALSE(module.isRunning());
}
