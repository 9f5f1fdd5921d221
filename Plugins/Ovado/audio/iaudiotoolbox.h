// The audio toolbox's interfaces: IFloatConverter, which turns a device's interleaved sample
// block into the host's float or double channel buffers and back, and IAudioToolBox, which makes
// converters for a device's sample format and sample-rate converters (iresampler.h).
//
// A converter keeps no state between calls; it is made once per device channel on the main
// thread and then called on the audio thread, where it allocates nothing and takes no lock.
#pragma once

#include "Plugins/Ovado/audio/iresampler.h"

namespace Zyk
{

// How a device's integer or floating samples are coded.
enum SampleType : int32
{
    kSignedSamples = 0,   // two's complement integers
    kFloatSamples = 1,    // IEEE floating point
    kUnsignedSamples = 2, // offset binary, 128 is zero (8-bit only)
};

struct IFloatConverter : IUnknown
{
    // The device block holds frames × channelCount samples, frame by frame (channel c of frame i
    // is sample i × channelCount + c), packed without gaps; the host side is one buffer of
    // frames samples per channel, full scale ±1. Each answers frames; 0 or less converts nothing.
    // Writing to an integer format may add TPDF dither (FloatConverterBase::ditherEnabled).
    virtual int32 toFloat(float* const* dst, const void* src, int32 frames, int32 channelCount) = 0;
    virtual int32 fromFloat(void* dst, const float* const* src, int32 frames, int32 channelCount) = 0;
    virtual int32 toDouble(double* const* dst, const void* src, int32 frames, int32 channelCount) = 0;
    virtual int32 fromDouble(void* dst, const double* const* src, int32 frames, int32 channelCount) = 0;

    // {981B1239-8C8C-4920-BB1A-F9BE9B8C4B14}
    ZYK_DECLARE_IID(0x981B1239, 0x8C8C, 0x4920, 0xBB, 0x1A, 0xF9, 0xBE, 0x9B, 0x8C, 0x4B, 0x14)
};

struct IAudioToolBox : IUnknown
{
    // A converter for sampleType (SampleType) at bitsPerSample: signed 8, 16, 24 and 32 bits,
    // float 32 and 64 bits, unsigned 8 bits. byteSwapped (as a bool) picks the byte order
    // reversed from the host's (big-endian); channelCount 1 picks the single-channel float
    // converters, which convert only channel 0 whatever count they are given. A new reference
    // for the caller, or null for any other format.
    virtual IFloatConverter* createConverter(int32 sampleType, int32 bitsPerSample, int32 channelCount,
                                             int32 byteSwapped) = 0;
    // Kind 0 a linear, kind 1 a cubic sample-rate converter; a new reference, or null.
    virtual IResampler* createResampler(int32 kind) = 0;

    // {99E3E8F2-BAD4-4DE5-B7A7-5EF7F67F6DA2}
    ZYK_DECLARE_IID(0x99E3E8F2, 0xBAD4, 0x4DE5, 0xB7, 0xA7, 0x5E, 0xF7, 0xF6, 0x7F, 0x6D, 0xA2)
};

} // namespace Zyk
