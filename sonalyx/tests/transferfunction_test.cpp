/*
 * Feeds seeded noise through the transfer function engine in pairs whose response is known in
 * advance: identical channels give 0 dB and a coherence of 1, a halved measurement gives -6.02 dB.
 * The module tests append samples and then call processOnce themselves, so frames appear at known
 * points. The snapshot tests add smoothing and the marking of missing points, and the API tests go
 * through the public interface, one of them with the engine's own thread. Note the argument order:
 * appendInput takes the reference first, feed the measurement first.
 */
#include "gate.h"
#include "sonalyx/average.h"
#include "sonalyx/datasettransferfunction.h"
#include "sonalyx/mathmoduleresponse.h"
#include "sonalyx/signaltools.h"
#include "sonalyx/transferfunction.h"
#include "testsignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

using namespace sonalyxtransferfunction;
using sonalyxtest::shifted;
using sonalyxtest::whiteNoise;

namespace
{
constexpr float kRate = 48000.0f;

// Drives the response module frame by frame, without its thread.
struct ModuleFixture
{
    // Size, rate and averages are set here because the engine refuses to change them while it
    // runs. With averages at 0, averaging stays off.
    explicit ModuleFixture(int fftSize, int averages = 0)
    {
        impl.setFFTSize(fftSize);
        impl.setSampleRate(int(kRate));
        impl.setAverages(averages);
    }
    CMathModuleResponse& module() { return impl.responseModule(); }
    void append(const std::vector<float>& reference, const std::vector<float>& measurement)
    {
        // The reference's length is used for both channels, so the measurement must be at least as
        // long. A failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE(
            module().appendInput(reference.data(), measurement.data(), int(reference.size()), kRate, 24));
    }
    CTransferFunctionImpl impl;
};

int validPoints(const CDataSetResponse& r)
{
    // The marks that belong to the curve in use: an averaged frame has its own set. Counting
    // starts at 1 because entry 0 is never shown.
    const auto& valid = r.isAveraged() ? r.validAveraged : r.valid;
    return int(std::count(valid.begin() + 1, valid.end(), 1));
}
} // namespace

TEST(ResponseModule, FirstFrameNeedsOneSecondPlusTheWindow)
{
    ModuleFixture f(16384);
    const auto noise = whiteNoise(48000 + 16384, 0.3f, 1);
    // One sample short of the 64384 needed, so the first processOnce must publish nothing; the
    // single sample appended afterwards completes the frame.
    const std::vector<float> head(noise.begin(), noise.end() - 1);
    f.append(head, head);
    f.module().processOnce();
    EXPECT_EQ(f.module().latestResult(), nullptr);
    const std::vector<float> last(noise.end() - 1, noise.end());
    f.append(last, last);
    f.module().processOnce();
    const auto result = f.module().latestResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(f.module().historyCapacity(), 48000 + 16384);
    // 16384 / 2 + 1 points, from 0 Hz up to half the sample rate.
    ASSERT_EQ(result->count, 8193);
    EXPECT_EQ(result->frequency[0], 0.0f);
    // The spacing is 48000 / 16384 = 2.9296875 Hz, which a float holds exactly, so the comparison
    // needs no tolerance.
    for (int k = 1; k < result->count; ++k)
        ASSERT_EQ(result->frequency[size_t(k)], float(k) * 2.9296875f);
    EXPECT_FALSE(result->isAveraged());
    EXPECT_GT(validPoints(*result), 8000);
    for (int k = 1; k < result->count; ++k)
    {
        if (!result->valid[size_t(k)])
            continue;
        // Identical channels divide to exactly 1, hence exactly 0 dB. The coherence of a single
        // unaveraged frame is 1 whatever the signals are, so it says nothing about correlation
        // until averaging is on.
        ASSERT_EQ(result->magnitude[size_t(k)], 0.0) << k;
        ASSERT_EQ(result->coherence[size_t(k)], 1.0) << k;
    }
}

TEST(ResponseModule, MagnitudeAndCoherenceWithAveraging)
{
    struct Case
    {
        const char* what;
        float gain;
        bool correlated;
        double magnitudeDb;
    };
    const Case cases[] = {{"identical", 1.0f, true, 0.0}, {"half amplitude", 0.5f, true, -6.0206}};
    for (const auto& c : cases)
    {
        ModuleFixture f(4096, 72);
        // A head of 48000 + 8192 = 56192 samples fills the history, and eight further blocks of
        // 4096 samples each drive one processOnce.
        auto reference = whiteNoise(48000 + 8192 + 8 * 4096, 0.3f, 7);
        auto measurement = reference;
        for (auto& s : measurement)
            s *= c.gain;
        f.append(std::vector<float>(reference.begin(), reference.begin() + 56192),
                 std::vector<float>(measurement.begin(), measurement.begin() + 56192));
        for (size_t at = 56192; at < reference.size(); at += 4096)
        {
            f.append(
                std::vector<float>(reference.begin() + long(at), reference.begin() + long(at) + 4096),
                std::vector<float>(measurement.begin() + long(at), measurement.begin() + long(at) + 4096));
            f.module().processOnce();
        }
        const auto r = f.module().latestResult();
        ASSERT_NE(r, nullptr) << c.what;
        ASSERT_TRUE(r->isAveraged());
        EXPECT_GT(validPoints(*r), 1900) << c.what;
        for (int k = 1; k < r->count; ++k)
        {
            if (!r->validAveraged[size_t(k)])
                continue;
            ASSERT_NEAR(r->magnitudeAveraged[size_t(k)], c.magnitudeDb, 1e-4) << c.what << " " << k;
            // A constant gain changes the cross spectrum and the measurement's own power in step,
            // so the coherence stays 1 even when averaged.
            ASSERT_NEAR(r->coherence[size_t(k)], 1.0, 1e-12) << c.what << " " << k;
        }
    }
}

TEST(ResponseModule, AHeldFrameStaysUnchangedWhileLaterFramesAreComputed)
{
    // Frames no reader holds are reused for later ones; a frame a reader holds must not be.
    ModuleFixture f(1024, 8);
    const auto noise = whiteNoise(48000 + 8192 + 6 * 1024, 0.3f, 11);
    const auto part = [&](size_t from, size_t n)
    { return std::vector<float>(noise.begin() + long(from), noise.begin() + long(from + n)); };
    const size_t first = 48000 + 8192;
    f.append(part(0, first), part(0, first));
    f.module().processOnce();
    const auto held = f.module().latestResult();
    ASSERT_NE(held, nullptr);
    // A copy by value to compare with later, while held keeps the shared frame itself in use.
    const CDataSetResponse copy = *held;
    for (size_t at = first; at + 1024 <= noise.size(); at += 1024)
    {
        // A quarter of the amplitude, about -12 dB, makes later frames differ from the held one,
        // so an overwrite would show.
        auto measurement = part(at, 1024);
        for (auto& s : measurement)
            s *= 0.25f;
        f.append(part(at, 1024), measurement);
        // processOnce publishes a frame even without new samples, so two calls per block send more
        // frames through the reuse.
        f.module().processOnce();
        f.module().processOnce();
    }
    const auto latest = f.module().latestResult();
    ASSERT_NE(latest, nullptr);
    EXPECT_NE(latest.get(), held.get());
    // Without this difference the equalities below would prove nothing.
    EXPECT_NE(latest->magnitude, copy.magnitude);
    EXPECT_EQ(held->magnitude, copy.magnitude);
    EXPECT_EQ(held->reH, copy.reH);
    EXPECT_EQ(held->coherence, copy.coherence);
    EXPECT_EQ(held->magnitudeAveraged, copy.magnitudeAveraged);
    EXPECT_EQ(held->valid, copy.valid);
    EXPECT_EQ(held->frequency, copy.frequency);
}

TEST(ResponseModule, AFrameIsUsedAgainOnlyOnceItsLastReaderLetsGo)
{
    // Frames are kept for later frames once no one holds them: a frame let go of is written
    // again two frames on, and one a reader on another thread holds never is.
    ModuleFixture f(1024, 8);
    const auto noise = whiteNoise(48000 + 8192 + 64 * 256, 0.3f, 12);
    const size_t first = 48000 + 8192;
    const std::vector<float> head(noise.begin(), noise.begin() + long(first));
    f.append(head, head);
    f.module().processOnce();
    // A bare address that keeps nothing alive: the shared pointer it came from is gone at the end
    // of the statement. It is compared but never dereferenced.
    const CDataSetResponse* const letGo = f.module().latestResult().get();
    // The first call has to write elsewhere, because the module still holds the old frame as its
    // latest result. Once that call has published, the old frame is free, and the second call
    // takes it again.
    f.module().processOnce();
    f.module().processOnce();
    EXPECT_EQ(f.module().latestResult().get(), letGo);

    std::atomic<bool> computing{true};
    auto reader = std::async(std::launch::async,
                             [&]
                             {
                                 int changed = 0;
                                 while (computing.load())
                                 {
                                     // Never null here, because a frame was published before this
                                     // thread started.
                                     const auto held = f.module().latestResult();
                                     const CDataSetResponse copy = *held;
                                     std::this_thread::yield();
                                     // Each round in which the held frame no longer matches its
                                     // copy adds 1. The yield in between gives the computing
                                     // thread a chance to write.
                                     changed += held->magnitude != copy.magnitude || held->reH != copy.reH ||
                                                held->magnitudeAveraged != copy.magnitudeAveraged;
                                 }
                                 return changed;
                             });
    for (size_t at = first; at + 256 <= noise.size(); at += 256)
    {
        const std::vector<float> part(noise.begin() + long(at), noise.begin() + long(at + 256));
        f.append(part, part);
        f.module().processOnce();
    }
    // Must come before reader.get(), which would otherwise wait for a loop that never ends.
    computing = false;
    EXPECT_EQ(reader.get(), 0) << "a held frame was written";
}

TEST(ResponseModule, UncorrelatedNoiseHasLowCoherence)
{
    ModuleFixture f(4096, 72);
    const auto reference = whiteNoise(48000 + 8192 + 16 * 4096, 0.3f, 11);
    // A different seed makes the two channels independent, so no fixed relation between them
    // survives averaging.
    const auto measurement = whiteNoise(reference.size(), 0.3f, 12);
    const size_t head = 56192;
    f.append(std::vector<float>(reference.begin(), reference.begin() + head),
             std::vector<float>(measurement.begin(), measurement.begin() + head));
    // Sixteen blocks, one processOnce for each, give the 16 frames on which the limit below is
    // based.
    for (size_t at = head; at < reference.size(); at += 4096)
    {
        f.append(std::vector<float>(reference.begin() + long(at), reference.begin() + long(at) + 4096),
                 std::vector<float>(measurement.begin() + long(at), measurement.begin() + long(at) + 4096));
        f.module().processOnce();
    }
    const auto r = f.module().latestResult();
    ASSERT_NE(r, nullptr);
    std::vector<double> coherence;
    for (int k = 1; k < r->count; ++k)
        if (r->validAveraged[size_t(k)])
            coherence.push_back(r->coherence[size_t(k)]);
    // Also guards the median below, which needs at least one element.
    ASSERT_GT(coherence.size(), 1000u);
    // Puts just the middle element in its sorted place, which is enough for the median. The median
    // is used because single bins scatter widely around the expected 1 / sqrt(16) = 0.25.
    std::nth_element(coherence.begin(), coherence.begin() + long(coherence.size() / 2), coherence.end());
    EXPECT_LT(coherence[coherence.size() / 2], 0.4); // about 1/sqrt(frames) for 16 frames
}

TEST(ResponseModule, DelayAlignsTheReferenceAndIsCappedAtOneSecond)
{
    struct Case
    {
        float delayMs;
        long lagSamples;
    };
    // At 48 samples per millisecond, 10 ms are 480 samples. 1500 ms would be 72000 but are held to
    // one second, so a measurement that lags by 48000 is still aligned.
    for (const Case c : {Case{10.0f, 480}, Case{1500.0f, 48000}})
    {
        ModuleFixture f(4096);
        ASSERT_TRUE(f.impl.setDelay(c.delayMs));
        const auto reference = whiteNoise(48000 + 8192 + 4096, 0.3f, 3);
        // The shift is circular, so the start of the measurement holds samples from the
        // reference's end. Even with a lag of 48000, the newest 12288 of the 60288 samples are
        // truly delayed ones.
        const auto measurement = shifted(reference, c.lagSamples);
        f.append(reference, measurement);
        f.module().processOnce();
        const auto r = f.module().latestResult();
        ASSERT_NE(r, nullptr) << c.delayMs;
        for (int k = 1; k < r->count; ++k)
        {
            if (r->valid[size_t(k)])
            {
                // Exactly 0 dB needs both channels to line up to the sample; an error of one
                // sample would already pair different noise.
                ASSERT_EQ(r->magnitude[size_t(k)], 0.0) << c.delayMs << " " << k;
            }
        }
    }
    ModuleFixture f(4096);
    EXPECT_FALSE(f.impl.setDelay(-1.0f));
}

TEST(ResponseModule, ClippedReferenceDiscardsFrames)
{
    ModuleFixture f(4096);
    auto reference = whiteNoise(48000 + 8192, 0.3f, 5);
    // Four samples near full scale among noise within 0.3, and close enough to the end to lie
    // inside the newest window of 4096 samples.
    std::fill(reference.end() - 100, reference.end() - 96, 0.99f);
    f.append(reference, reference);
    f.module().processOnce();
    EXPECT_EQ(f.module().latestResult(), nullptr);
}

TEST(ResponseModule, MultiTimeWindowAxis)
{
    ModuleFixture f(CMathModuleResponse::kMultiTimeWindow);
    const auto noise = whiteNoise(97152, 0.3f, 9);
    f.append(noise, noise);
    f.module().processOnce();
    // One second plus the longest window: 1024 points at 1000 Hz span 49152 samples at 48000 Hz,
    // and 48000 + 49152 = 97152.
    EXPECT_EQ(f.module().historyCapacity(), 97152);
    const auto axis = f.module().frequencyAxis();
    const auto bands = f.module().bandLayout();
    ASSERT_EQ(bands.size(), 6u);
    struct Expected
    {
        double rate;
        int firstBin;
        int bins;
    };
    // Each rate is the one before divided by the band's decimation, where 0 keeps it. The first
    // band has bins of 48000 / 360 = 133.3 Hz, so 9600 Hz is bin 72 and the last bin up to 20100
    // Hz is 150, which makes 79 bins.
    const Expected expected[] = {{48000, 72, 79}, {24000, 70, 289}, {6000, 70, 163},
                                 {2000, 72, 71},  {2000, 72, 71},   {1000, 11, 132}};
    for (size_t b = 0; b < 6; ++b)
    {
        EXPECT_EQ(bands[b].rate, expected[b].rate) << b;
        EXPECT_EQ(bands[b].firstBin, expected[b].firstBin) << b;
        EXPECT_EQ(bands[b].binCount, expected[b].bins) << b;
    }
    // The six bands hold 79 + 289 + 163 + 71 + 71 + 132 = 805 bins, and entry 0 comes on top.
    ASSERT_EQ(axis.size(), 806u);
    EXPECT_NEAR(axis[1], 11.0 * 1000.0 / 1024.0, 1e-4);
    EXPECT_NEAR(axis.back(), 20000.0, 1e-3);
    for (size_t i = 2; i < axis.size(); ++i)
        ASSERT_LT(axis[i - 1], axis[i]) << "ascending, no duplicates at " << i;
    // Each band stops at least one of its own bin widths below the band above.
    for (size_t b = 1; b < 6; ++b)
    {
        // The layout runs from high to low frequency, so the band above is b - 1. Band 3 shows the
        // effect: its bins are 3.90625 Hz wide and the band above starts at 560 Hz, so bin 143 at
        // 558.6 Hz is too close and the band ends at bin 142.
        const double binWidth = bands[b].rate / bands[b].band.length;
        const double top = axis[size_t(bands[b].firstPosition + bands[b].binCount - 1)];
        const double above = axis[size_t(bands[b - 1].firstPosition)];
        EXPECT_LE(top, above - binWidth + 1e-3) << b;
    }
    const auto r = f.module().latestResult();
    ASSERT_NE(r, nullptr);
    EXPECT_GT(validPoints(*r), 600);
    for (int k = 1; k < r->count; ++k)
    {
        if (r->valid[size_t(k)])
        {
            ASSERT_EQ(r->magnitude[size_t(k)], 0.0) << k;
        }
    }
}

TEST(TransferFunctionSnapshot, MissingPointsAndSmoothing)
{
    ModuleFixture f(4096, 4);
    ASSERT_TRUE(f.impl.setSmoothing(3));
    EXPECT_EQ(f.impl.buildDataSet(), nullptr); // no result yet
    // Much quieter than in the other tests, so that some points fall below the reference floor and
    // have to be marked as missing.
    const auto reference = whiteNoise(48000 + 8192 + 4096, 0.05f, 21);
    auto measurement = reference;
    for (auto& s : measurement)
        s *= 0.5f;
    f.append(reference, measurement);
    f.module().processOnce();
    const auto data = f.impl.buildDataSet();
    ASSERT_NE(data, nullptr);
    // 4096 / 2 + 1 points, spaced 48000 / 4096 = 11.71875 Hz apart.
    ASSERT_EQ(data->count, 2049);
    EXPECT_EQ(data->averages, 4);
    EXPECT_EQ(data->frequency[0], 0.0f);
    EXPECT_EQ(data->magnitude[0], 0.0);
    EXPECT_EQ(data->coherence[0], 0.0);
    // Quiet noise stays under the reference floor at the lowest points.
    EXPECT_EQ(data->magnitude[1], kMissingValue);
    EXPECT_EQ(data->coherence[1], kMissingValue);
    EXPECT_EQ(data->phase[1], kMissingValue);
    EXPECT_NEAR(data->frequency[1], 11.71875f, 1e-6);
    int valid = 0;
    for (int k = 1; k < data->count; ++k)
    {
        if (data->magnitude[size_t(k)] == kMissingValue)
            continue;
        ++valid;
        // Half the amplitude is -6.0206 dB. The gain is real and positive, so the phase is 0, and
        // smoothing leaves a constant response as it is.
        ASSERT_NEAR(data->magnitude[size_t(k)], -6.0206, 1e-4) << k;
        ASSERT_NEAR(data->phase[size_t(k)], 0.0, 1e-6) << k;
    }
    EXPECT_GT(valid, 1000);
}

namespace
{
// Smooths like the transfer function's own smoother, once the test lets it.
class GatedSmoothing : public CSmoothing
{
public:
    GatedSmoothing(int32 fraction, sonalyxtest::Gate& gate) : CSmoothing(fraction), gate(gate) {}
    bool applyTogether(std::span<double* const> arrays, int32 n) override
    {
        // Called from within buildDataSet, which keeps the engine's lock through the smoothing, so
        // whoever is held here holds that lock too.
        gate.pass();
        return CSmoothing::applyTogether(arrays, n);
    }

private:
    // A reference, so the gate has to outlive the smoother.
    sonalyxtest::Gate& gate;
};
} // namespace

// The audio thread's feed waits at most for a copy: while a snapshot is being built and
// smoothed, feeding a running transfer function returns at once, and the snapshot still arrives.
TEST(TransferFunctionSnapshot, FeedingGoesOnWhileASnapshotIsBuilt)
{
    // Declared before the fixture, whose engine owns the smoother that refers to it; locals are
    // destroyed in reverse order.
    sonalyxtest::Gate gate;
    ModuleFixture f(16384, 72);
    f.impl.setSmoother(std::make_unique<GatedSmoothing>(3, gate));
    const auto reference = whiteNoise(48000 + 16384, 0.3f, 23);
    f.append(reference, reference);
    f.module().processOnce();
    // feed refuses samples until the engine has been started.
    ASSERT_TRUE(f.impl.start());

    auto snapshot = std::async(std::launch::async, [&] { return f.impl.buildDataSet(); });
    // This result and the next are kept and checked after the gate is open. Leaving the test
    // earlier would block in the destructors of the futures, which wait for their tasks.
    const bool building = gate.waitForArrival();
    auto fed =
        std::async(std::launch::async, [&] { return f.impl.feed(reference.data(), reference.data(), 512); });
    const bool returned = sonalyxtest::returnsWhileHeld(fed);
    gate.open();
    EXPECT_TRUE(building);
    EXPECT_TRUE(returned) << "feed waited for the snapshot";
    EXPECT_TRUE(fed.get());
    EXPECT_NE(snapshot.get(), nullptr);
    f.impl.stop();
}

TEST(TransferFunctionApi, SettersAndTheirLimits)
{
    sonalyxspectra::ITransferFunction* tf = sonalyxspectra::TransferFunction::create();
    ASSERT_NE(tf, nullptr);
    EXPECT_FALSE(tf->start()); // no rate, no size
    EXPECT_TRUE(tf->setFFTSize(16384));
    // 32768 is a power of two but above the largest size, 16384.
    EXPECT_FALSE(tf->setFFTSize(32768));
    EXPECT_FALSE(tf->setFFTSize(0));
    EXPECT_FALSE(tf->setSampleRate(0));
    EXPECT_TRUE(tf->setSampleRate(48000));
    EXPECT_TRUE(tf->setAverages(0));
    EXPECT_TRUE(tf->setSmoothing(0));
    EXPECT_FALSE(tf->setDelay(-1.0f));
    // Accepted although it is longer than the second to which the delay is capped; a negative
    // delay is refused.
    EXPECT_TRUE(tf->setDelay(2000.0f));
    const float samples[4] = {};
    EXPECT_FALSE(tf->feed(samples, samples, 4)); // not running
    EXPECT_EQ(tf->getDataSet(), nullptr);
    ASSERT_TRUE(tf->setFFTSize(1024));
    ASSERT_TRUE(tf->start());
    // Starting a running engine again succeeds. Size, rate and averages are locked until stop,
    // while the smoothing may change at any time.
    EXPECT_TRUE(tf->start());
    EXPECT_FALSE(tf->setFFTSize(2048));
    EXPECT_FALSE(tf->setSampleRate(44100));
    EXPECT_FALSE(tf->setAverages(4));
    EXPECT_TRUE(tf->setSmoothing(6));
    EXPECT_FALSE(tf->feed(samples, nullptr, 4));
    EXPECT_FALSE(tf->feed(samples, samples, 0));
    EXPECT_TRUE(tf->feed(samples, samples, 4));
    tf->stop();
    EXPECT_TRUE(tf->setFFTSize(2048));
    // Deletes the object, so the pointer must not be used afterwards.
    tf->release();
}

// A size that is not a power of two would never produce a frame, so it is refused up front.
TEST(TransferFunctionApi, FftSizeMustBeAPowerOfTwoOrTheMultiWindowMode)
{
    struct Case
    {
        int size;
        bool accepted;
    };
    // The bit test needs size & (size - 1) to be 0: for 1000 it is 992, so that size is refused.
    // Zero and negative sizes fail the check for a positive value.
    const Case cases[] = {{1, true},     {2, true},      {16384, true},  {0, false}, {3, false},
                          {1000, false}, {32767, false}, {32768, false}, {-4, false}};
    sonalyxspectra::ITransferFunction* tf = sonalyxspectra::TransferFunction::create();
    ASSERT_NE(tf, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(tf->setFFTSize(c.size), c.accepted) << "size " << c.size;
    // A refused size leaves the accepted one in force: a run still starts.
    ASSERT_TRUE(tf->setFFTSize(1024));
    EXPECT_FALSE(tf->setFFTSize(1000));
    ASSERT_TRUE(tf->setSampleRate(48000));
    EXPECT_TRUE(tf->start());
    tf->stop();
    tf->release();
}

TEST(TransferFunctionApi, RunsOnItsThreadUntilASnapshotArrives)
{
    sonalyxspectra::ITransferFunction* tf = sonalyxspectra::TransferFunction::create();
    ASSERT_NE(tf, nullptr);
    ASSERT_TRUE(tf->setFFTSize(1024));
    ASSERT_TRUE(tf->setSampleRate(48000));
    ASSERT_TRUE(tf->start());
    const auto noise = whiteNoise(480000, 0.3f, 31);
    sonalyxspectra::IDataSetTransferFunction* data = nullptr;
    // Feeds in audio-sized blocks until the thread publishes; the bound only guards a hang.
    for (size_t at = 0; !data && at + 480 <= noise.size(); at += 480)
    {
        ASSERT_TRUE(tf->feed(noise.data() + at, noise.data() + at, 480));
        // Null until the thread has published a frame. A snapshot that is returned belongs to the
        // caller, who releases it below.
        data = tf->getDataSet();
        if (!data && at + 960 > noise.size())
            at = 0;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->count(), 513);
    EXPECT_EQ(data->coherence(), nullptr); // averaging off
    // The marker is compared exactly, here and in the loop, because it is stored and never
    // computed with.
    EXPECT_EQ(data->missingValue(), 1234.5678);
    EXPECT_EQ(data->magnitude()[0], 0.0);
    for (int k = 1; k < data->count(); ++k)
    {
        if (data->magnitude()[k] != data->missingValue())
        {
            ASSERT_EQ(data->magnitude()[k], 0.0);
        }
    }
    data->release();
    tf->release(); // stops the thread
}
