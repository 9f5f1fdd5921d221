// The measurement engine's public contract: the factory, the transfer-function measurement with
// its result snapshots, and the delay finder. The main program reaches them through the one
// export GetSonalyxFactory and calls them through these tables in exactly this slot order.
//
// Every object is plain (no reference counting, no interface query): whoever receives one from a
// create operation or from getDataSet owns it and gives it back with its release operation,
// which frees it inside the engine. Failure is reported by results only (false, null, -1).
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

namespace sonalyxspectra
{

using Zyk::int32;

// Implemented by the caller of findDelay to watch and cancel the search.
class IDelayFinderProgress
{
public:
    // waiting is 1 while the finder waits for input, 0 after each completed average.
    // Returning false cancels the search.
    virtual bool progress(int32 waiting, int32 averagesDone, int32 averagesTotal) = 0;

protected:
    ~IDelayFinderProgress() = default;
};

// A snapshot of a transfer function's latest result. Entry 0 of every array is unused and 0;
// a point without valid data holds missingValue() in magnitude and coherence.
class IDataSetTransferFunction
{
public:
    virtual int32 count() const = 0;
    virtual const double* magnitude() const = 0; // dB
    virtual const double* coherence() const = 0; // [0, 1]; null when averaging was off
    virtual const float* frequency() const = 0;  // Hz, ascending
    virtual double missingValue() const = 0;
    virtual void release() = 0;

protected:
    ~IDataSetTransferFunction() = default;
};

// Magnitude and coherence of a measurement channel against a reference channel, computed on
// the engine's own thread. All operations are serialised on one lock; feed comes from the
// audio thread, the rest from any other.
class ITransferFunction
{
public:
    virtual bool setFFTSize(int32 size) = 0; // 1 selects the multi-time-window mode
    virtual bool setSampleRate(int32 rate) = 0;
    virtual bool setAverages(int32 averages) = 0;  // < 1 switches averaging off
    virtual bool setSmoothing(int32 fraction) = 0; // 1/fraction octave; < 1 switches it off
    virtual bool setDelay(float milliseconds) = 0; // delays the reference channel
    virtual bool feed(const float* measurement, const float* reference, int32 count) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual IDataSetTransferFunction* getDataSet() = 0;
    virtual void release() = 0;

protected:
    ~ITransferFunction() = default;
};

// Finds the delay between the two channels from their impulse response. feed runs on the audio
// thread while findDelay blocks another thread until it has a result.
class IDelayFinder
{
public:
    virtual void setLength(int32 samples) = 0;
    virtual bool setSampleRate(int32 rate) = 0;
    virtual bool setAverages(int32 averages) = 0;
    virtual bool feed(const float* measurement, const float* reference, int32 count) = 0;
    virtual void reset() = 0;
    virtual float findDelay(IDelayFinderProgress* progress) = 0; // ms, or -1
    virtual void release() = 0;

protected:
    ~IDelayFinder() = default;
};

// The engine's entry object: a static that lives as long as the library.
class IFactory
{
public:
    virtual IDelayFinder* createDelayFinder() = 0;
    virtual ITransferFunction* createTransferFunction() = 0;
    virtual void initialise() = 0;
    virtual void shutdown() = 0;

protected:
    ~IFactory() = default;
};

} // namespace sonalyxspectra

extern "C" ZYK_EXPORT sonalyxspectra::IFactory* GetSonalyxFactory();
