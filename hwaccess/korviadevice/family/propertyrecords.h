// The property records that the host and the hardware-access plug-in exchange through
// IPropertyHandler. The host allocates them and sets code and size; 32-bit fields are
// little-endian, as this platform stores them, and the layouts are fixed by the host.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace Vantorin::QX
{

using Zyk::int32;
using Zyk::uint32;
using Zyk::uint8;

constexpr uint32 kFamilyManagerCode = Zyk::FourCC("Dfmg");
constexpr uint32 kChannelNameCode = Zyk::FourCC("AChn");
constexpr uint32 kWdmChannelCountsCode = Zyk::FourCC("WDMb");
constexpr uint32 kWdmSpeakerMaskCode = Zyk::FourCC("WDMi");
constexpr uint32 kWdmChannelMapCode = Zyk::FourCC("WDMs");
constexpr uint32 kAudioParametersCode = Zyk::FourCC("APar");
constexpr uint32 kAudioSettingsCode = Zyk::FourCC("ASet");

// Every record starts with these two words.
struct PropertyRecord
{
    uint32 code;
    uint32 size; // the whole record's, in bytes
};

constexpr std::size_t kChannelNameBytes = 67;
struct ChannelNameRecord
{
    PropertyRecord header;
    uint32 channelIndex;
    uint8 direction; // 0 selects the driver's list for flag true, anything else the one for false
    char name[kChannelNameBytes]; // UTF-8, NUL-terminated (out)
};

struct WdmChannelCounts
{
    PropertyRecord header;
    uint32 status;          // out, 0
    uint32 falseListLength; // out: names of the list for flag false
    uint32 trueListLength;  // out: names of the list for flag true
};

struct WdmSpeakerMask
{
    PropertyRecord header;
    uint32 status;     // out, 0
    int32 speakerMask; // out; -1 without a bus
};

struct WdmChannelMapEntry
{
    PropertyRecord header;
    uint32 endpoint;
    int32 channel;    // out on get, in on set
    uint32 direction; // its low byte nonzero means flag true
};

constexpr std::size_t kAudioParameterSlots = 10;
constexpr std::size_t kAudioParameterNameBytes = 32;
struct AudioParameters
{
    PropertyRecord header;
    uint32 bufferSizes[kAudioParameterSlots];
    int32 bufferSizeCount;
    uint32 sampleRates[kAudioParameterSlots]; // Hz
    int32 sampleRateCount;
    char clockSources[kAudioParameterSlots][kAudioParameterNameBytes];
    int32 clockSourceCount;
    char modes[kAudioParameterSlots][kAudioParameterNameBytes];
    int32 modeCount;
};

struct AudioSettings
{
    // Bits of flags: the host disables the matching control.
    static constexpr uint32 kBufferSizeFixed = 1;
    static constexpr uint32 kSampleRateFixed = 2;

    PropertyRecord header;
    uint32 bufferSize; // samples
    uint32 sampleRate; // Hz; -1 when the bus reports no rate of the list
    uint32 clockSource;
    uint32 mode;
    uint32 flags;
};

static_assert(sizeof(ChannelNameRecord) == 80 && offsetof(ChannelNameRecord, name) == 13);
static_assert(sizeof(WdmChannelCounts) == 20 && offsetof(WdmChannelCounts, trueListLength) == 16);
static_assert(sizeof(WdmSpeakerMask) == 16 && offsetof(WdmSpeakerMask, speakerMask) == 12);
static_assert(sizeof(WdmChannelMapEntry) == 20 && offsetof(WdmChannelMapEntry, direction) == 16);
static_assert(sizeof(AudioParameters) == 744);
static_assert(offsetof(AudioParameters, bufferSizeCount) == 48 &&
              offsetof(AudioParameters, sampleRates) == 52);
static_assert(offsetof(AudioParameters, sampleRateCount) == 92 &&
              offsetof(AudioParameters, clockSources) == 96);
static_assert(offsetof(AudioParameters, clockSourceCount) == 416 && offsetof(AudioParameters, modes) == 420);
static_assert(offsetof(AudioParameters, modeCount) == 740);
static_assert(sizeof(AudioSettings) == 28 && offsetof(AudioSettings, flags) == 24);

// The record as T when code matches and the caller's size covers T; null otherwise, so that a
// short record is never written past its end.
template <class T>
T* recordAs(PropertyRecord* record, uint32 code)
{
    if (!record || record->code != code || record->size < sizeof(T))
        return nullptr;
    return reinterpret_cast<T*>(record);
}

} // namespace Vantorin::QX
