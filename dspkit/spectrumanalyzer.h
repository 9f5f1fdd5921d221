// SpectrumAnalyzer: turns the newest block of a source into one power spectrum (Hann window,
// unscaled real FFT, power / N^2) and hands it to a receiver. Embedded in its owner (the
// spectrum component, or the program's spectrum provider); main thread only.
#pragma once

#include "dspkit/alignedfloatbuffer.h"
#include "dspkit/audiobuffer.h"
#include "dspkit/permspectrum.h"

#include "platform/base/types.h"

#include <memory>

namespace DSPKit
{

class RealFFT;

// Implemented by the audio engine; read must be safe while the audio thread writes.
class SpectrumSource
{
public:
    virtual ~SpectrumSource() = default;
    // Fills the block's channels with the newest frames, as many as asked; false when it cannot.
    virtual bool read(AudioBuffer& block, int32 frames) = 0;
    virtual float sampleRate() = 0;
    virtual int32 channelCount() = 0;
    virtual Zyk::int64 position() = 0;
};

class SpectrumReceiver
{
public:
    virtual ~SpectrumReceiver() = default;
    // count linear power values of bins 0 .. count-1, valid during the call only.
    virtual void receiveSpectrum(const float* values, int32 count) = 0;
};

class SpectrumAnalyzer
{
public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // A size that is not a power of two is refused (false) before any buffer is touched.
    bool setFFTSize(int32 n);
    int32 fftSize() const { return spectrum.count(); }
    // More channels than an audio buffer holds are refused (false, nothing changed).
    bool setInputChannels(int32 n);
    int32 inputChannels() const { return input.getChannelCount(); }
    void setSampleRate(float rate);
    float sampleRate() const { return spectrum.getSampleRate(); }
    void setTimeStep(float seconds) { step = seconds; }
    float timeStep() const { return step; }
    void setChannelMode(int32 mode) { channels = mode; }
    int32 channelMode() const { return channels; }
    // How many time steps one scroll step of the timed modes takes: enough to reach N/4 frames.
    int32 hopMultiple() const;
    // One frame from the source's newest block, delivered to the receiver.
    void analyze(SpectrumSource* source, SpectrumReceiver* receiver);

    const AudioBuffer& getInput() const { return input; }
    const PermSpectrum& getSpectrum() const { return spectrum; }

    // The window's cosine approximation, cos(2 pi i / n) within a few 1e-4.
    static float windowCosine(int32 i, float inverseN);

private:
    std::unique_ptr<RealFFT> transform;
    PermSpectrumBuffer spectrum;
    AlignedFloatBuffer power;
    AlignedFloatBuffer window; // 1 - c(i) of the window's cosine, made once per size
    AudioBuffer input;
    float step = 2048.0f / 44100.0f;
    int32 channels = 2;

    void combineChannels(int32 available);
};

} // namespace DSPKit
