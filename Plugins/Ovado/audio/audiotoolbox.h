// AudioToolBox: the framework class ("AudioToolBox", script namespace "Media") that hands out
// the sample-format converters (floatconverter.h) and sample-rate converters (resampler.h). It
// keeps no data: every toolbox gives the same converters.
//
// A device asks the plug-in manager for a toolbox by class UID (createToolBox) and falls back to
// the module's own (getInstance). Main thread; the converters it makes are the caller's.
#pragma once

#include "Plugins/Ovado/audio/iaudiotoolbox.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class AudioToolBox : public Object, public IAudioToolBox
{
    ZYK_DECLARE_CLASS(AudioToolBox, Object)

    enum ResamplerKind : int32
    {
        kLinearResampler = 0,
        kCubicResampler = 1,
    };

    // The module's own toolbox, made on first use and released when the module's kernel
    // terminates. No reference for the caller.
    static AudioToolBox& getInstance();
    // The IAudioToolBox of a new instance of the class from the plug-in manager (a null class
    // UID asks for the interface's UID as a class), a reference for the caller; null when no
    // module offers it.
    static IAudioToolBox* createToolBox(const UIDBytes& classID);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    IFloatConverter* createConverter(int32 sampleType, int32 bitsPerSample, int32 channelCount,
                                     int32 byteSwapped) override;
    IResampler* createResampler(int32 kind) override;
};

} // namespace Zyk
