/*
 * Pulls a block from a source, folds its channels into one, windows and transforms it, and passes
 * the scaled power of each bin to a receiver within the same call. setFFTSize creates the
 * transform and sizes the buffers, so analyze does nothing until it has succeeded once. Input,
 * spectrum, power and window must agree on one size, which analyze checks before it touches them.
 */
#include "dspkit/spectrumanalyzer.h"

#include "dspkit/realfft.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace DSPKit
{

namespace
{

// The window of a size, made once for every analyzer: a mixer panel makes a hundred analyzers
// of one size, and computing each window took some 1 % of a headless start's instructions.
const std::vector<float>& sharedWindow(int32 n)
{
    static std::mutex lock;
    static std::map<int32, std::vector<float>> windows;
    const std::lock_guard<std::mutex> guard(lock);
    // References into a std::map survive later insertions, and a filled window is not written
    // again, so the caller can read the result after the lock is released.
    std::vector<float>& window = windows[n];
    if (window.empty())
    {
        window.resize(size_t(n));
        const float inverseN = 1.0f / float(n);
        for (int32 i = 0; i < n; ++i)
            window[size_t(i)] = 1.0f - SpectrumAnalyzer::windowCosine(i, inverseN);
    }
    return window;
}

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
{
    input.resize(input.getFrameCount(), 2, 0, true);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::setFFTSize(int32 n)
{
    if (!RealFFT::isPowerOfTwo(n))
        return false;
    // The spectrum starts with a count of 1, which no accepted size equals, so the first valid
    // call does not stop here.
    if (n == spectrum.count())
        return true;
    if (!transform)
        transform = std::make_unique<RealFFT>();
    transform->setSize(n);
    input.resize(n, input.getChannelCount(), 0, true);
    spectrum.setSize(n);
    spectrum.zero();
    if (power.count() != n / 2)
        power.resize(n / 2);
    power.fill(0.0f);
    if (window.count() != n && window.resize(n))
        std::memcpy(window.data(), sharedWindow(n).data(), size_t(n) * sizeof(float));
    return true;
}

bool SpectrumAnalyzer::setInputChannels(int32 n)
{
    if (n < 0 || n > AudioBuffer::kMaxChannels)
        return false;
    if (n == input.getChannelCount())
        return true;
    // A count of 1 means that no FFT size was set yet; the channels then get no frames until
    // setFFTSize asks for them.
    if (!input.resize(spectrum.count() > 1 ? spectrum.count() : 0, n, 0, true))
        return false;
    spectrum.zero();
    return true;
}

void SpectrumAnalyzer::setSampleRate(float rate)
{
    if (rate != spectrum.getSampleRate())
        spectrum.setSampleRate(rate);
}

// Divides a quarter of the FFT size by the frames of one time step and rounds up. With 16384
// points and steps of 2048 frames, 4096 / 2048 gives 2; with steps of 1500 frames, 2.73 gives 3.
int32 SpectrumAnalyzer::hopMultiple() const
{
    const double framesPerStep = std::floor(double(step) * double(spectrum.getSampleRate()) + 0.5);
    const int32 quarter = spectrum.count() / 4;
    // A zero or unusable time step cannot be divided by: one step per scroll then.
    if (!(framesPerStep >= 1.0) || framesPerStep >= double(quarter))
        return 1;
    const double quotient = double(quarter) / framesPerStep;
    const double whole = std::trunc(quotient);
    return int32(whole) + (quotient > whole ? 1 : 0);
}

// Folds the angle into the first quadrant, where a short polynomial is close enough, and restores
// the sign afterwards. For i = 3n/8 the angle 2.356 becomes 0.785 with negate set; the polynomial
// gives 0.7077 and the result is -0.7077, against a true cosine of -0.7071.
float SpectrumAnalyzer::windowCosine(int32 i, float inverseN)
{
    float a = float(double(i) * 6.283185307179586) * inverseN;
    bool negate = false;
    if (a > 1.5707964f || a < 0.0f)
    {
        a = a - std::trunc(a * 0.15915494f) * 6.2831855f;
        a = std::fabs(a);
        if (a > 3.1415927f)
            a = 6.2831855f - a;
        negate = a > 1.5707964f;
        if (negate)
            a = 3.1415927f - a;
    }
    const float a2 = a * a;
    float c = 1.0f + a2 * (0.03705f * a2 - 0.4967f);
    return negate ? -c : c;
}

// Leaves the signal to analyze in channel 0, overwriting it: mode 0 keeps the first channel, 1
// takes the second, 2 the sum, and other values the difference. With a single channel the mode has
// no effect. The sum is not halved, so two equal channels give four times the power of one.
void SpectrumAnalyzer::combineChannels(int32 available)
{
    const int32 n = spectrum.count();
    float* first = input.floatChannel(0);
    if (available == 1 || channels == 0)
        return;
    const float* second = input.floatChannel(1);
    if (channels == 1)
    {
        for (int32 i = 0; i < n; ++i)
            first[i] = second[i];
    }
    else if (channels == 2)
    {
        for (int32 i = 0; i < n; ++i)
            first[i] = first[i] + second[i];
    }
    else
    {
        for (int32 i = 0; i < n; ++i)
            first[i] = first[i] - second[i];
    }
}

void SpectrumAnalyzer::analyze(SpectrumSource* source, SpectrumReceiver* receiver)
{
    if (!transform || !transform->isValid() || !source || !receiver)
        return;
    const int32 n = spectrum.count();
    // The buffers must all have the transform's size; a failed resize left an older one.
    if (transform->getSize() != n || input.getFrameCount() != n || power.count() != n / 2 ||
        window.count() != n)
        return;
    const int32 sourceChannels = source->channelCount();
    const int32 available =
        input.getChannelCount() < sourceChannels ? input.getChannelCount() : sourceChannels;
    if (available < 1)
        return;
    const float rate = source->sampleRate();
    // An unusable rate from the source leaves the last good one in force.
    if (std::isfinite(rate) && rate > 0.0f)
        setSampleRate(rate);
    if (!source->read(input, n))
        return;
    combineChannels(available);
    float* samples = input.floatChannel(0);
    if (!samples)
        return;
    const float inverseN = 1.0f / float(n);
    const float* w = window.data();
    // The stored window is 1 - cos and runs from 0 to about 2; the factor 0.5 turns it into a Hann
    // window that peaks at 1.
    for (int32 i = 0; i < n; ++i)
        samples[i] = (samples[i] * 0.5f) * w[i];
    transform->forward(samples, spectrum.data());
    // The transform is unscaled, so its power grows with the square of the size; dividing by it
    // makes a constant input of 1 read about 0.25 in bin 0 at any size.
    const float normalise = inverseN * inverseN;
    // Bins 0 to n/2 - 1 are delivered; the Nyquist bin is left out.
    const int32 bins = n / 2;
    for (int32 k = 0; k < bins; ++k)
        power[k] = spectrum.power(k) * normalise;
    receiver->receiveSpectrum(power.data(), bins);
}

} // namespace DSPKit
