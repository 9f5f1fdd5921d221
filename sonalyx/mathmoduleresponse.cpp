#include "sonalyx/mathmoduleresponse.h"

#include "sonalyx/decimationfilter.h"
#include "sonalyx/signaltools.h"
#include "sonalyx/threadstop.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace sonalyxtransferfunction
{

namespace
{
// In single-FFT mode the floor sits 22 dB above the configured level.
constexpr double kSingleFftFloorOffsetDb = 22.0;
constexpr double kCoherenceClampLow = 0.0;
constexpr double kCoherenceClampHigh = 1.0;
// Bins that fall on a band edge within rounding count as on the edge.
constexpr double kEdgeTolerance = 1e-9;

enum AveragerSlot
{
    kReH,
    kImH,
    kMagnitudeDb,
    kReGrm,
    kImGrm,
    kGrr,
    kGmm
};

// The factor by which multi-time-window input is decimated before the bands: 1 at 44100 and
// 48000 Hz, 2 to 4 at their integer multiples; 0 where no decimation filter exists.
int32 preDecimationFactor(float rate)
{
    if (rate == 44100.0f || rate == 48000.0f)
        return 1;
    const auto r = static_cast<long long>(rate);
    if (float(r) != rate || rate < 48000.0f)
        return 0;
    const long long factor = r % 48000 == 0 ? r / 48000 : (r % 44100 == 0 ? r / 44100 : 0);
    return factor >= 2 && factor <= 4 ? int32(factor) : 0;
}

// The arrays of one frame's per-point products (see computeFrame).
struct CrossSpectraArrays
{
    const double* rRe;
    const double* rIm;
    const double* mRe;
    const double* mIm;
    double* reGrm;
    double* imGrm;
    double* grrOut;
    double* gmm;
    double* reH;
    double* imH;
    double* magnitude;
    const double* floor;
    uint8* valid;
    double* coherence; // written only without averaging, which writes it itself
};

template <bool Coherence>
inline __attribute__((always_inline)) void crossSpectraOf(const CrossSpectraArrays& arrays, int32 n)
{
    // Raw pointers and selects instead of branches and stores through vectors: the loop
    // vectorises. A point with no reference power divides by zero, and the select drops it.
    const auto [rRe, rIm, mRe, mIm, reGrm, imGrm, grrOut, gmm, reH, imH, magnitude, floor, valid, coherence] =
        arrays;
    // The arrays never overlap. The pragma says so: checking it at run time would take more
    // pairs than the compiler checks, and it would leave the loop scalar.
#pragma GCC ivdep
    for (int32 k = 1; k < n; ++k)
    {
        const double rr = rRe[k], ri = rIm[k], mr = mRe[k], mi = mIm[k];
        const double grr = rr * rr + ri * ri;
        const double re = mr * rr + mi * ri;
        const double im = mi * rr - mr * ri;
        reGrm[k] = re;
        imGrm[k] = im;
        grrOut[k] = grr;
        gmm[k] = mr * mr + mi * mi;
        const std::uint64_t nonZero = std::uint64_t(0) - std::uint64_t(grr != 0.0);
        const double h1 = selectByMask(nonZero, re / grr, 0.0);
        const double h2 = selectByMask(nonZero, im / grr, 0.0);
        reH[k] = h1;
        imH[k] = h2;
        magnitude[k] = h1 * h1 + h2 * h2;
        valid[k] = grr >= floor[k] ? 1 : 0;
        if constexpr (Coherence)
            coherence[k] = 1.0;
    }
}

SONALYX_VECTOR_CLONES void crossSpectra(const CrossSpectraArrays& arrays, int32 n)
{
    crossSpectraOf<true>(arrays, n);
}

SONALYX_VECTOR_CLONES void crossSpectraAveraged(const CrossSpectraArrays& arrays, int32 n)
{
    crossSpectraOf<false>(arrays, n);
}

// The averaged arrays of a frame from the averagers' outputs, and the coherence.
struct AveragedArrays
{
    const double* magnitude;
    const double* reH;
    const double* imH;
    const double* reGrm;
    const double* imGrm;
    const double* grr;
    const double* gmm;
    double* magnitudeOut;
    double* reHOut;
    double* imHOut;
    uint8* validOut;
    double* coherenceOut;
};

SONALYX_VECTOR_CLONES void averagedFrame(const AveragedArrays& arrays, int32 n)
{
    const auto [magnitude, reH, imH, reGrm, imGrm, grr, gmm, magnitudeOut, reHOut, imHOut, validOut,
                coherenceOut] = arrays;
    // The arrays never overlap (see crossSpectraOf).
#pragma GCC ivdep
    for (int32 k = 1; k < n; ++k)
    {
        const size_t i = size_t(k);
        magnitudeOut[i] = magnitude[i];
        reHOut[i] = reH[i];
        imHOut[i] = imH[i];
        validOut[i] = reGrm[i] != kMissingValue ? 1 : 0;
        const double product = grr[i] * gmm[i];
        const double cross = reGrm[i] * reGrm[i] + imGrm[i] * imGrm[i];
        // The root is taken at every point and dropped by the select where the product is 0,
        // so that the loop has no branch.
        const std::uint64_t nonZero = std::uint64_t(0) - std::uint64_t(product != 0.0);
        const double coherence = selectByMask(nonZero, std::sqrt(cross / product), 0.0);
        coherenceOut[i] = std::clamp(coherence, kCoherenceClampLow, kCoherenceClampHigh);
    }
}

} // namespace

// Everything the run loop derives from the FFT size, the sample rate and the bands, with the
// values it was built for.
struct CMathModuleResponse::Setup
{
    int32 fftSize = 0;
    float rate = 0.0f;
    bool valid = false;
    int32 count = 0; // frequency points, entry 0 unused
    int32 windowLength = 0;
    int32 preFactor = 1;
    int32 capacity = 0;
    int32 bits = 24;
    double floorDb = 0.0;
    bool floorBuilt = false;
    std::vector<float> axis;
    CFFT realFft;
    std::vector<double> reference, measurement, scratch, decimated;
    std::vector<double> refRe, refIm, meaRe, meaIm, dftRe, dftIm;
    std::vector<double> reGrm, imGrm, grr, gmm;
};

// The one frame that its last holder let go of, kept for the next frame of the same shape:
// allocating and zeroing a frame's dozen arrays afresh each time was a tenth of the frame's
// work. A frame comes back through its deleter, which runs only after the last holder's
// release, so no reader can still be reading it when it is written again.
class CMathModuleResponse::FrameStore : public std::enable_shared_from_this<FrameStore>
{
public:
    // A frame sized for count points, with the averaged arrays when asked: the kept one when
    // it has that shape (every point but entry 0 is written again by the frame's computation,
    // and entry 0 keeps the value allocate gave it), else a new one.
    std::shared_ptr<CDataSetResponse> take(int32 count, bool averaged)
    {
        std::unique_ptr<CDataSetResponse> frame;
        {
            const juce::ScopedLock guard(lock);
            frame = std::move(kept);
        }
        if (!frame || frame->count != count || frame->isAveraged() != averaged)
        {
            frame.reset(new CDataSetResponse());
            frame->allocate(count, averaged);
        }
        auto store = shared_from_this();
        return std::shared_ptr<CDataSetResponse>(frame.release(), [store](CDataSetResponse* released)
                                                 { store->give(released); });
    }

private:
    void give(CDataSetResponse* released)
    {
        std::unique_ptr<CDataSetResponse> frame(released);
        const juce::ScopedLock guard(lock);
        // The frame held before, if any, is freed outside the lock.
        kept.swap(frame);
    }

    juce::CriticalSection lock;
    std::unique_ptr<CDataSetResponse> kept;
};

class CMathModuleResponse::Thread : public juce::Thread
{
public:
    Thread(CMathModuleResponse& owner, const juce::String& name) : juce::Thread(name), owner(owner) {}

    void run() override
    {
        while (!threadShouldExit())
        {
            wait(owner.loopPeriodMs);
            if (threadShouldExit())
                break;
            try
            {
                owner.processOnce();
            }
            catch (const std::bad_alloc&)
            {
                // Out of memory: this frame is skipped and the previous result stays published.
            }
        }
    }

private:
    CMathModuleResponse& owner;
};

CMathModuleResponse::CMathModuleResponse(const juce::String& name)
    // Not make_shared: its tag would become a unique global symbol exported by the library.
    : IMathModule(name), frameStore(new FrameStore())
{
}

CMathModuleResponse::~CMathModuleResponse()
{
    run(false);
}

void CMathModuleResponse::reset()
{
    const juce::ScopedLock guard(moduleLock);
    for (auto& averager : averagers)
        if (averager)
            averager->clear();
    const juce::ScopedLock result(resultLock);
    latest.reset();
}

bool CMathModuleResponse::setAverager(IAverage* prototype)
{
    const juce::ScopedLock guard(moduleLock);
    return installAveragerClones(averagers, prototype);
}

bool CMathModuleResponse::isAveraging() const
{
    return std::all_of(averagers.begin(), averagers.end(), [](const auto& a) { return a != nullptr; });
}

bool CMathModuleResponse::isRunning() const
{
    return thread && thread->isThreadRunning();
}

bool CMathModuleResponse::run(bool on)
{
    if (on)
    {
        if (isRunning())
            return true;
        if (!thread)
            thread = std::make_unique<Thread>(*this, name);
        // The loop's priority sits just above the default; JUCE's nearest level is normal.
        if (!thread->startThread(juce::Thread::Priority::normal))
            return false;
        juce::Thread::sleep(10);
        thread->notify();
        return true;
    }
    if (thread)
        stopThreadWaiting(*thread, kStopTimeoutMs);
    clearHistories();
    return true;
}

bool CMathModuleResponse::feed(const float* reference, const float* measurement, int32 n, float rate,
                               int32 bits)
{
    return isRunning() && appendInput(reference, measurement, n, rate, bits);
}

bool CMathModuleResponse::appendInput(const float* reference, const float* measurement, int32 n, float rate,
                                      int32 bits)
{
    if (!reference || !measurement || n <= 0 || rate <= 0.0f)
        return false;
    {
        const juce::ScopedLock input(inputLock);
        if (rate != sampleRate)
        {
            sampleRate = rate;
            referenceHistory.clear();
            measurementHistory.clear();
        }
        bitDepth = bits;
    }
    // The sync takes its own lock before the input lock, so it is called outside the latter.
    return inputSync.feed(reference, measurement, n);
}

void CMathModuleResponse::setFFTSize(int32 size)
{
    reset();
    const juce::ScopedLock guard(moduleLock);
    fftSize = size;
}

bool CMathModuleResponse::setDelay(float milliseconds)
{
    if (milliseconds < 0.0f)
        return false;
    reset();
    const juce::ScopedLock guard(moduleLock);
    delayMilliseconds = milliseconds;
    return true;
}

void CMathModuleResponse::setReferenceFloor(double levelDb)
{
    const juce::ScopedLock guard(moduleLock);
    referenceFloorDb = levelDb;
}

bool CMathModuleResponse::addBand(const Band& band)
{
    if (isRunning() || band.length <= 0.0f || band.lowest < 0.0f || band.lowest >= band.highest)
        return false;
    const juce::ScopedLock guard(moduleLock);
    bands.push_back(band);
    bandsChanged = true;
    return true;
}

void CMathModuleResponse::setSampleRate(float rate)
{
    const juce::ScopedLock input(inputLock);
    if (rate != sampleRate)
    {
        referenceHistory.clear();
        measurementHistory.clear();
    }
    sampleRate = rate;
}

void CMathModuleResponse::clearHistories()
{
    inputSync.reset(true);
}

std::shared_ptr<const CDataSetResponse> CMathModuleResponse::latestResult() const
{
    const juce::ScopedLock result(resultLock);
    return latest;
}

std::vector<float> CMathModuleResponse::frequencyAxis() const
{
    const juce::ScopedLock guard(moduleLock);
    return setup && setup->valid ? setup->axis : std::vector<float>{};
}

std::vector<CMathModuleResponse::BandState> CMathModuleResponse::bandLayout() const
{
    const juce::ScopedLock guard(moduleLock);
    std::vector<BandState> layout;
    for (const auto& state : bandStates)
    {
        BandState copy;
        copy.band = state.band;
        copy.filter = state.filter;
        copy.filterLength = state.filterLength;
        copy.firstBin = state.firstBin;
        copy.binCount = state.binCount;
        copy.firstPosition = state.firstPosition;
        copy.rate = state.rate;
        layout.push_back(std::move(copy));
    }
    return layout;
}

int32 CMathModuleResponse::historyCapacity() const
{
    const juce::ScopedLock guard(moduleLock);
    return setup && setup->valid ? setup->capacity : 0;
}

bool CMathModuleResponse::buildSingleAxis()
{
    Setup& s = *setup;
    const int32 n = s.fftSize;
    if (n < 2 || !s.realFft.setupRealFFT(n, CFFT::kForward))
        return false;
    s.windowLength = n;
    s.count = n / 2 + 1;
    s.axis.assign(size_t(s.count), 0.0f);
    for (int32 k = 1; k < s.count; ++k)
        s.axis[size_t(k)] = float(double(k) * double(s.rate) / double(n));
    return true;
}

bool CMathModuleResponse::buildMultiTimeWindowAxis()
{
    Setup& s = *setup;
    bandStates.clear();
    s.preFactor = preDecimationFactor(s.rate);
    if (s.preFactor == 0 || bands.empty())
        return false;
    const double effectiveRate = double(s.rate) / double(s.preFactor);
    int32 cumulative = 1;
    double previousLowest = 0.0;
    int32 total = 0;
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const Band& band = bands[b];
        BandState state;
        state.band = band;
        if (band.decimation > 0)
        {
            state.filter = decimationFilter(band.decimation);
            state.filterLength = decimationFilterLength(band.decimation);
            if (!state.filter)
                return false;
            cumulative *= band.decimation;
        }
        const int32 length = int32(std::lround(band.length));
        if (length < 2)
            return false;
        state.rate = effectiveRate / double(cumulative);
        const double df = state.rate / double(length);
        const double upper = b == 0 ? double(band.highest) : previousLowest - df;
        for (int32 k = 1; k <= length / 2; ++k)
        {
            const double f = double(k) * state.rate / double(length);
            const double tolerance = kEdgeTolerance * std::max(1.0, f);
            if (f < double(band.lowest) - tolerance || f >= upper - tolerance)
                continue;
            if (state.binCount == 0)
                state.firstBin = k;
            ++state.binCount;
        }
        previousLowest = state.binCount > 0 ? double(state.firstBin) * df : upper;
        state.fft = std::make_unique<CFFT>();
        if (!state.fft->setupDFT(length, CFFT::kForward))
            return false;
        total += state.binCount;
        bandStates.push_back(std::move(state));
    }
    // The first band takes the highest positions of the ascending axis.
    s.count = total + 1;
    s.axis.assign(size_t(s.count), 0.0f);
    int32 top = total;
    for (auto& state : bandStates)
    {
        state.firstPosition = top - state.binCount + 1;
        top -= state.binCount;
        const double length = double(std::lround(state.band.length));
        for (int32 j = 0; j < state.binCount; ++j)
            s.axis[size_t(state.firstPosition + j)] = float(double(state.firstBin + j) * state.rate / length);
    }
    const BandState& last = bandStates.back();
    s.windowLength = int32(std::lround(std::round(last.band.length) / last.rate * double(s.rate)));
    return s.count > 1;
}

void CMathModuleResponse::buildReferenceFloor()
{
    Setup& s = *setup;
    const bool single = s.fftSize != kMultiTimeWindow;
    const double level = single ? referenceFloorDb + kSingleFftFloorOffsetDb : referenceFloorDb;
    const double a = std::pow(10.0, level / 20.0);
    referenceFloor.assign(size_t(s.count), 0.0);
    auto floorAt = [&](double halfLength, double f1, double fk)
    {
        const double v = halfLength * std::sqrt(f1 / fk) * a;
        return v * v;
    };
    if (single)
    {
        for (int32 k = 1; k < s.count; ++k)
            referenceFloor[size_t(k)] = floorAt(s.fftSize / 2, s.axis[1], s.axis[size_t(k)]);
    }
    else
    {
        for (const auto& state : bandStates)
        {
            const double half = double(std::lround(state.band.length) / 2);
            const double f1 = s.axis[size_t(state.firstPosition)];
            for (int32 j = 0; j < state.binCount; ++j)
            {
                const size_t k = size_t(state.firstPosition + j);
                referenceFloor[k] = floorAt(half, f1, s.axis[k]);
            }
        }
    }
    s.floorDb = referenceFloorDb;
    s.floorBuilt = true;
}

bool CMathModuleResponse::setupIfChanged(float rate)
{
    const bool multi = fftSize == kMultiTimeWindow;
    const bool changed =
        !setup || setup->fftSize != fftSize || setup->rate != rate || (multi && bandsChanged);
    if (changed)
    {
        setup = std::make_unique<Setup>();
        setup->fftSize = fftSize;
        setup->rate = rate;
        bandsChanged = false;
        setup->valid = multi ? buildMultiTimeWindowAxis() : buildSingleAxis();
        if (!setup->valid)
            return false;
        Setup& s = *setup;
        const size_t count = size_t(s.count);
        s.reference.assign(size_t(s.windowLength), 0.0);
        s.measurement.assign(size_t(s.windowLength), 0.0);
        for (auto* v : {&s.refRe, &s.refIm, &s.meaRe, &s.meaIm, &s.reGrm, &s.imGrm, &s.grr, &s.gmm})
            v->assign(count, 0.0);
        s.capacity = msToSamples(1000.0f, s.rate) + std::max(s.windowLength, kMinHistoryLength);
        const juce::ScopedLock input(inputLock);
        setCapacityKeepNewest(referenceHistory, size_t(s.capacity));
        setCapacityKeepNewest(measurementHistory, size_t(s.capacity));
    }
    if (!setup->valid)
        return false;
    if (!setup->floorBuilt || setup->floorDb != referenceFloorDb)
        buildReferenceFloor();
    return true;
}

bool CMathModuleResponse::computeBandSpectra(std::vector<double>& signal, BandState& state,
                                             std::vector<double>& re, std::vector<double>& im)
{
    Setup& s = *setup;
    if (state.band.decimation > 0)
    {
        s.decimated.resize(signal.size() / size_t(state.band.decimation) + 1);
        const int32 n =
            decimate(signal.data(), int32(signal.size()), state.band.decimation, s.decimated.data());
        if (n < 0)
            return false;
        s.decimated.resize(size_t(n));
        signal.swap(s.decimated);
    }
    const int32 length = int32(std::lround(state.band.length));
    if (int32(signal.size()) < length)
        return false;
    s.scratch.assign(signal.end() - length, signal.end());
    if (!window.apply(s.scratch.data(), length))
        return false;
    s.dftRe.resize(size_t(length));
    s.dftIm.resize(size_t(length));
    if (!state.fft->dftForward(s.scratch.data(), nullptr, s.dftRe.data(), s.dftIm.data(), length, false))
        return false;
    for (int32 j = 0; j < state.binCount; ++j)
    {
        re[size_t(state.firstPosition + j)] = s.dftRe[size_t(state.firstBin + j)];
        im[size_t(state.firstPosition + j)] = s.dftIm[size_t(state.firstBin + j)];
    }
    return true;
}

bool CMathModuleResponse::computeSpectra(std::vector<double>& refRe, std::vector<double>& refIm,
                                         std::vector<double>& meaRe, std::vector<double>& meaIm)
{
    Setup& s = *setup;
    if (s.fftSize != kMultiTimeWindow)
    {
        const int32 n = s.windowLength;
        return window.apply(s.reference.data(), n) && window.apply(s.measurement.data(), n) &&
               s.realFft.realForward(s.reference.data(), refRe.data(), refIm.data(), n, false) &&
               s.realFft.realForward(s.measurement.data(), meaRe.data(), meaIm.data(), n, false);
    }
    auto channel = [&](const std::vector<double>& input, std::vector<double>& re, std::vector<double>& im)
    {
        std::vector<double> signal;
        if (s.preFactor > 1)
        {
            signal.resize(input.size() / size_t(s.preFactor) + 1);
            const int32 n = decimate(input.data(), int32(input.size()), s.preFactor, signal.data());
            if (n < 0)
                return false;
            signal.resize(size_t(n));
        }
        else
        {
            signal = input;
        }
        for (auto& state : bandStates)
            if (!computeBandSpectra(signal, state, re, im))
                return false;
        return true;
    };
    return channel(s.reference, refRe, refIm) && channel(s.measurement, meaRe, meaIm);
}

void CMathModuleResponse::computeFrame(CDataSetResponse& frame, const std::vector<double>& refRe,
                                       const std::vector<double>& refIm, const std::vector<double>& meaRe,
                                       const std::vector<double>& meaIm)
{
    Setup& s = *setup;
    const double zeroDb = -fullScaleDb(s.bits);
    const int32 n = s.count;
    const CrossSpectraArrays arrays{refRe.data(),       refIm.data(),           meaRe.data(),
                                    meaIm.data(),       s.reGrm.data(),         s.imGrm.data(),
                                    s.grr.data(),       s.gmm.data(),           frame.reH.data(),
                                    frame.imH.data(),   frame.magnitude.data(), referenceFloor.data(),
                                    frame.valid.data(), frame.coherence.data()};
    // With averaging the coherence comes from the averages (averageFrame), every point of it.
    if (frame.isAveraged())
        crossSpectraAveraged(arrays, n);
    else
        crossSpectra(arrays, n);
    // In one call after the loop, which keeps the loop free of the call per point.
    if (s.count > 1)
        powerToDb(frame.magnitude.data() + 1, s.count - 1, zeroDb);
}

void CMathModuleResponse::averageFrame(CDataSetResponse& frame)
{
    Setup& s = *setup;
    const std::vector<double>* sources[kAveragerCount] = {
        &frame.reH, &frame.imH, &frame.magnitude, &s.reGrm, &s.imGrm, &s.grr, &s.gmm};
    // Invalid points are left out through the mask, without a masked copy of every input.
    const uint8* valid = frame.valid.size() >= size_t(s.count) ? frame.valid.data() : nullptr;
    for (int32 a = 0; a < kAveragerCount; ++a)
        averagers[size_t(a)]->addFrame(sources[a]->data(), s.count, valid);
    // The outputs are read once here, not per point: each read takes its averager's lock.
    const double* magnitude = averagers[kMagnitudeDb]->output();
    const double* reH = averagers[kReH]->output();
    const double* imH = averagers[kImH]->output();
    const double* reGrm = averagers[kReGrm]->output();
    const double* imGrm = averagers[kImGrm]->output();
    const double* grr = averagers[kGrr]->output();
    const double* gmm = averagers[kGmm]->output();
    averagedFrame({magnitude, reH, imH, reGrm, imGrm, grr, gmm, frame.magnitudeAveraged.data(),
                   frame.reHAveraged.data(), frame.imHAveraged.data(), frame.validAveraged.data(),
                   frame.coherence.data()},
                  s.count);
}

void CMathModuleResponse::processOnce()
{
    const juce::ScopedLock guard(moduleLock);
    float rate = 0.0f;
    int32 bits = 0;
    {
        const juce::ScopedLock input(inputLock);
        rate = sampleRate;
        bits = bitDepth;
    }
    if (rate <= 0.0f)
        return;
    const bool averaging = isAveraging();
    if (!setupIfChanged(rate))
        return;
    Setup& s = *setup;
    s.bits = bits;
    const int32 maxDelay = msToSamples(kMaxDelayMs, s.rate);
    int32 delaySamples = std::min(msToSamples(delayMilliseconds, s.rate), maxDelay);
    if (delaySamples < 1)
        delaySamples = 0;
    {
        const juce::ScopedLock input(inputLock);
        if (!referenceHistory.full() || !measurementHistory.full())
            return;
        if (!copyNewest(measurementHistory, s.measurement.data(), s.windowLength) ||
            !copyNewest(referenceHistory, s.reference.data(), s.windowLength, delaySamples))
            return;
    }
    if (inputCheckEnabled && (isInputUnusable(s.reference.data(), s.windowLength, clipThreshold) ||
                              isInputUnusable(s.measurement.data(), s.windowLength, clipThreshold)))
        return;
    if (!computeSpectra(s.refRe, s.refIm, s.meaRe, s.meaIm))
        return;

    // Never the frame published before: a reader may still hold it. A frame comes from the
    // store only once its last holder has let go.
    std::shared_ptr<CDataSetResponse> frame = frameStore->take(s.count, averaging);
    frame->frequency = s.axis;
    computeFrame(*frame, s.refRe, s.refIm, s.meaRe, s.meaIm);
    if (averaging)
        averageFrame(*frame);

    std::shared_ptr<const CDataSetResponse> published = std::move(frame);
    {
        const juce::ScopedLock result(resultLock);
        latest.swap(published);
    }
}

} // namespace sonalyxtransferfunction
