/*
 * Turns the Sonalyx engine's transfer function into a level trace on a fixed logarithmic frequency
 * grid and broadcasts it through the owning server. start() creates and configures the engine's
 * object before it activates the captures, whose samples pass through feed(), and a timer then
 * polls for data sets. Each data set is copied into aligned arrays, reduced to at most one value
 * per grid interval and sent as a binary packet. A running level offset carries over from one data
 * set to the next, while the grid is sent once per start().
 */
#include "app/measurement/sonalyxtransferfunction.h"

#include "app/audio/audioengine.h"
#include "componenttree/server/serverimplementation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// The base-2 logarithm of e: multiplying a natural logarithm by it gives the base-2 logarithm that
// exp2 in gridFrequency() undoes.
constexpr float kLog2E = 1.442695f;

// The grid's frequencies, made once: the reduction reads two of them per point.
const std::array<float, SonalyxTransferFunction::kGridSize>& gridFrequencies()
{
    static const std::array<float, SonalyxTransferFunction::kGridSize> table = []
    {
        std::array<float, SonalyxTransferFunction::kGridSize> frequencies{};
        for (int32 i = 0; i < SonalyxTransferFunction::kGridSize; i++)
            frequencies[size_t(i)] = SonalyxTransferFunction::gridFrequency(i);
        return frequencies;
    }();
    return table;
}

// Overwrites in place without growing the vector: offset plus length must stay within the size the
// constructor gave the payload.
void put(std::vector<uint8>& bytes, size_t offset, const void* value, size_t length)
{
    std::memcpy(bytes.data() + offset, value, length);
}

} // namespace

// Contents are not carried over when the size changes, so callers refill the array. The byte count
// is rounded up because aligned_alloc wants a multiple of the alignment. On failure the old block
// and its count stay valid; a count of 0 just frees the block.
template <class T>
bool SonalyxTransferFunction::AlignedArray<T>::resize(int32 newCount)
{
    if (newCount == count)
        return true;
    const size_t bytes =
        (size_t(newCount) * sizeof(T) + kAlignmentBytes - 1) / kAlignmentBytes * kAlignmentBytes;
    T* grown = newCount > 0 ? static_cast<T*>(std::aligned_alloc(kAlignmentBytes, bytes)) : nullptr;
    if (newCount > 0 && !grown)
        return false;
    std::free(items);
    items = grown;
    count = newCount;
    return true;
}

ZYK_DEFINE_CLASS(SonalyxTransferFunction, Object)

SonalyxTransferFunction::SonalyxTransferFunction()
    : pointIndex(size_t(kGridSize), -1), pointValue(size_t(kGridSize), 0.0f),
      gridPayload(sizeof(int32) * size_t(1 + kGridSize)),
      dataPayload(2 * sizeof(float) + sizeof(int32) + sizeof(float) * size_t(kGridSize))
{
}

SonalyxTransferFunction::~SonalyxTransferFunction()
{
    stop();
    // The captures call back into this object: they go before its parts do.
    detach();
}

tresult SonalyxTransferFunction::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return Object::queryInterface(iid, object);
}

// Spaces the points evenly in log2 from 20 Hz towards 20 kHz. Index 0 gives 20 Hz, the middle of
// the grid about 632 Hz, and 20 kHz itself would be index kGridSize, one past the last point.
float SonalyxTransferFunction::gridFrequency(int32 index)
{
    const float low = std::log(20.0f) * kLog2E;
    const float high = std::log(20000.0f) * kLog2E;
    return std::exp2(low + (high - low) * float(index) / float(kGridSize));
}

bool SonalyxTransferFunction::start()
{
    // Makes the next broadcast() send the grid again ahead of its values.
    sentGridSize = 0;
    if (!engineFunction)
        engineFunction = GetSonalyxFactory()->createTransferFunction();
    if (!engineFunction)
        return false;
    engineFunction->setAverages(kAverages);
    // The delay has to be set before start(), as the server does with the one it has just
    // measured.
    engineFunction->setDelay(delayMs);
    engineFunction->setFFTSize(kFFTSize);
    engineFunction->setSampleRate(int32(AudioEngine::instance().getSampleRate()));
    engineFunction->setSmoothing(kSmoothingFraction);
    engineFunction->start();
    // Activated after the engine object is configured and running, because feed() uses that object
    // without a check.
    activate();
    startTimer(kTimerPeriodMilliseconds, true);
    return true;
}

void SonalyxTransferFunction::stop()
{
    stopTimer();
    // The captures are deactivated before the engine object is released, the reverse of the order
    // in start().
    deactivate();
    if (!engineFunction)
        return;
    engineFunction->stop();
    engineFunction->release();
    engineFunction = nullptr;
}

void SonalyxTransferFunction::feed(const float* measurement, const float* reference, int32 frames)
{
    engineFunction->feed(measurement, reference, frames);
}

void SonalyxTransferFunction::onIdleTimer()
{
    if (!engineFunction)
        return;
    sonalyxspectra::IDataSetTransferFunction* dataSet = engineFunction->getDataSet();
    if (!dataSet)
        return;
    // The data set is released as soon as its values are copied, so reduce() and broadcast() work
    // on this object's own arrays.
    const bool taken = takeDataSet(*dataSet);
    dataSet->release();
    if (!taken)
        return;
    reduce();
    broadcast();
}

bool SonalyxTransferFunction::takeDataSet(const sonalyxspectra::IDataSetTransferFunction& dataSet)
{
    const int32 count = dataSet.count();
    const double* magnitudes = dataSet.magnitude();
    const float* frequencies = dataSet.frequency();
    if (count <= 0 || !magnitudes || !frequencies)
        return false;
    // The chain stops at the first array that fails. If the magnitudes grow from 100 to 200 and
    // the coherences then fail, the bin count is held at 100, which all three can still serve.
    const bool grown = magnitude.resize(count) && coherence.resize(count) && frequency.resize(count);
    if (!grown)
    {
        // The arrays that could not grow kept their size: the bins stay within all of them.
        binCount = std::min({binCount, magnitude.size(), coherence.size(), frequency.size()});
        return false;
    }
    binCount = count;
    std::memcpy(magnitude.data(), magnitudes, sizeof(double) * size_t(count));
    std::memcpy(frequency.data(), frequencies, sizeof(float) * size_t(count));
    // A data set without coherence was computed without averaging: every bin counts as coherent.
    if (const double* coherences = dataSet.coherence())
        std::memcpy(coherence.data(), coherences, sizeof(double) * size_t(count));
    else
        std::fill_n(coherence.data(), count, 1.0);
    missingValue = dataSet.missingValue();
    // A second marker beside the missing value, so that a receiver can tell bins without data from
    // bins with low coherence. Both are sent along with each trace.
    lowCoherenceValue = missingValue + 1.0;
    return true;
}

void SonalyxTransferFunction::reduce()
{
    const std::array<float, kGridSize>& grid = gridFrequencies();
    const double* magnitudes = magnitude.data();
    const double* coherences = coherence.data();
    const float* frequencies = frequency.data();
    const double missing = missingValue;
    int32 points = 0;
    double levelSum = 0.0;
    int32 j = 0;
    // Stops one short of the grid's end because each interval needs its upper bound at i + 1. The
    // bin index j carries on from interval to interval, so all bins are walked through once.
    for (int32 i = 0; i < kGridSize - 1 && j < binCount; i++)
    {
        const float low = grid[size_t(i)];
        const float high = grid[size_t(i + 1)];
        const int32 first = j;
        // Bins below the interval are passed over; the first bin above it ends the scan and is
        // the first one the next point looks at. The bins ascend, so those between are the
        // interval's.
        while (j < binCount && frequencies[j] < low)
            j++;
        const int32 begin = j;
        double sum = 0.0;
        int32 used = 0;
        double lowestCoherence = kCoherenceLimit;
        for (; j < binCount && !(frequencies[j] > high); j++)
        {
            const double m = magnitudes[j];
            const bool hasData = m != missing;
            sum += hasData ? m : 0.0;
            used += hasData ? 1 : 0;
            lowestCoherence = coherences[j] < lowestCoherence ? coherences[j] : lowestCoherence;
        }
        const bool coherent = !(lowestCoherence < kCoherenceLimit);
        const bool clean = used == j - begin;
        // No bin was consumed, so this interval yields no point. At low frequencies, where the
        // grid is finer than the bins, the points therefore skip grid indices, and pointIndex
        // records which index each one has.
        if (j == first)
            continue;
        double value = 0.0;
        // The mean covers just the bins with data. Without any, the next bin above the interval
        // stands in, or 0 if that one has no data either.
        if (used > 0)
            value = sum / double(used);
        else if (j < binCount)
            value = magnitudes[j] != missing ? magnitudes[j] : 0.0;
        else
            continue; // the bins ran out with no data of this interval among them
        const float level = float(value * double(kTraceUnitPerDecibel));
        // The sum takes the level before the markers replace it, so marked points count towards
        // the offset too. Low coherence takes precedence over missing data.
        levelSum += double(level);
        float pointLevel = level - levelOffset;
        if (!coherent)
            pointLevel = float(lowCoherenceValue);
        else if (!clean)
            pointLevel = float(missing);
        pointIndex[size_t(points)] = i;
        pointValue[size_t(points)] = pointLevel;
        points++;
    }
    // The rest of the arrays is filled up, since broadcast() sends all kGridSize entries; an index
    // of -1 marks an unused one.
    for (int32 k = points; k < kGridSize; k++)
    {
        pointIndex[size_t(k)] = -1;
        pointValue[size_t(k)] = float(missing);
    }
    // The offset follows the trace's mean slowly and centres the next data set, not this one. From
    // an offset of 0, a steady mean of 10 gives 2, then 3.6.
    if (points > 0)
        levelOffset = float(levelSum / double(points) * 0.2 + double(levelOffset) * 0.8);
}

void SonalyxTransferFunction::broadcast()
{
    if (sentGridSize != kGridSize)
    {
        const int32 count = kGridSize;
        put(gridPayload, 0, &count, sizeof(count));
        put(gridPayload, sizeof(int32), pointIndex.data(), sizeof(int32) * size_t(kGridSize));
        send(kTraceGridCode, gridPayload);
    }
    const float missing = float(missingValue);
    const float lowCoherence = float(lowCoherenceValue);
    const int32 count = kGridSize;
    // The layout is the missing marker at byte 0, the low-coherence marker at 4, the count at 8
    // and the values from 12 on, in the host's byte order.
    put(dataPayload, 0, &missing, sizeof(float));
    put(dataPayload, sizeof(float), &lowCoherence, sizeof(float));
    put(dataPayload, 2 * sizeof(float), &count, sizeof(int32));
    put(dataPayload, 2 * sizeof(float) + sizeof(int32), pointValue.data(), sizeof(float) * size_t(kGridSize));
    send(kTraceDataCode, dataPayload);
    sentGridSize = kGridSize;
}

void SonalyxTransferFunction::send(uint32 code, const std::vector<uint8>& payload)
{
    // The server clears the owner when it goes, and a trace finished after that is dropped here.
    if (!owner)
        return;
    BinaryPacket packet;
    packet.init(code, payload.data(), uint32(payload.size()));
    owner->broadcast(packet);
}

} // namespace Vantorin::QX
