// Spectrum analysis of one block (window, transform, Perm layout, power) beside FFTW's own
// transform of that size (goal: within 3x), and the curves of 8 EQ bands over 512 points
// beside a plain double-precision evaluation of the same biquads with std::complex.
#include "dspkit/audiobuffer.h"
#include "dspkit/eqbiquad.h"
#include "dspkit/spectrumanalyzer.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace DSPKit;

namespace
{

// A source that hands over a prepared block, so the measured work is the analysis itself.
class CopySource : public SpectrumSource
{
public:
    // Fills the block with a sine advancing 0.01 radian per sample, about 70 Hz at the 44100
    // reported below, before any timing starts.
    explicit CopySource(int32 n) : samples(size_t(n))
    {
        for (int32 i = 0; i < n; ++i)
            samples[size_t(i)] = float(std::sin(0.01 * i));
    }
    // There is no bounds check: frames must not exceed the n given to the constructor, and the
    // block must already have room for that many floats in channel 0.
    bool read(AudioBuffer& block, int32 frames) override
    {
        float* to = block.floatChannel(0);
        for (int32 i = 0; i < frames; ++i)
            to[i] = samples[size_t(i)];
        return true;
    }
    float sampleRate() override { return 44100.0f; }
    int32 channelCount() override { return 1; }
    Zyk::int64 position() override { return 0; }

private:
    std::vector<float> samples;
};

class NullReceiver : public SpectrumReceiver
{
public:
    // Handing the pointer to DoNotOptimize makes the values count as used, so the compiler can't
    // drop the work that produced them.
    void receiveSpectrum(const float* values, int32) override { benchmark::DoNotOptimize(values); }
};

// The analyzer is sized once ahead of the loop and reused, so setFFTSize stays out of the measured
// time.
template <int32 n>
void SpectrumAnalysisOurs(benchmark::State& state)
{
    SpectrumAnalyzer analyzer;
    analyzer.setFFTSize(n);
    CopySource source(n);
    NullReceiver receiver;
    for (auto _ : state)
        analyzer.analyze(&source, &receiver);
}
BENCHMARK(SpectrumAnalysisOurs<4096>)->Name("SpectrumAnalysis4096/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SpectrumAnalysisOurs<65536>)->Name("SpectrumAnalysis65536/ours")->Unit(benchmark::kMicrosecond);

// The same block copied in and transformed by FFTW alone.
template <int32 n>
void SpectrumAnalysisPeer(benchmark::State& state)
{
    float* in = fftwf_alloc_real(size_t(n));
    // A real input of n samples has n / 2 + 1 distinct complex bins, so 4096 samples need room for
    // 2049.
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    // The plan is tied to these two arrays, which must outlive it. FFTW_ESTIMATE picks a plan
    // without running trial transforms.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    CopySource source(n);
    AudioBuffer block;
    block.resize(n, 1, 0, true);
    for (auto _ : state)
    {
        source.read(block, n);
        const float* from = block.floatChannel(0);
        // The plan reads only from in, so the block has to be copied there before each execute.
        for (int32 i = 0; i < n; ++i)
            in[i] = from[i];
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(SpectrumAnalysisPeer<4096>)->Name("SpectrumAnalysis4096/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(SpectrumAnalysisPeer<65536>)->Name("SpectrumAnalysis65536/peer")->Unit(benchmark::kMicrosecond);

struct Band
{
    int32 type;
    float frequency, q, gain;
};
constexpr Band kBands[8] = {{3, 80, 0.7f, 0},    {8, 120, 0.7f, 4},     {6, 400, 1.2f, -3},
                            {6, 1000, 0.7f, 6},  {6, 2500, 2.0f, -4},   {9, 8000, 0.7f, 3},
                            {11, 5000, 1.0f, 2}, {23, 16000, 0.707f, 0}};
constexpr int32 kPoints = 512;

// One iteration designs all 8 bands and evaluates 8 x 512 = 4096 points; setParameters is inside
// the timed loop, whereas the peer prepares its coefficients beforehand.
void EqCurvesOurs(benchmark::State& state)
{
    std::vector<float> out(kPoints);
    for (auto _ : state)
        for (const Band& band : kBands)
        {
            EqBiquad biquad;
            biquad.setDisplayRate();
            biquad.setParameters(band.type, band.frequency, band.q, band.gain);
            biquad.getResponse(out.data(), kPoints, 20.0f, 20000.0f);
            benchmark::DoNotOptimize(out.data());
        }
}
BENCHMARK(EqCurvesOurs)->Name("EqCurves8x512/ours")->Unit(benchmark::kMicrosecond);

// The same coefficients, evaluated as |H(e^jw)| in double precision with std::complex and
// the library's log10, on the same grid.
void EqCurvesPeer(benchmark::State& state)
{
    struct Coefficients
    {
        double b0, b1, b2, a1, a2;
        // Number of identical biquads in series. Their gains multiply, so the decibel value of one
        // is multiplied by this count.
        int32 sections;
    };
    std::vector<Coefficients> designs;
    for (const Band& band : kBands)
    {
        EqBiquad biquad;
        biquad.setDisplayRate();
        biquad.setParameters(band.type, band.frequency, band.q, band.gain);
        designs.push_back({biquad.getB0(), biquad.getB1(), biquad.getB2(), biquad.getA1(), biquad.getA2(),
                           EqBiquad::sectionCount(EqBiquad::familyOf(band.type))});
    }
    std::vector<double> out(kPoints);
    // Step between neighbouring points: 1000^(1/512), about 1.0136. Point 0 is 20 Hz, point 256
    // about 632 Hz and point 511 about 19732 Hz, one step short of 20000.
    const double ratio = std::pow(1000.0, 1.0 / kPoints);
    // Half the phase per hertz at a rate of 88200, so 2 * k * f is the angle per sample: about
    // 1.425 radians at 20000 Hz.
    const double k = M_PI / 88200.0;
    for (auto _ : state)
        for (const Coefficients& c : designs)
        {
            double f = 20.0;
            for (int32 i = 0; i < kPoints; ++i)
            {
                const std::complex<double> z1 = std::polar(1.0, -2.0 * k * f);
                const std::complex<double> z2 = z1 * z1;
                // z1 is a delay of one sample and z2 of two. The feedback terms are subtracted, so
                // a1 and a2 carry the sign they have when added in the difference equation.
                const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1 * z1 - c.a2 * z2);
                // The floor of 1e-20 keeps log10 finite at a zero of the filter, limiting a
                // section to -400 dB. A magnitude of 2 with two sections gives about 12.04 dB.
                out[size_t(i)] = 20.0 * std::log10(std::max(std::abs(h), 1e-20)) * c.sections;
                f *= ratio;
            }
            benchmark::DoNotOptimize(out.data());
        }
}
BENCHMARK(EqCurvesPeer)->Name("EqCurves8x512/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
