/*
 * Creates converter and resampler objects from plain format numbers, so callers work with the
 * interfaces and need not name a concrete class. A toolbox comes from the plug-in manager or is
 * the module's single instance; a create call then makes a new object and remembers nothing of it.
 * A combination that has no class answers null, which callers must check before use.
 */
#include "Plugins/Ovado/audio/audiotoolbox.h"

#include "Plugins/Ovado/audio/floatconverter.h"
#include "Plugins/Ovado/audio/resampler.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(AudioToolBox, Object)
// {281FB535-62A7-4484-A2DA-1DE5B7E3747D}
ZYK_DEFINE_CLASS_UID(AudioToolBox, 0x281FB535, 0x62A7, 0x4484, 0xA2, 0xDA, 0x1D, 0xE5, 0xB7, 0xE3, 0x74, 0x7D)
ZYK_DEFINE_CLASS_NAMESPACE(AudioToolBox, "Media")

AudioToolBox& AudioToolBox::getInstance()
{
    static AudioToolBox* instance = nullptr;
    if (!instance)
    {
        instance = new AudioToolBox;
        Kernel::instance().addObject(instance);
    }
    return *instance;
}

IAudioToolBox* AudioToolBox::createToolBox(const UIDBytes& classID)
{
    const UIDBytes& wanted = classID == UIDBytes{} ? IAudioToolBox::iid : classID;
    void* object = nullptr;
    if (GetPlugInManager().createInstance(wanted, IAudioToolBox::iid, &object) != kResultOk)
        return nullptr;
    // The manager was asked for IAudioToolBox::iid, so the void pointer holds exactly that
    // interface and the cast must name the same type.
    return static_cast<IAudioToolBox*>(object);
}

tresult AudioToolBox::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAudioToolBox, iid, object)
    return Object::queryInterface(iid, object);
}

IFloatConverter* AudioToolBox::createConverter(int32 sampleType, int32 bitsPerSample, int32 channelCount,
                                               int32 byteSwapped)
{
    const bool swapped = byteSwapped != 0;
    // Only float formats have separate mono classes; the integer converters look at the channel
    // count in each call instead.
    const bool mono = channelCount == 1;
    switch (sampleType)
    {
    case kSignedSamples:
        switch (bitsPerSample)
        {
        case 8:
            // A single byte has no order, so byteSwapped is ignored for 8 bits, here and for
            // unsigned samples.
            return new Int8Converter;
        case 16:
            // The cast gives the two arms a common type, since pointers to different converter
            // classes do not convert to each other.
            return swapped ? static_cast<IFloatConverter*>(new Int16SwappedConverter) : new Int16Converter;
        case 24:
            return swapped ? static_cast<IFloatConverter*>(new Int24SwappedConverter) : new Int24Converter;
        case 32:
            return swapped ? static_cast<IFloatConverter*>(new Int32SwappedConverter) : new Int32Converter;
        }
        // Other widths end here, 20 bits for example.
        return nullptr;
    case kFloatSamples:
        if (bitsPerSample == 32)
        {
            if (swapped)
                return mono ? static_cast<IFloatConverter*>(new Float32SwappedMonoConverter)
                            : new Float32SwappedConverter;
            return mono ? static_cast<IFloatConverter*>(new Float32MonoConverter) : new Float32Converter;
        }
        if (bitsPerSample == 64)
        {
            if (swapped)
                return mono ? static_cast<IFloatConverter*>(new Float64SwappedMonoConverter)
                            : new Float64SwappedConverter;
            return mono ? static_cast<IFloatConverter*>(new Float64MonoConverter) : new Float64Converter;
        }
        return nullptr;
    case kUnsignedSamples:
        return bitsPerSample == 8 ? new UInt8Converter : nullptr;
    }
    return nullptr;
}

IResampler* AudioToolBox::createResampler(int32 kind)
{
    switch (kind)
    {
    case kLinearResampler:
        return new LinearResampler;
    case kCubicResampler:
        return new CubicResampler;
    }
    return nullptr;
}

} // namespace Zyk
