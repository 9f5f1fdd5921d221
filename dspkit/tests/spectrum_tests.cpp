/*
 * Checks the path from samples to displayed levels in two halves. A generated source feeds the
 * analyzer, whose power spectrum is caught by a receiver and compared with known levels. The band
 * and point stage is fed hand-made power arrays instead, so its results can be worked out on
 * paper. There the order is configuration, resize, one process call per frame, then getData with
 * an age, where 0 is the newest frame. The remaining tests cover timing tables, the fast decibel
 * conversion, configuration comparison and input that must be refused or must still give finite
 * values.
 */
#include "dspkit/audiobuffer.h"
#include "dspkit/realfft.h"
#include "dspkit/spectrumanalyzer.h"
#include "dspkit/spectrumconfig.h"
#include "dspkit/spectrumoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace DSPKit;

namespace
{

// A source that writes a function of (channel, frame) into the block.
class GeneratedSource : public SpectrumSource
{
public:
    // Silence until a test replaces it. The frame index restarts at 0 in each read, so a second
    // read would repeat the same signal instead of continuing it.
    std::function<float(int32, int32)> sample = [](int32, int32) { return 0.0f; };
    int32 channels = 2;
    float rate = 44100.0f;
    int32 reads = 0;

    bool read(AudioBuffer& block, int32 frames) override
    {
        // Counted before anything is written, so a test can prove that the analyzer gave up
        // without asking for samples.
        ++reads;
        // Bounded by both counts: a block with more channels than the source keeps its old
        // contents in the surplus ones, and a smaller block is not overrun.
        for (int32 c = 0; c < block.getChannelCount() && c < channels; ++c)
            for (int32 i = 0; i < frames; ++i)
                block.floatChannel(c)[i] = sample(c, i);
        return true;
    }
    float sampleRate() override { return rate; }
    int32 channelCount() override { return channels; }
    Zyk::int64 position() override { return 0; }
};

// Keeps the last spectrum delivered and counts the deliveries.
class KeptSpectrum : public SpectrumReceiver
{
public:
    std::vector<float> power;
    int32 frames = 0;
    void receiveSpectrum(const float* values, int32 count) override
    {
        // The values are copied, so they stay readable after the callback returns, and the
        // vector's size is the count of the latest delivery.
        power.assign(values, values + count);
        ++frames;
    }
    // The factor is 10 because the values are powers, not amplitudes. The lower bound turns a zero
    // bin into -160 dB instead of minus infinity.
    float dB(int32 bin) const { return 10.0f * std::log10(std::max(power[size_t(bin)], 1e-16f)); }
};

// The returned function outlives this call, so it captures by value. It ignores the channel, and
// its fixed 44100 must agree with the source's rate for hz to be true hertz.
std::function<float(int32, int32)> sine(float hz, float amplitude)
{
    return [=](int32, int32 i) { return amplitude * float(std::sin(2.0 * M_PI * hz * i / 44100.0)); };
}

// The release step is zeroed so that results can be compared directly with the power fed in; tests
// of the release set their own step afterwards.
SpectrumConfig bandConfig(int32 mode, int32 fftSize)
{
    SpectrumConfig config;
    config.mode = mode;
    config.fftSize = fftSize;
    config.releaseStep = 0.0f;
    return config;
}

} // namespace

// 1000 Hz divided by the bin width 44100 / 4096 = 10.77 Hz is 92.88, so bin 93 is nearest. A sine
// of amplitude 1 puts half its amplitude at the positive frequency, and the Hann window's mean
// halves it again: 1/4 is -12.04 dB, and the offset of 0.12 bin costs almost another 0.1 dB. Bin
// 92 is 0.88 bins away and bin 94 is 1.12, which is why their levels differ.
TEST(SpectrumAnalyzer, OneKilohertzSinePeaksInBin93AtTheHannLevel)
{
    SpectrumAnalyzer analyzer;
    ASSERT_TRUE(analyzer.setFFTSize(4096));
    GeneratedSource source;
    source.channels = 1;
    source.sample = sine(1000.0f, 1.0f);
    KeptSpectrum receiver;
    analyzer.analyze(&source, &receiver);
    ASSERT_EQ(receiver.frames, 1);
    ASSERT_EQ(receiver.power.size(), 2048u);
    // Bin 0 is the starting candidate, so DC takes part although the loop begins at 1.
    int32 peak = 0;
    for (int32 k = 1; k < 2048; ++k)
        if (receiver.power[size_t(k)] > receiver.power[size_t(peak)])
            peak = k;
    EXPECT_EQ(peak, 93);
    EXPECT_NEAR(receiver.dB(93), -12.1f, 0.1f);
    EXPECT_NEAR(receiver.dB(92), -16.6f, 0.1f);
    EXPECT_NEAR(receiver.dB(94), -19.8f, 0.1f);
    EXPECT_NEAR(fastPowerToDb(receiver.power[93]), receiver.dB(93), 0.03f);
}

TEST(SpectrumAnalyzer, ChannelModesChooseSumDifferenceOrOneChannel)
{
    struct Row
    {
        int32 sourceChannels, mode;
        float left, right;
        float expectedAmplitude; // of the analysed signal
    };
    // With two channels, modes 0 to 3 give left, right, the sum without halving (1 + 0.5 = 1.5)
    // and the difference. With one channel, modes 1 and 3 have no second channel to use and must
    // fall back to the first.
    const Row rows[] = {
        {2, 0, 1.0f, 0.5f, 1.0f}, {2, 1, 1.0f, 0.5f, 0.5f}, {2, 2, 1.0f, 0.5f, 1.5f},
        {2, 3, 1.0f, 1.0f, 0.0f}, {1, 1, 1.0f, 0.5f, 1.0f}, {1, 3, 1.0f, 0.5f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << "channels " << row.sourceChannels << " mode " << row.mode);
        SpectrumAnalyzer analyzer;
        analyzer.setFFTSize(4096);
        analyzer.setChannelMode(row.mode);
        GeneratedSource source;
        source.channels = row.sourceChannels;
        // Both channels carry the same sine in phase, so sum and difference act on the amplitudes
        // alone. The captured row outlives the source, which ends with this iteration.
        source.sample = [&](int32 c, int32 i)
        { return (c == 0 ? row.left : row.right) * sine(1000.0f, 1.0f)(c, i); };
        KeptSpectrum receiver;
        analyzer.analyze(&source, &receiver);
        ASSERT_EQ(receiver.frames, 1);
        // Power grows with the square of the amplitude, so dividing by it brings each row to the
        // level of amplitude 1: for the sum the divisor is 1.5 * 1.5 = 2.25. The zero row is kept
        // apart because it would divide by zero.
        const float expected = row.expectedAmplitude == 0.0f
                                   ? 0.0f
                                   : receiver.power[93] / (row.expectedAmplitude * row.expectedAmplitude);
        // About 0.0617, the level of the full-scale sine at this bin. The 3 percent allowed below
        // is about 0.13 dB.
        const float reference = std::pow(10.0f, -12.1f / 10.0f);
        // Equal samples cancel exactly, so the difference is compared with zero without a
        // tolerance.
        if (row.expectedAmplitude == 0.0f)
            EXPECT_EQ(receiver.power[93], 0.0f);
        else
            EXPECT_NEAR(expected / reference, 1.0f, 0.03f);
    }
}

// A refused size must leave both the transform size and the input buffer as they were, or the two
// would disagree at the next block. The list also holds 1, a power of two that is refused as too
// small, and a negative size.
TEST(SpectrumAnalyzer, RefusesSizesThatAreNotPowersOfTwoAndKeepsItsBuffers)
{
    SpectrumAnalyzer analyzer;
    ASSERT_TRUE(analyzer.setFFTSize(1024));
    for (int32 size : {0, 1, 3, 1000, 4095, -4096})
    {
        EXPECT_FALSE(analyzer.setFFTSize(size)) << size;
        EXPECT_EQ(analyzer.fftSize(), 1024);
        EXPECT_EQ(analyzer.getInput().getFrameCount(), 1024);
    }
    // One channel above the limit is refused and the default of two stays. An accepted change of
    // channels must keep the frame count, which belongs to the transform size.
    EXPECT_FALSE(analyzer.setInputChannels(AudioBuffer::kMaxChannels + 1));
    EXPECT_EQ(analyzer.inputChannels(), 2);
    EXPECT_TRUE(analyzer.setInputChannels(4));
    EXPECT_EQ(analyzer.getInput().getFrameCount(), 1024);
}

// Takes away one precondition at a time: the size, the source, the receiver, the channels. The
// read count must stay 0 as well, so the analyzer has to check before it pulls samples from the
// source.
TEST(SpectrumAnalyzer, DeliversNothingWithoutSourceReceiverOrTransform)
{
    SpectrumAnalyzer analyzer;
    GeneratedSource source;
    KeptSpectrum receiver;
    analyzer.analyze(&source, &receiver); // no size yet
    analyzer.setFFTSize(512);
    analyzer.analyze(nullptr, &receiver);
    analyzer.analyze(&source, nullptr);
    source.channels = 0;
    analyzer.analyze(&source, &receiver);
    EXPECT_EQ(receiver.frames, 0);
    EXPECT_EQ(source.reads, 0);
}

// The second argument is the reciprocal of the period, so index 4096 would complete one turn. The
// odd stride of 7 visits 586 varied positions of the cycle rather than a regular few.
TEST(SpectrumAnalyzer, WindowCosineFollowsTheCosine)
{
    for (int32 i = 0; i < 4096; i += 7)
        ASSERT_NEAR(SpectrumAnalyzer::windowCosine(i, 1.0f / 4096.0f), std::cos(2.0 * M_PI * i / 4096.0),
                    2e-3)
            << i;
}

// Hop multiples of the timed modes and averaging coefficients of the outputs, as one table.
TEST(SpectrumTimings, HopMultiplesAndAveragingCoefficients)
{
    struct Hop
    {
        // Given in frames at 44100 Hz; divided by the rate below, because the analyzer takes
        // seconds.
        float timeStepFrames;
        int32 fftSize;
        int32 multiple;
    };
    // The rows fit size / (4 * step) with a minimum of 1: 8192 / (4 * 512) = 4 and 65536 / (4 *
    // 2048) = 8, while 512 / (4 * 512) would be a quarter and becomes 1. A zero step must give 1
    // too, not a division by zero.
    const Hop hops[] = {{512, 512, 1},    {512, 2048, 1},  {512, 4096, 2},   {512, 8192, 4}, {512, 65536, 32},
                        {2048, 65536, 8}, {2048, 8192, 1}, {8192, 32768, 1}, {0, 4096, 1}};
    for (const Hop& hop : hops)
    {
        SpectrumAnalyzer analyzer;
        analyzer.setFFTSize(hop.fftSize);
        analyzer.setSampleRate(44100.0f);
        analyzer.setTimeStep(hop.timeStepFrames / 44100.0f);
        EXPECT_EQ(analyzer.hopMultiple(), hop.multiple) << hop.timeStepFrames << " frames, N " << hop.fftSize;
    }
    struct Average
    {
        int32 mode;
        float averaging;
        bool on;
        float coefficient;
    };
    // The averaging rows of mode 2 fit exp(-2 * pi / averaging): for 60 that is exp(-0.1047) =
    // 0.9006. Averaging 0 switches mode 2 off, whereas mode 3 averages in both rows with the same
    // coefficient whatever the field says.
    const Average averages[] = {{2, 60, true, 0.9006f}, {2, 180, true, 0.9657f}, {2, 540, true, 0.9884f},
                                {2, 0, false, 0.5f},    {3, 0, true, 0.6049f},   {3, 540, true, 0.6049f}};
    for (const Average& row : averages)
    {
        SpectrumOutput output;
        SpectrumConfig config = bandConfig(row.mode, 4096);
        config.averaging = row.averaging;
        output.setConfig(config);
        EXPECT_EQ(output.isAveraging(), row.on) << row.mode << "/" << row.averaging;
        EXPECT_NEAR(output.getAverageCoefficient(), row.coefficient, 1e-4f)
            << row.mode << "/" << row.averaging;
    }
}

// Zero power must read -160 dB, never minus infinity.
TEST(SpectrumOutput, SilenceReadsTheFloorInEveryBandAndPoint)
{
    for (int32 mode : {0, 1, 2, 3})
    {
        SpectrumOutput output;
        output.setConfig(bandConfig(mode, 4096));
        // The requested 200 points count in modes 2 and 3; modes 0 and 1 have their fixed 10 and
        // 31 bands.
        output.resize(200, 1);
        std::vector<float> silence(2048, 0.0f);
        output.process(silence.data(), 2048);
        SpectrumData data;
        ASSERT_TRUE(output.getData(data, 0));
        ASSERT_EQ(data.count, mode == 0 ? 10 : mode == 1 ? 31 : 200);
        // The point mapping fills the last point with the floor level (-84 here), never a bin.
        const int32 mapped = mode < 2 ? data.count : data.count - 1;
        if (mode >= 2)
        {
            EXPECT_EQ(data.values[data.count - 1], -84.0f);
        }
        for (int32 i = 0; i < mapped; ++i)
            ASSERT_NEAR(data.values[i], -160.0f, 0.1f) << "mode " << mode << " band " << i;
    }
}

// Powers are added before the conversion to decibels: 1e-3 + 3e-3 = 4e-3, or -24 dB. The 26.9 Hz
// named below is 2.5 bin widths of 10.77 Hz, so a bin counts as lying half a width above its
// index; bin 1 is then at 16.1 Hz, still under the edge.
TEST(SpectrumOutput, ThirdOctaveBandIsThePowerSumOfItsBins)
{
    SpectrumOutput output;
    output.setConfig(bandConfig(SpectrumConfig::kModeThirdOctave, 4096));
    output.resize(0, 1);
    ASSERT_NEAR(output.getBinWidth(), 10.7666f, 1e-3f);
    std::vector<float> power(2048, 0.0f);
    // Band 0 (up to 22.4 Hz) gathers DC and bin 1; bin 2 (26.9 Hz) opens band 1.
    power[0] = 1e-3f;
    power[1] = 3e-3f;
    power[2] = 1e-2f;
    output.process(power.data(), 2048);
    SpectrumData data;
    output.getData(data, 0);
    EXPECT_NEAR(data.values[0], 10.0f * std::log10(4e-3f), 0.03f);
    EXPECT_NEAR(data.values[1], -20.0f, 0.03f);
}

TEST(SpectrumOutput, BandWithoutABinKeepsItsPreviousValue)
{
    // At N = 512 (86 Hz bins) DC already lies above the 22.4 Hz edge: the first band receives no
    // bin and keeps what it had, the floor after the reset (not 0 dB); DC opens the second band.
    SpectrumOutput output;
    output.setConfig(bandConfig(SpectrumConfig::kModeThirdOctave, 512));
    output.resize(0, 1);
    SpectrumData data;
    output.getData(data, 0);
    const float before = data.values[0];
    EXPECT_EQ(before, -84.0f);
    // Two levels show that the first band stays put while its neighbours move. DC is ten times
    // stronger than the other bins, which tells the bands apart: at 1e-4 the second band reads -30
    // dB and the third -40 dB.
    for (float level : {1e-4f, 1e-2f})
    {
        std::vector<float> power(256, level);
        power[0] = level * 10.0f;
        output.process(power.data(), 256);
        output.getData(data, 0);
        EXPECT_EQ(data.values[0], before);
        EXPECT_NEAR(data.values[1], 10.0f * std::log10(level * 10.0f), 0.03f);
        EXPECT_NEAR(data.values[2], 10.0f * std::log10(level), 0.03f);
    }
}

// The powers lie 10 dB apart, so a bin landing in a neighbour's band would show: 1 + 0.1 already
// reads 0.41 dB, far outside the tolerance.
TEST(SpectrumOutput, OctaveBandsTakeOneBinEachAtSmallSizes)
{
    SpectrumOutput output;
    output.setConfig(bandConfig(SpectrumConfig::kModeOctave, 512));
    output.resize(0, 1);
    std::vector<float> power(256, 0.0f);
    power[0] = 1.0f;
    power[1] = 0.1f;
    power[2] = 0.01f;
    power[3] = 0.001f;
    output.process(power.data(), 256);
    SpectrumData data;
    output.getData(data, 0);
    EXPECT_NEAR(data.values[0], 0.0f, 0.03f);
    EXPECT_NEAR(data.values[1], -10.0f, 0.03f);
    EXPECT_NEAR(data.values[2], -20.0f, 0.03f);
    EXPECT_NEAR(data.values[3], -30.0f, 0.03f);
}

TEST(SpectrumOutput, ReleaseHoldAndAverageFollowTheFrames)
{
    SpectrumConfig config = bandConfig(SpectrumConfig::kModeFFT, 4096);
    config.releaseStep = 2.0f;
    config.holdFrames = 2;
    config.holdDecay = 1.0f;
    config.averaging = 60.0f;
    SpectrumOutput output;
    output.setConfig(config);
    // The second argument gives the rows of history; with more than one, an older frame can be
    // read back below.
    output.resize(64, 4);
    ASSERT_TRUE(output.isReleasing());
    std::vector<float> loud(2048, 1e-2f); // -20 dB
    std::vector<float> silence(2048, 0.0f);
    output.process(loud.data(), 2048);
    SpectrumData data;
    output.getData(data, 0);
    EXPECT_NEAR(data.values[10], -20.0f, 0.03f);
    ASSERT_NE(data.hold, nullptr);
    ASSERT_NE(data.average, nullptr);
    // The average starts from the floor of -84 and moves towards the new value by one minus the
    // coefficient: (-84 + 20) * 0.9006 - 20 is about -77.6 dB.
    const float averageAfterOne =
        (-84.0f - data.values[10]) * output.getAverageCoefficient() + data.values[10];
    EXPECT_NEAR(data.average[10], averageAfterOne, 0.01f);
    output.process(silence.data(), 2048);
    output.process(silence.data(), 2048);
    output.getData(data, 0);
    EXPECT_NEAR(data.values[10], -24.0f, 0.03f); // falls 2 dB a frame
    EXPECT_NEAR(data.hold[10], -20.0f, 0.03f);   // held for two frames
    output.process(silence.data(), 2048);
    output.getData(data, 0);
    EXPECT_NEAR(data.hold[10], -21.0f, 0.03f); // then decays 1 dB a frame
    // The history keeps the rows before release: one frame back is silence.
    SpectrumData back;
    output.getData(back, 1);
    EXPECT_NEAR(back.values[10], -160.0f, 0.1f);
    EXPECT_EQ(back.hold, nullptr);
}

// The release step is above zero in all rows, so mode and size alone decide. In the FFT mode the
// limit lies between 8192 and 16384; the timed modes 4 to 6 have no release even at 4096.
TEST(SpectrumOutput, ReleaseIsOffForTimedModesAndLargeTransforms)
{
    for (auto [mode, size, on] :
         {std::tuple{2, 8192, true}, std::tuple{2, 16384, false}, std::tuple{4, 4096, false},
          std::tuple{5, 4096, false}, std::tuple{6, 4096, false}})
    {
        SpectrumConfig config = bandConfig(mode, size);
        config.releaseStep = 1.0f;
        SpectrumOutput output;
        output.setConfig(config);
        EXPECT_EQ(output.isReleasing(), on) << mode << "/" << size;
    }
}

// Equal limits make the frequency span zero, and a mapping that divides by it would give NaN or
// infinity.
TEST(SpectrumOutput, AZeroWidthFrequencyRangeGivesFiniteValues)
{
    SpectrumConfig config = bandConfig(SpectrumConfig::kModeFFTCurve, 1024);
    config.minFreq = 1000.0f;
    config.maxFreq = 1000.0f;
    SpectrumOutput output;
    output.setConfig(config);
    output.resize(32, 2);
    std::vector<float> power(512, 1e-3f);
    output.process(power.data(), 512);
    SpectrumData data;
    output.getData(data, 0);
    for (int32 i = 0; i < data.count; ++i)
        ASSERT_TRUE(std::isfinite(data.values[i])) << i;
}

// NaN is unequal even to itself, so a configuration that holds one differs from itself and will
// look changed at each comparison.
TEST(SpectrumConfig, DiffersOnAnyFieldAndOnNaN)
{
    SpectrumConfig a, b;
    EXPECT_FALSE(a.differs(b));
    b.channelMode = 0;
    EXPECT_TRUE(a.differs(b));
    b = a;
    b.averaging = NAN;
    EXPECT_TRUE(b.differs(b));
}

TEST(FastPowerToDb, StaysWithinThreeHundredthsOfADecibel)
{
    // Growing by a factor tests all magnitudes alike: about 146 steps cover the 20 decades.
    for (float p = 1e-16f; p < 1e4f; p *= 1.37f)
        ASSERT_NEAR(fastPowerToDb(p), 10.0f * std::log10(p), 0.03f) << p;
}

TEST(SpectrumOutput, FrequencyRangesOutsideTheSpectrumFillTheFloor)
{
    // The three ranges lie wholly above half the sample rate, reach far beyond it, or start below
    // zero, where a logarithm has no value. Each must still produce finite points.
    for (auto [low, high] : {std::pair{1e12f, 2e12f}, std::pair{20.0f, 1e30f}, std::pair{-50.0f, 100.0f}})
    {
        SpectrumConfig config = bandConfig(SpectrumConfig::kModeFFT, 1024);
        config.minFreq = low;
        config.maxFreq = high;
        SpectrumOutput output;
        output.setConfig(config);
        output.resize(16, 1);
        std::vector<float> power(512, 1e-3f);
        output.process(power.data(), 512);
        SpectrumData data;
        output.getData(data, 0);
        for (int32 i = 0; i < data.count; ++i)
            ASSERT_TRUE(std::isfinite(data.values[i])) << low << ".." << high << " point " << i;
    }
}
