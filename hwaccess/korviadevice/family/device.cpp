/*
 * Keeps a device's identity texts in fixed arrays and answers the host's property records. A
 * record is recognised by trying recordAs with one code after another. Settings records go on to
 * the virtual getSettings and applySettings, so a derived device changes what happens to them
 * without overriding the property calls.
 */
#include "hwaccess/korviadevice/family/device.h"

#include "hwaccess/korviadevice/family/textcopy.h"

namespace Vantorin::QX
{

namespace
{

// Appends values while the record's count leaves room; a count the host did not start at 0 or
// within the slots is left as it is.
void appendValues(const std::vector<uint32>& values, uint32 (&slots)[kAudioParameterSlots], int32& count)
{
    for (uint32 value : values)
    {
        if (count < 0 || count >= int32(kAudioParameterSlots))
            return;
        // Appends behind what is there: with count 2 and three values, slots 2 to 4 are filled and
        // count ends at 5.
        slots[count++] = value;
    }
}

void appendNames(const std::vector<std::string>& names,
                 char (&slots)[kAudioParameterSlots][kAudioParameterNameBytes], int32& count)
{
    for (const std::string& each : names)
    {
        if (count < 0 || count >= int32(kAudioParameterSlots))
            return;
        copyTextCut(slots[count++], kAudioParameterNameBytes, each.c_str());
    }
}

} // namespace

Device::Device(const char* text)
{
    setName(text);
}

void Device::setName(const char* text)
{
    copyTextCut(name, kTextBytes, text);
}

void Device::setModelClassUID(const char* text)
{
    copyTextCut(modelClassUID, kTextBytes, text);
}

void Device::setIdentifier(const char* text)
{
    copyTextCut(identifier, kTextBytes, text);
}

void Device::setProperty(PropertyRecord* record)
{
    if (auto* settings = recordAs<AudioSettings>(record, kAudioSettingsCode))
        applySettings(settings);
}

void Device::getProperty(PropertyRecord* record)
{
    if (auto* lists = recordAs<AudioParameters>(record, kAudioParametersCode))
    {
        // Each list has its own count, so one that is full or skipped does not hold back the next.
        appendValues(parameters.bufferSizes, lists->bufferSizes, lists->bufferSizeCount);
        appendValues(parameters.sampleRates, lists->sampleRates, lists->sampleRateCount);
        appendNames(parameters.clockSources, lists->clockSources, lists->clockSourceCount);
        appendNames(parameters.modes, lists->modes, lists->modeCount);
    }
    else if (auto* settings = recordAs<AudioSettings>(record, kAudioSettingsCode))
        getSettings(settings);
}

void Device::release()
{
    // Ends the object at once, with no count of holders, so it suits only a device made with new
    // that nobody else will delete.
    delete this;
}

void Device::getInfo(DeviceInfo* info)
{
    if (!info)
        return;
    info->title = name;
    info->modelClassUID = modelClassUID;
    info->identifier = identifier;
    info->flags = flags;
    info->index = index;
}

} // namespace Vantorin::QX
