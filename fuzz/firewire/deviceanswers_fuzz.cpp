// The FireWire family reading what the driver and the devices answer: the bus list, each bus's
// devices by the GUID of their configuration ROM's bus information block, the audio settings,
// the channel names and the WDM channel map, and the mailbox quadlets of a mixer, every answer
// with a result code, all taken from the input by a driver that stands for the bus. The host's
// calls (initialise, idle, the property records 'AChn', 'WDMb', 'WDMi', 'WDMs', 'APar' and
// 'ASet', settings applied, devices polled) and the driver's notifications come from the input
// too.
//
// Nothing throws out of the family, every record comes back within its size with its texts
// ended, the counts and lists are bounded by what the input could describe, a sample rate is one
// of the list or none, and the family tells the host only the change codes it knows.
//
// Input: the host's calls, each an opcode byte and its arguments (see the entry), interleaved
// with the driver's answers in the order the family asks: a result byte (nonzero fails with one
// of the driver's errors), then the answer's fields. Past its end every answer fails. The same
// entry replays the corpus in korviadevice_family_tests.
#include "hwaccess/korviadevice/family/korvia.h"
#include "hwaccess/korviadevice/family/korviamanager.h"
#include "hwaccess/korviadevice/family/propertyrecords.h"
#include "platform/base/refcounted.h"
#include "platform/firewire/busorder.h"
#include "platform/firewire/firewiredriver.h"
#include "platform/zyksystem/imainloop.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzDeviceAnswers
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Vantorin::QX;
using namespace Zyk::FireWire;
using Zyk::tresult;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The input, read front to back; past its end it gives zeros and says so.
struct Reader
{
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool atEnd() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32 quadlet()
    {
        uint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32(byte()) << (8 * i);
        return value;
    }
    // A count: small in one byte, or, when its top bit is set, any 32-bit value.
    uint32 count()
    {
        const uint8_t first = byte();
        return first & 0x80 ? quadlet() : first;
    }
};

constexpr tresult kFailures[] = {kResultNoDriver,   kResultVersion,      kResultNoBus,
                                 kResultNoDevice,   kResultAccessFailed, kResultTimeout,
                                 kResultOutOfRange, kResultNotOpen,      kResultNotSupported};

// The driver: every answer from the input.
class ScriptedDriver final : public IFireWireDriver
{
public:
    explicit ScriptedDriver(Reader& in) : in(in) {}

    IDriverEvents* events = nullptr;

    tresult open(IDriverEvents* driverEvents, uint32* version) override
    {
        if (const tresult failed = result())
            return failed;
        events = driverEvents;
        *version = in.byte() == 0xEE ? in.quadlet() : kDriverInterfaceVersion;
        return Zyk::kResultOk;
    }
    void close() override { events = nullptr; }
    tresult getBuses(uint32* ids, uint32 capacity, uint32* count) override
    {
        if (const tresult failed = result())
            return failed;
        *count = in.count();
        for (uint32 i = 0; i < std::min(*count, capacity); ++i)
            ids[i] = in.byte();
        return Zyk::kResultOk;
    }
    // Each device by its bus information block, as the real bus reads it off the node's
    // configuration ROM: five quadlets in bus order.
    tresult getDevices(uint32, uint64* guids, uint32 capacity, uint32* count) override
    {
        if (const tresult failed = result())
            return failed;
        *count = in.count();
        for (uint32 i = 0; i < std::min(*count, capacity); ++i)
        {
            uint32 block[kBusInfoBlockQuadlets];
            for (uint32& quadlet : block)
                quadlet = in.quadlet();
            guids[i] = guidFromBusInfoBlock(block);
        }
        return Zyk::kResultOk;
    }
    tresult getSetting(uint32, BusSetting, int32* value) override
    {
        if (const tresult failed = result())
            return failed;
        *value = int32(in.quadlet());
        return Zyk::kResultOk;
    }
    tresult setSetting(uint32, BusSetting, int32) override { return result(); }
    tresult waitReady(uint32, uint32) override { return result(); }
    tresult countChannelNames(uint32, bool, uint32* count) override
    {
        if (const tresult failed = result())
            return failed;
        *count = in.count();
        return Zyk::kResultOk;
    }
    tresult getChannelName(uint32, bool, uint32, char* name, uint32 capacity, uint32* length) override
    {
        if (const tresult failed = result())
            return failed;
        *length = in.count();
        // As the driver does: the name and its NUL only when they fit.
        if (name && capacity > *length)
        {
            for (uint32 i = 0; i < *length; ++i)
                name[i] = char(in.byte());
            name[*length] = '\0';
        }
        return Zyk::kResultOk;
    }
    tresult getWdmChannel(uint32, bool, uint32, int32* channel) override
    {
        if (const tresult failed = result())
            return failed;
        *channel = int32(in.quadlet());
        return Zyk::kResultOk;
    }
    tresult setWdmChannel(uint32, bool, uint32, int32) override { return result(); }
    tresult readQuadlets(uint32, uint64, uint32 offset, uint32* quadlets, uint32 count) override
    {
        check(offset % 4 == 0);
        if (const tresult failed = result())
            return failed;
        for (uint32 i = 0; i < count; ++i)
            quadlets[i] = in.quadlet();
        return Zyk::kResultOk;
    }
    tresult writeQuadlets(uint32, uint64, uint32 offset, const uint32*, uint32) override
    {
        check(offset % 4 == 0);
        return result();
    }

private:
    Reader& in;

    // Ok for a zero byte, else one of the driver's failures; past the input always a failure.
    tresult result()
    {
        if (in.atEnd())
            return kResultAccessFailed;
        const uint8_t code = in.byte();
        return code == 0 ? Zyk::kResultOk : kFailures[code % std::size(kFailures)];
    }
};

class FakeClock final : public Zyk::Uncounted<Zyk::ITickSource>
{
public:
    Zyk::uint64 now = 1000000;
    Zyk::uint64 getTicks() override { return now; }
};

class Host final : public IDeviceFamilyListener
{
public:
    int32 devicesChanged(IDeviceFamilyManager*, int32 code) override
    {
        check(code == kDevicesChanged || code == kSettingsChanged || code == kChannelMapChanged);
        return 0;
    }
};

bool isEnded(const char* text, std::size_t bytes)
{
    return std::memchr(text, '\0', bytes) != nullptr;
}

template <class Record>
Record emptyRecord(uint32 code)
{
    Record record;
    std::memset(&record, 0, sizeof record);
    record.header.code = code;
    record.header.size = sizeof record;
    return record;
}

void checkSettings(const AudioSettings& settings)
{
    const uint32 rate = settings.sampleRate;
    check(rate == uint32(-1) || std::find(std::begin(DiceDeviceManager::kSampleRatesHz),
                                          std::end(DiceDeviceManager::kSampleRatesHz),
                                          rate) != std::end(DiceDeviceManager::kSampleRatesHz));
}

void checkDevice(IDevice& device)
{
    DeviceInfo info{};
    info.flags = 1;
    device.getInfo(&info);
    check(info.title && info.modelClassUID && info.identifier);
    auto lists = emptyRecord<AudioParameters>(kAudioParametersCode);
    device.getProperty(&lists.header);
    for (int32 count :
         {lists.bufferSizeCount, lists.sampleRateCount, lists.clockSourceCount, lists.modeCount})
        check(count >= 0 && count <= int32(kAudioParameterSlots));
    for (int32 i = 0; i < lists.clockSourceCount; ++i)
        check(isEnded(lists.clockSources[i], kAudioParameterNameBytes));
    for (int32 i = 0; i < lists.modeCount; ++i)
        check(isEnded(lists.modes[i], kAudioParameterNameBytes));
    // The empty device of an index past the list fills nothing: its record keeps "no rate".
    auto settings = emptyRecord<AudioSettings>(kAudioSettingsCode);
    settings.sampleRate = uint32(-1);
    device.getProperty(&settings.header);
    checkSettings(settings);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    static FakeClock clock;
    Korvia::setTickSource(&clock);
    Reader in{data, size};
    ScriptedDriver driver(in);
    Host host;
    {
        KorviaManager family(driver);
        family.initialize(&host);
        while (!in.atEnd())
        {
            switch (in.byte() % 12)
            {
            case 0:
                family.idle();
                break;
            case 1:
            {
                auto name = emptyRecord<ChannelNameRecord>(kChannelNameCode);
                name.channelIndex = in.count();
                name.direction = in.byte();
                std::memset(name.name, 'x', sizeof name.name);
                name.name[0] = '\0';
                family.getProperty(&name.header);
                check(isEnded(name.name, kChannelNameBytes));
                break;
            }
            case 2:
            {
                auto counts = emptyRecord<WdmChannelCounts>(kWdmChannelCountsCode);
                family.getProperty(&counts.header);
                check(counts.status == 0 && counts.falseListLength <= size && counts.trueListLength <= size);
                break;
            }
            case 3:
            {
                auto mask = emptyRecord<WdmSpeakerMask>(kWdmSpeakerMaskCode);
                family.getProperty(&mask.header);
                check(mask.status == 0);
                break;
            }
            case 4:
            {
                auto entry = emptyRecord<WdmChannelMapEntry>(kWdmChannelMapCode);
                entry.endpoint = in.count();
                entry.direction = in.byte();
                family.getProperty(&entry.header);
                entry.channel = int32(in.quadlet());
                family.setProperty(&entry.header);
                break;
            }
            case 5:
            {
                auto settings = emptyRecord<AudioSettings>(kAudioSettingsCode);
                family.getSettings(&settings);
                checkSettings(settings);
                settings.bufferSize = in.quadlet();
                settings.sampleRate = in.quadlet();
                settings.clockSource = in.byte();
                settings.mode = in.byte();
                family.applySettings(&settings);
                break;
            }
            case 6:
            {
                DriverEvent event;
                event.kind = DriverEvent::Kind(in.byte() % 5);
                event.bus = in.byte();
                event.code = in.byte();
                event.arg1 = in.byte();
                event.arg2 = in.byte();
                uint32 block[kBusInfoBlockQuadlets];
                for (uint32& quadlet : block)
                    quadlet = in.quadlet();
                event.guid = guidFromBusInfoBlock(block);
                if (driver.events)
                    driver.events->driverEvent(event);
                break;
            }
            case 7:
                family.syncDevices();
                break;
            case 8:
            case 9:
            {
                const int32 index = in.byte();
                IDevice* device = family.getDevice(index);
                check(device != nullptr);
                device->isOnline();
                device->poll();
                checkDevice(*device);
                break;
            }
            case 10:
                clock.now += 1000 * Zyk::uint64(in.byte());
                break;
            default:
                family.initialize(&host);
                break;
            }
            check(family.countDevices() >= 0 && std::size_t(family.countDevices()) <= size);
        }
        for (int32 i = 0; i < family.countDevices(); ++i)
            checkDevice(*family.getDevice(i));
        family.terminate();
    }
    Korvia::setTickSource(nullptr);
    return 0;
}
