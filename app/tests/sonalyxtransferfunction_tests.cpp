// The transfer function's trace: synthetic data sets reduced to the 820-point grid (which grid
// points get a point, their values and markers, the running level) and the trace's two
// payloads as the owner's clients receive them. No device: the engine's transfer function is
// started at the default rate and never fed.
#include "app/measurement/sonalyxtransferfunction.h"

#include "componenttree/server/serverimplementation.h"
#include "nullnetworkmanager.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantorin::QX;
using namespace Zyk;

namespace
{

constexpr double kMissing = 1234.5678;
constexpr int32 kGrid = SonalyxTransferFunction::kGridSize;

// A data set the test fills: entry 0 unused (0 Hz), then one entry per bin.
class SyntheticDataSet final : public sonalyxspectra::IDataSetTransferFunction
{
public:
    SyntheticDataSet() { add(0.0f, 0.0, 0.0); }

    void add(float frequency, double magnitude, double coherence)
    {
        frequencies.push_back(frequency);
        magnitudes.push_back(magnitude);
        coherences.push_back(coherence);
    }

    // The bins of an FFT of size points at rate, each with magnitude and coherence chosen by
    // frequency.
    template <class Magnitude, class Coherence>
    static SyntheticDataSet fft(double rate, int32 size, Magnitude magnitudeAt, Coherence coherenceAt)
    {
        SyntheticDataSet set;
        for (int32 k = 1; k <= size / 2; k++)
        {
            const float f = float(double(k) * rate / double(size));
            set.add(f, magnitudeAt(f), coherenceAt(f));
        }
        return set;
    }

    int32 count() const override { return int32(frequencies.size()); }
    const double* magnitude() const override { return magnitudes.data(); }
    const double* coherence() const override { return withCoherence ? coherences.data() : nullptr; }
    const float* frequency() const override { return frequencies.data(); }
    double missingValue() const override { return kMissing; }
    void release() override {}

    std::vector<float> frequencies;
    std::vector<double> magnitudes;
    std::vector<double> coherences;
    bool withCoherence = true;
};

// The middle of grid interval i, well away from both ends in single precision.
float middleOf(int32 i)
{
    return float(0.5 * (double(SonalyxTransferFunction::gridFrequency(i)) +
                        double(SonalyxTransferFunction::gridFrequency(i + 1))));
}

// The trace's points up to the terminator.
std::vector<int32> indexes(const SonalyxTransferFunction& function)
{
    std::vector<int32> result;
    for (int32 k = 0; k < kGrid && function.getPointIndex()[k] >= 0; k++)
        result.push_back(function.getPointIndex()[k]);
    return result;
}

std::vector<float> values(const SonalyxTransferFunction& function)
{
    const size_t count = indexes(function).size();
    return std::vector<float>(function.getPointValue(), function.getPointValue() + count);
}

} // namespace

// Every trace is a strictly ascending run of grid indexes inside 0..818, then -1 to the end
// with the missing value; at 32 kHz the bins end below the grid's last interval and the trace
// stops there.
TEST(SonalyxTraceGrid, IndexesAscendWithinTheGridThenEnd)
{
    for (const double rate : {32000.0, 44100.0, 48000.0, 96000.0})
    {
        for (const bool withCoherence : {true, false})
        {
            SCOPED_TRACE(std::to_string(rate) + (withCoherence ? " with coherence" : " without coherence"));
            SyntheticDataSet set = SyntheticDataSet::fft(
                rate, 16384, [](float f) { return 20.0 + std::sin(f * 0.01); }, [](float) { return 0.9; });
            set.withCoherence = withCoherence;
            SonalyxTransferFunction function;
            ASSERT_TRUE(function.takeDataSet(set));
            function.reduce();
            const std::vector<int32> points = indexes(function);
            ASSERT_GT(points.size(), 100u);
            EXPECT_LE(points.size(), size_t(kGrid - 1));
            EXPECT_GE(points.front(), 0);
            EXPECT_LE(points.back(), kGrid - 2) << "grid index 819 never carries a point";
            for (size_t k = 1; k < points.size(); k++)
                ASSERT_LT(points[k - 1], points[k]) << "at point " << k;
            for (int32 k = int32(points.size()); k < kGrid; k++)
            {
                ASSERT_EQ(function.getPointIndex()[k], -1) << "after the terminator, entry " << k;
                ASSERT_EQ(function.getPointValue()[k], float(kMissing))
                    << "after the terminator, entry " << k;
            }
            for (const float value : values(function))
                ASSERT_LT(value, 10.0f) << "no marker where every bin is coherent and has data";
        }
    }
}

// One data set of hand-placed bins: an interval with no bin gives no point, two bins in one
// interval are averaged, a band whose only bin has no data gives the missing value (its level
// taken from the bin that ended the scan), a bin of coherence 0.4 gives the low-coherence value,
// a bin above the grid is never used. The running level moves by a fifth of the mean of all
// counted points per reduction.
TEST(SonalyxTraceGrid, GoldenTraceOfHandPlacedBins)
{
    SyntheticDataSet set;
    auto quarter = [](int32 i, double part)
    {
        const double low = SonalyxTransferFunction::gridFrequency(i);
        return float(low + (double(SonalyxTransferFunction::gridFrequency(i + 1)) - low) * part);
    };
    set.add(middleOf(0), 30.0, 1.0);
    set.add(middleOf(1), 45.0, 1.0);
    set.add(middleOf(5), kMissing, kMissing);
    set.add(middleOf(100), 15.0, 1.0);
    set.add(quarter(300, 0.25), 24.0, 0.9);
    set.add(quarter(300, 0.75), 36.0, 0.6);
    set.add(middleOf(500), 60.0, 0.4);
    set.add(middleOf(818), 75.0, 1.0);
    set.add(21000.0f, 90.0, 1.0);

    SonalyxTransferFunction function;
    EXPECT_EQ(function.getLevelOffset(), 0.0f);
    ASSERT_TRUE(function.takeDataSet(set));
    EXPECT_EQ(function.getLowCoherenceValue(), kMissing + 1.0);
    function.reduce();
    EXPECT_EQ(indexes(function), (std::vector<int32>{0, 1, 5, 100, 300, 500, 818}));
    const float missing = float(kMissing);
    const float lowCoherence = float(kMissing + 1.0);
    // Levels 2, 3, 1 (the bin after the missing one), 1, 2 (24 and 36 averaged), 4, 5: 18 / 7.
    const std::vector<float> first{2.0f, 3.0f, missing, 1.0f, 2.0f, lowCoherence, 5.0f};
    const std::vector<float> got = values(function);
    ASSERT_EQ(got.size(), first.size());
    for (size_t k = 0; k < first.size(); k++)
        EXPECT_FLOAT_EQ(got[k], first[k]) << "point " << k;
    const float offset = 0.2f * 18.0f / 7.0f;
    EXPECT_FLOAT_EQ(function.getLevelOffset(), offset);

    function.reduce();
    const std::vector<float> second{2.0f - offset, 3.0f - offset, missing,      1.0f - offset,
                                    2.0f - offset, lowCoherence,  5.0f - offset};
    const std::vector<float> again = values(function);
    ASSERT_EQ(again.size(), second.size());
    for (size_t k = 0; k < second.size(); k++)
        EXPECT_FLOAT_EQ(again[k], second[k]) << "point " << k;
    EXPECT_FLOAT_EQ(function.getLevelOffset(), 0.2f * 18.0f / 7.0f + 0.8f * offset);
}

// A realistic data set (48 kHz, 16384 points, 20 dB everywhere) with coherence 0.4 from 1000 to
// 2000 Hz and no data from 5000 to 6000 Hz: exactly the grid points whose interval holds a bin
// of a band carry that band's marker; every other point carries 20 dB in trace units.
TEST(SonalyxTraceGrid, BandsOfLowCoherenceAndMissingDataMarkExactlyTheirGridPoints)
{
    auto inLowCoherence = [](float f) { return f >= 1000.0f && f <= 2000.0f; };
    auto inMissing = [](float f) { return f >= 5000.0f && f <= 6000.0f; };
    const SyntheticDataSet set = SyntheticDataSet::fft(
        48000.0, 16384, [&](float f) { return inMissing(f) ? kMissing : 20.0; },
        [&](float f) { return inMissing(f)        ? kMissing
                              : inLowCoherence(f) ? 0.4
                                                  : 0.9; });
    SonalyxTransferFunction function;
    ASSERT_TRUE(function.takeDataSet(set));
    function.reduce();

    int32 lowCoherencePoints = 0, missingPoints = 0;
    const std::vector<int32> points = indexes(function);
    const std::vector<float> got = values(function);
    for (size_t k = 0; k < points.size(); k++)
    {
        const int32 i = points[k];
        if (i == 0)
            continue; // the first point also takes the bin that ends its scan
        const float low = SonalyxTransferFunction::gridFrequency(i);
        const float high = SonalyxTransferFunction::gridFrequency(i + 1);
        bool hasLowCoherence = false, hasMissing = false;
        for (size_t b = 1; b < set.frequencies.size(); b++)
        {
            const float f = set.frequencies[b];
            if (f >= low && f <= high)
            {
                hasLowCoherence = hasLowCoherence || inLowCoherence(f);
                hasMissing = hasMissing || inMissing(f);
            }
        }
        SCOPED_TRACE("grid index " + std::to_string(i));
        if (hasLowCoherence)
        {
            EXPECT_EQ(got[k], float(kMissing + 1.0));
            lowCoherencePoints++;
        }
        else if (hasMissing)
        {
            EXPECT_EQ(got[k], float(kMissing));
            missingPoints++;
        }
        else
            EXPECT_FLOAT_EQ(got[k], 20.0f / 15.0f);
    }
    // 1 to 2 kHz spans 820 * log(2) / log(1000) grid intervals, 5 to 6 kHz 820 * log(1.2) / log(1000).
    EXPECT_NEAR(lowCoherencePoints, 82, 3);
    EXPECT_NEAR(missingPoints, 22, 3);
}

namespace
{

// The device network as far as a server's broadcast goes: every packet sent is recorded.
class RecordingNetwork final : public NullNetworkManager
{
public:
    struct Sent
    {
        uint32 subtype;
        int32 source;
        int32 destination;
        std::vector<uint8> body;
    };
    std::vector<Sent> sent;

    tresult send(const Packet* packet, int32) override
    {
        const auto* binary = static_cast<const BinaryPacket*>(packet);
        EXPECT_EQ(packet->code, kBinary);
        const auto* bytes = static_cast<const uint8*>(binary->body);
        sent.push_back({binary->subtype, packet->sourceId, packet->destinationId,
                        std::vector<uint8>(bytes, bytes + binary->bodyLength)});
        return kResultOk;
    }
};

// A server with two subscribed clients over the recording network.
class TwoClientServer final : public ServerImplementation
{
public:
    explicit TwoClientServer(RecordingNetwork& network)
    {
        setNetworkManager(network);
        setServerId(7);
        addClient(21);
        addClient(22);
    }

protected:
    void onMessage(const Packet&) override {}
    void onParamPacket(const ParamPacket&) override {}
    void sendSynchronize(ClientSubscription&) override {}
};

template <class T>
T read(const std::vector<uint8>& body, size_t offset)
{
    T value{};
    std::memcpy(&value, body.data() + offset, sizeof(T));
    return value;
}

} // namespace

// The first broadcast after a start carries the grid ('TrcA') and then the values ('TrcD'), each
// to every client under its own id; later ticks carry only the values; a second start sends the
// grid again. The payloads hold what the reduction made, field by field.
TEST(SonalyxTraceGrid, BroadcastSendsTheGridAfterEveryStartAndTheValuesEveryTick)
{
    GetMainLoop().setMainThread();
    RecordingNetwork network;
    TwoClientServer server(network);
    SonalyxTransferFunction function;
    function.setOwner(&server);
    SyntheticDataSet set;
    set.add(middleOf(10), 30.0, 1.0);
    set.add(middleOf(20), 60.0, 0.2);

    auto tick = [&]
    {
        ASSERT_TRUE(function.takeDataSet(set));
        function.reduce();
        function.broadcast();
    };
    auto subtypes = [&]
    {
        std::string codes;
        for (const RecordingNetwork::Sent& sent : network.sent)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                codes += char((sent.subtype >> shift) & 0xff);
            codes += '@';
            codes += std::to_string(sent.destination);
            codes += ' ';
        }
        network.sent.clear();
        return codes;
    };

    ASSERT_TRUE(function.start());
    EXPECT_TRUE(function.isRunning());
    tick();
    ASSERT_EQ(network.sent.size(), 4u);
    const std::vector<uint8> grid = network.sent[0].body;
    const std::vector<uint8> data = network.sent[2].body;
    EXPECT_EQ(network.sent[0].source, 7);
    EXPECT_EQ(subtypes(), "TrcA@21 TrcA@22 TrcD@21 TrcD@22 ");

    ASSERT_EQ(grid.size(), 4u * (1 + kGrid));
    // Below the grid there is only the unused entry 0: the first point takes its level from the
    // bin that ends its scan.
    EXPECT_EQ(read<int32>(grid, 0), kGrid);
    EXPECT_EQ(read<int32>(grid, 4), 0);
    EXPECT_EQ(read<int32>(grid, 8), 10);
    EXPECT_EQ(read<int32>(grid, 12), 20);
    for (int32 k = 3; k < kGrid; k++)
        ASSERT_EQ(read<int32>(grid, 4 + 4 * size_t(k)), -1) << "entry " << k;

    ASSERT_EQ(data.size(), 12u + 4u * kGrid);
    EXPECT_EQ(read<float>(data, 0), float(kMissing));
    EXPECT_EQ(read<float>(data, 4), float(kMissing + 1.0));
    EXPECT_EQ(read<int32>(data, 8), kGrid);
    EXPECT_FLOAT_EQ(read<float>(data, 12), 2.0f);
    EXPECT_FLOAT_EQ(read<float>(data, 16), 2.0f);
    EXPECT_EQ(read<float>(data, 20), float(kMissing + 1.0));
    for (int32 k = 3; k < kGrid; k++)
        ASSERT_EQ(read<float>(data, 12 + 4 * size_t(k)), float(kMissing)) << "entry " << k;

    tick();
    EXPECT_EQ(subtypes(), "TrcD@21 TrcD@22 ");
    tick();
    EXPECT_EQ(subtypes(), "TrcD@21 TrcD@22 ");

    // A second start reuses the engine's object and sends the grid again; the running level
    // carries on.
    const float offset = function.getLevelOffset();
    EXPECT_GT(offset, 0.0f);
    ASSERT_TRUE(function.start());
    EXPECT_EQ(function.getLevelOffset(), offset);
    tick();
    EXPECT_EQ(subtypes(), "TrcA@21 TrcA@22 TrcD@21 TrcD@22 ");
    function.stop();
    EXPECT_FALSE(function.isRunning());
    EXPECT_FALSE(function.isActive());
}
