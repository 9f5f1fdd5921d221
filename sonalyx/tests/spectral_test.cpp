/*
 * Compares signal-processing building blocks with values worked out independently: closed window
 * formulas, spectra of tones that fit the block exactly, filter responses computed from the taps,
 * and small rings filled with counted samples. The helpers at the top turn library results into
 * numbers a formula can be checked against. The last test runs real threads to show that a late
 * stop is logged and still waits for the thread to end.
 */
#include "sonalyx/decimationfilter.h"
#include "sonalyx/fft.h"
#include "sonalyx/history.h"
#include "sonalyx/inputsignalsync.h"
#include "sonalyx/threadstop.h"
#include "sonalyx/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

using namespace sonalyxtransferfunction;

namespace
{
constexpr double pi = std::numbers::pi;

std::vector<double> windowOf(int type, int n)
{
    // Applying the window to a buffer of ones leaves the coefficients themselves in the buffer.
    std::vector<double> w(static_cast<size_t>(n), 1.0);
    CWindow window(type);
    EXPECT_TRUE(window.apply(w.data(), n));
    return w;
}

double meanSquare(const std::vector<double>& w)
{
    double sum = 0.0;
    for (double c : w)
        sum += c * c;
    return sum / double(w.size());
}

// |H(f)| of a filter at f relative to its input rate.
double response(const double* taps, int n, double f)
{
    // Sums the taps against a rotating phasor. At f = 0 this is the plain sum of the taps, and f =
    // 0.5 is the Nyquist frequency of the input.
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += taps[i] * std::polar(1.0, -2.0 * pi * f * i);
    return std::abs(sum);
}
} // namespace

TEST(Window, EachTypeFollowsItsFormula)
{
    struct Case
    {
        int type;
        // When set, the formula's values are scaled to a mean square of 1 before the comparison;
        // type 1 is compared as it stands.
        bool normalised;
        std::function<double(int i, int n)> formula;
    };
    // Builds a cosine sum with alternating signs, a0 - a1 cos + a2 cos and so on. With {0.54,
    // 0.46} the first point is 0.54 - 0.46 = 0.08. The coefficients are captured by value because
    // the returned function outlives the argument.
    auto cosines = [](std::vector<double> a)
    {
        return [a](int i, int n)
        {
            double sum = 0.0, sign = 1.0;
            for (size_t k = 0; k < a.size(); ++k, sign = -sign)
                sum += sign * a[k] * std::cos(2.0 * pi * double(k) * i / (n - 1));
            return sum;
        };
    };
    const std::vector<Case> cases = {
        {1, false, [](int i, int n) { return 1.0 - std::fabs(2.0 * i / (n - 1) - 1.0); }},
        {2, true, cosines({0.42, 0.5, 0.08})},
        {3, true, cosines({0.35875, 0.48829, 0.14128, 0.01168})},
        {4, true, cosines({1.0, 1.93, 1.29, 0.388, 0.032})},
        {5, true, cosines({0.54, 0.46})},
        {6, true, cosines({0.5, 0.5})},
        {7, true, [](int i, int n) { return 1.0 - std::fabs((i - (n - 1) / 2.0) / ((n - 1) / 2.0)); }},
        {8, true,
         [](int i, int n)
         {
             const int t = n / 4;
             // j counts from the nearer end, so both tapers share one formula. For n = 64, t is
             // 16: j = 15 gives 0.5 - 0.5 cos(pi) = 1, which meets the flat part without a step.
             const int j = i < n / 2 ? i : n - 1 - i;
             return j < t ? 0.5 - 0.5 * std::cos(pi * (j + 1) / t) : 1.0;
         }},
        {9, true, [](int i, int n) { return 1.0 - std::pow((i - n / 2.0) / (n / 2.0), 2.0); }},
    };
    // An even and an odd length, since the halves and quarters in the formulas round differently.
    for (int n : {64, 101})
    {
        for (const auto& c : cases)
        {
            const auto w = windowOf(c.type, n);
            std::vector<double> expected(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                expected[size_t(i)] = c.formula(i, n);
            // A mean square of 0.25, for example, gives a scale of 2.
            const double scale = c.normalised ? 1.0 / std::sqrt(meanSquare(expected)) : 1.0;
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(w[size_t(i)], expected[size_t(i)] * scale, 1e-12)
                    << "type " << c.type << " i " << i;
            if (c.normalised)
            {
                EXPECT_NEAR(meanSquare(w), 1.0, 1e-12) << "type " << c.type;
            }
        }
    }
}

TEST(Window, CachesPerLengthAndRefusesBadInput)
{
    CWindow hann(CWindow::kHann);
    std::vector<double> a(32, 1.0), b(16, 1.0), c(32, 1.0);
    ASSERT_TRUE(hann.apply(a.data(), 32));
    ASSERT_TRUE(hann.apply(b.data(), 16));
    // Length 32 comes back after 16 was used; the exact comparison shows that the change of length
    // left no trace in the coefficients.
    ASSERT_TRUE(hann.apply(c.data(), 32));
    EXPECT_EQ(a, c);
    std::vector<double> one(1, 1.0);
    // With one point the divisor n - 1 of the formulas would be 0.
    EXPECT_FALSE(hann.apply(one.data(), 1));
    CWindow unknown(10);
    EXPECT_FALSE(unknown.apply(a.data(), 32));
}

TEST(FFT, SetUpSizes)
{
    CFFT fft;
    // The real FFT takes 1024 but not 1000, while the DFT also takes sizes such as 360 that are
    // not powers of two.
    EXPECT_FALSE(fft.setupRealFFT(1000, CFFT::kForward));
    EXPECT_TRUE(fft.setupRealFFT(1024, CFFT::kForward));
    EXPECT_TRUE(fft.setupDFT(360, CFFT::kForward));
    EXPECT_FALSE(fft.setupDFT(0, CFFT::kInverse));
    std::vector<double> x(512), re(512), im(512);
    EXPECT_FALSE(fft.realForward(x.data(), re.data(), im.data(), 512, false)); // not set up for 512
}

TEST(FFT, RealForwardScaling)
{
    constexpr int n = 256;
    CFFT fft;
    ASSERT_TRUE(fft.setupRealFFT(n, CFFT::kForward));
    std::vector<double> x(n), re(n / 2 + 1), im(n / 2 + 1);
    // Exactly five periods fit into the block, so the tone falls into bin 5 without leaking.
    // Unscaled, the bin holds 0.5 * 256 / 2 = 64.
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 0.5 * std::cos(2.0 * pi * 5.0 * i / n);
    ASSERT_TRUE(fft.realForward(x.data(), re.data(), im.data(), n, false));
    EXPECT_NEAR(re[5], 0.5 * n / 2, 1e-9);
    EXPECT_NEAR(im[5], 0.0, 1e-9);
    EXPECT_NEAR(re[6], 0.0, 1e-9);
    ASSERT_TRUE(fft.realForward(x.data(), re.data(), im.data(), n, true));
    EXPECT_NEAR(re[5], 0.5, 1e-12); // scaled by 2/N: the amplitude
}

TEST(FFT, DftOfAnySizeAndScaledInverse)
{
    constexpr int n = 360;
    CFFT fft;
    ASSERT_TRUE(fft.setupDFT(n, CFFT::kForward));
    ASSERT_TRUE(fft.setupDFT(n, CFFT::kInverse));
    std::vector<double> x(n), re(n), im(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(2.0 * pi * 7.0 * i / n) + 0.25;
    // Without an imaginary input the signal is real, so bins 7 and 353 are conjugates: the unit
    // sine gives -180 and +180 in their imaginary parts, and the offset gives 0.25 * 360 = 90 in
    // bin 0.
    ASSERT_TRUE(fft.dftForward(x.data(), nullptr, re.data(), im.data(), n, false));
    EXPECT_NEAR(re[0], 0.25 * n, 1e-9);
    EXPECT_NEAR(im[7], -n / 2.0, 1e-9);
    EXPECT_NEAR(im[n - 7], n / 2.0, 1e-9);
    // Unscaled forward then inverse scaled by 2/N gives twice the input.
    ASSERT_TRUE(fft.dftInverse(re.data(), im.data(), n, true));
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR(re[size_t(i)], 2.0 * x[size_t(i)], 1e-9);
        ASSERT_NEAR(im[size_t(i)], 0.0, 1e-9);
    }
}

TEST(DecimationFilter, KernelsAreSymmetricFlatInPassbandAndStopAliasesBy97dB)
{
    struct Case
    {
        int factor;
        int taps;
        double passEdge;  // within 0.1 dB up to here
        double halfPoint; // -6 dB here
    };
    const Case cases[] = {{2, 114, 0.204, 0.223}, {3, 132, 0.127, 0.143}, {4, 226, 0.102, 0.112}};
    for (const auto& c : cases)
    {
        const double* h = decimationFilter(c.factor);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(decimationFilterLength(c.factor), c.taps);
        double sum = 0.0;
        for (int i = 0; i < c.taps; ++i)
        {
            sum += h[i];
            // Exact symmetry makes the delay the same at every frequency, (taps - 1) / 2 samples,
            // which the next test relies on.
            ASSERT_EQ(h[i], h[c.taps - 1 - i]) << "symmetric";
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        for (double f = 0.0; f <= c.passEdge; f += 0.0005)
            ASSERT_LE(std::fabs(20.0 * std::log10(response(h, c.taps, f))), 0.1) << c.factor << " at " << f;
        double half = 0.0;
        // Finds the first frequency at which the amplitude has dropped to half, 20 log10(0.5) =
        // -6.0206 dB. If there is none, half stays 0 and the check below fails.
        for (double f = c.passEdge; f < 0.5; f += 0.0001)
            if (20.0 * std::log10(response(h, c.taps, f)) <= -6.0206)
            {
                half = f;
                break;
            }
        EXPECT_NEAR(half, c.halfPoint, 0.002) << c.factor;
        // The stop band begins at the Nyquist frequency of the output, 0.125 for factor 4;
        // whatever passes above it would fold back into the result.
        for (double f = 0.5 / c.factor; f <= 0.5; f += 0.00005)
            ASSERT_LE(20.0 * std::log10(response(h, c.taps, f)), -97.0) << c.factor << " at " << f;
    }
    EXPECT_EQ(decimationFilterLength(5), 0);
    EXPECT_EQ(decimationFilter(1), nullptr);
}

TEST(DecimationFilter, DecimatesAndPassesLowFrequencies)
{
    constexpr int n = 4800;
    std::vector<double> x(n), y(n);
    // The tone at 0.4 lies in the stop band. Taking every third sample without filtering would
    // alias it to 3 * 0.4 - 1 = 0.2 of the output rate.
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(2.0 * pi * 0.01 * i) + std::sin(2.0 * pi * 0.4 * i);
    ASSERT_EQ(decimate(x.data(), n, 3, y.data()), n / 3);
    EXPECT_EQ(decimate(x.data(), n, 5, y.data()), -1);
    // After the filter has settled, only the low tone is left, delayed by (taps - 1) / 2.
    const double delay = (decimationFilterLength(3) - 1) / 2.0;
    // Output m belongs to input index 3 * m, less the delay of 65.5 samples. Starting at m = 200,
    // input 600, leaves the 132 taps well filled.
    for (int m = 200; m < n / 3; ++m)
        ASSERT_NEAR(y[size_t(m)], std::sin(2.0 * pi * 0.01 * (3 * m - delay)), 0.012) << m; // 0.1 dB ripple
}

TEST(History, CapacityChangeKeepsNewestSamples)
{
    History h(8);
    for (int i = 0; i < 8; ++i)
        h.push_back(i);
    // Of the samples 0 to 7, shrinking to 3 keeps 5, 6 and 7; growing afterwards adds room but no
    // samples.
    setCapacityKeepNewest(h, 3);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0], 5.0);
    EXPECT_EQ(h[2], 7.0);
    setCapacityKeepNewest(h, 10);
    EXPECT_EQ(h.size(), 3u);
    EXPECT_EQ(h.back(), 7.0);

    double out[2] = {};
    ASSERT_TRUE(copyNewest(h, out, 2));
    EXPECT_EQ(out[0], 6.0);
    EXPECT_EQ(out[1], 7.0);
    // The last argument skips the newest samples: without the 7, the newest two are 5 and 6.
    // Skipping 2 would need four samples where three are held.
    ASSERT_TRUE(copyNewest(h, out, 2, 1));
    EXPECT_EQ(out[0], 5.0);
    EXPECT_FALSE(copyNewest(h, out, 2, 2));
}

TEST(History, CopyNewestReadsAcrossTheWrap)
{
    // A full ring that has wrapped: every window, with and without skipped newest samples,
    // reads the samples in order whether it lies before, after or across the wrap.
    History h(10);
    for (int i = 0; i < 17; ++i)
        h.push_back(i);
    for (int skip = 0; skip <= 10; ++skip)
        for (int n = 0; n + skip <= 10; ++n)
        {
            // One element more than requested, holding a value no sample has, reveals a write past
            // the end.
            std::vector<double> out(size_t(n) + 1, -1.0);
            ASSERT_TRUE(copyNewest(h, out.data(), n, skip)) << n << " " << skip;
            // After 17 pushes the ring holds 7 to 16. With skip = 2 and n = 3 the copy must be 12,
            // 13, 14.
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(out[size_t(i)], double(17 - skip - n + i)) << n << " " << skip << " " << i;
            EXPECT_EQ(out[size_t(n)], -1.0);
        }
    double one = 0.0;
    EXPECT_FALSE(copyNewest(h, &one, 1, 10));
}

TEST(InputSignalSync, AppendsPairsAndKeepsTheNewest)
{
    History first(4), second(4);
    juce::CriticalSection lock;
    CInputSignalSync sync(&first, &second, lock);
    const float a[] = {1, 2, 3, 4, 5, 6};
    const float b[] = {-1, -2, -3, -4, -5, -6};
    ASSERT_TRUE(sync.feed(a, b, 6));
    // The count is that of the samples fed, not of the four the rings could keep.
    EXPECT_EQ(sync.lastCount(), 6);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.front(), 3.0);
    EXPECT_EQ(second.back(), -6.0);
    EXPECT_FALSE(sync.feed(a, nullptr, 2));
    EXPECT_FALSE(sync.feed(a, b, 0));
    EXPECT_EQ(first.size(), 4u);
    // Passing false clears the count and keeps the samples; passing true empties both rings as
    // well.
    sync.reset(false);
    EXPECT_EQ(sync.lastCount(), 0);
    EXPECT_EQ(first.size(), 4u);
    sync.reset(true);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());

    CInputSignalSync unbound(nullptr, nullptr, lock);
    EXPECT_FALSE(unbound.feed(a, b, 2));
}

namespace
{
// Ignores the exit request until released, like a loop stuck in a long computation.
class StubbornThread : public juce::Thread
{
public:
    StubbornThread() : juce::Thread("stubborn") {}
    // Waits on its own event, which the thread's notify does not signal, so neither that nor the
    // exit flag ends the loop early.
    void run() override { release.wait(-1); }
    juce::WaitableEvent release;
};

class CapturingLogger : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        // The text is stored before the signal, so a test that wakes from the event can read it.
        last = message;
        logged.signal();
    }
    juce::String last;
    juce::WaitableEvent logged;
};
} // namespace

TEST(ThreadStop, LateStopLogsAndWaitsWithoutKilling)
{
    CapturingLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    StubbornThread thread;
    ASSERT_TRUE(thread.startThread());
    // The stop blocks until the thread has ended, so it needs a thread of its own while the test
    // looks at the state in between.
    std::thread stopper([&] { stopThreadWaiting(thread, 10); });
    ASSERT_TRUE(logger.logged.wait(10000));
    EXPECT_TRUE(logger.last.contains("stubborn"));
    // Still running, still asked to exit: it was not killed.
    EXPECT_TRUE(thread.isThreadRunning());
    EXPECT_TRUE(thread.threadShouldExit());
    thread.release.signal();
    // The join returns after stopThreadWaiting has, and by then the stubborn thread must have
    // ended.
    stopper.join();
    EXPECT_FALSE(thread.isThreadRunning());
    // The logger is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    juce::Logger::setCurrentLogger(nullptr);
}
