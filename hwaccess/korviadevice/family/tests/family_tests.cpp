// The mixer family and its devices on the simulated FireWire bus, driven directly: the class
// records, which devices get an object and with what identity, the parameter lists, the order
// and the waits of applying settings (seen through a driver that logs the kit's calls), the
// change codes that idle reports, the WDM records, and the device list while the driver's
// threads grow it.
#include "fuzz/corpusreplay.h"
#include "hwaccess/korviadevice/family/classinfo.h"
#include "hwaccess/korviadevice/family/korvia.h"
#include "hwaccess/korviadevice/family/korviamanager.h"
#include "platform/firewire/raw1394driver.h"
#include "platform/firewire/simulateddriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Vantorin::QX;
using Zyk::uint64;
using Zyk::FireWire::BusSetting;
using Zyk::FireWire::SimulatedDriver;
using Delivery = SimulatedDriver::Delivery;

constexpr uint32 kBus = 0;
constexpr uint32 kGuidHigh = 0x00130E01;

constexpr uint32 guidLowOfModel(uint32 model, uint32 serial = 0x1234)
{
    // The serial is ORed in below the model, so it has to stay under 1 << kModelShift; a larger
    // one would change the model code that the family looks up.
    return (model << KorviaManager::kModelShift) | serial;
}
constexpr uint64 guidOf(uint32 low)
{
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. The result holds 0x00130E01 in its upper half and the model and serial in its
    // lower half.
    return (uint64(kGuidHigh) << 32) | low;
}
constexpr uint64 kMixerGuid = guidOf(guidLowOfModel(0x14));

// The simulated driver, with every setting change and ready wait of the kit written to a log.
class LoggingDriver final : public Zyk::FireWire::IFireWireDriver
{
public:
    // The delivery mode is fixed for the driver's lifetime. With stepped delivery what the bus
    // raises waits for deliverPending(), while the threaded mode lets the driver's own threads
    // bring it.
    explicit LoggingDriver(Delivery delivery) : simulation(delivery) {}

    SimulatedDriver simulation;
    // Its audio operations answer as the real bus's do (never opened: they need no port).
    Zyk::FireWire::Raw1394Driver realBus;
    // Diverts the audio calls alone: settings, ready waits, channel names and WDM channels.
    // Opening, the bus and device lists and the quadlet transfers stay with the simulation, so a
    // mixer is still found on the bus while its audio calls answer as the real driver's do.
    bool asRealBus = false;
    // Counts quadlet reads and writes together, whether they succeed or not. A test compares it
    // before and after a step to show that the step reached no device register.
    std::atomic<int> transactions{0};

    std::vector<std::string> take()
    {
        std::lock_guard guard(lock);
        // Hands over the log and leaves it empty in one step under the lock, so the next take()
        // returns just the calls made after this one. Tests also call it for that effect alone, to
        // drop what the setup logged.
        return std::exchange(calls, {});
    }

    Zyk::tresult open(Zyk::FireWire::IDriverEvents* events, uint32* version) override
    {
        return simulation.open(events, version);
    }
    void close() override { simulation.close(); }
    Zyk::tresult getBuses(uint32* ids, uint32 capacity, uint32* count) override
    {
        return simulation.getBuses(ids, capacity, count);
    }
    Zyk::tresult getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count) override
    {
        return simulation.getDevices(bus, guids, capacity, count);
    }
    Zyk::tresult getSetting(uint32 bus, BusSetting setting, int32* value) override
    {
        // Reads are not logged. A step that compares the current value and finds nothing to change
        // therefore leaves the log empty.
        if (asRealBus)
            return realBus.getSetting(bus, setting, value);
        return simulation.getSetting(bus, setting, value);
    }
    Zyk::tresult setSetting(uint32 bus, BusSetting setting, int32 value) override
    {
        // Indexed by the numeric value of BusSetting, so the order must follow that enum and a
        // setting added there needs a name here. Setting sampleRate to 2 logs "set rate 2".
        static const char* const names[] = {"rate", "clock", "buffer", "mode", "speakers"};
        // Logged before the call is forwarded, so a change that the bus refuses still shows up in
        // the log. The real-bus test relies on this.
        log(std::string("set ") + names[uint32(setting)] + " " + std::to_string(value));
        if (asRealBus)
            return realBus.setSetting(bus, setting, value);
        return simulation.setSetting(bus, setting, value);
    }
    Zyk::tresult waitReady(uint32 bus, uint32 timeoutMs) override
    {
        // The timeout is left out of the entry: the tests fix where a wait happens between the
        // other calls, not how long it may last.
        log("wait");
        if (asRealBus)
            return realBus.waitReady(bus, timeoutMs);
        return simulation.waitReady(bus, timeoutMs);
    }
    Zyk::tresult countChannelNames(uint32 bus, bool direction, uint32* count) override
    {
        if (asRealBus)
            return realBus.countChannelNames(bus, direction, count);
        return simulation.countChannelNames(bus, direction, count);
    }
    Zyk::tresult getChannelName(uint32 bus, bool direction, uint32 index, char* name, uint32 capacity,
                                uint32* length) override
    {
        if (asRealBus)
            return realBus.getChannelName(bus, direction, index, name, capacity, length);
        return simulation.getChannelName(bus, direction, index, name, capacity, length);
    }
    Zyk::tresult getWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32* channel) override
    {
        if (asRealBus)
            return realBus.getWdmChannel(bus, direction, endpoint, channel);
        return simulation.getWdmChannel(bus, direction, endpoint, channel);
    }
    Zyk::tresult setWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel) override
    {
        // The entry carries no values; a test that cares for them reads the map back through the
        // family.
        log("set wdm");
        if (asRealBus)
            return realBus.setWdmChannel(bus, direction, endpoint, channel);
        return simulation.setWdmChannel(bus, direction, endpoint, channel);
    }
    Zyk::tresult readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count) override
    {
        transactions++;
        return simulation.readQuadlets(bus, guid, offset, quadlets, count);
    }
    Zyk::tresult writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                               uint32 count) override
    {
        transactions++;
        return simulation.writeQuadlets(bus, guid, offset, quadlets, count);
    }

private:
    std::mutex lock;
    std::vector<std::string> calls;

    void log(std::string call)
    {
        std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
};

// The host's side: the codes the family reports, in order.
class RecordingHost final : public IDeviceFamilyListener
{
public:
    std::vector<int32> codes;
    // Appends without a lock, so the codes must be read on the thread that runs the family's
    // idle(), or after that thread has stopped calling it.
    int32 devicesChanged(IDeviceFamilyManager*, int32 code) override
    {
        codes.push_back(code);
        return 0;
    }
    std::vector<int32> take() { return std::exchange(codes, {}); }
};

template <class Record>
Record makeRecord(uint32 code)
{
    // Value-initialization zeroes the whole record, so a field that the family leaves alone reads
    // as zero. The size has to be the full sizeof(Record), since recordAs() answers null for
    // anything shorter and the request would then have no effect.
    Record record{};
    record.header = {code, uint32(sizeof(Record))};
    return record;
}

class FamilyTest : public ::testing::Test
{
protected:
    // Stepped delivery is the default, so that a test decides through start() and tick() when an
    // event reaches the family. The threaded fixture below passes the other mode.
    explicit FamilyTest(Delivery delivery = Delivery::stepped) : driver(delivery) {}

    void SetUp() override { driver.simulation.addBus(kBus, true); }
    void TearDown() override
    {
        // A test that never reached start() has no family to shut down.
        if (!family)
            return;
        // The family is terminated while the driver and host members still exist, and release()
        // then gives up the reference that new gave the fixture. The last call drains what the
        // simulation still holds queued.
        family->terminate();
        family->release();
        driver.simulation.deliverPending();
    }
    void start()
    {
        // Held as a plain pointer because its lifetime is ended through release() in TearDown(),
        // not through delete.
        family = new KorviaManager(driver);
        // On failure this returns from start() alone, not from the test that called it, and the
        // pending events stay undelivered.
        ASSERT_EQ(family->initialize(&host), 0);
        // Under stepped delivery the devices plugged before start() enter the family's list here,
        // so a test may count them directly afterwards. The change code for them is still pending,
        // since idle() has not run yet.
        driver.simulation.deliverPending();
    }
    // Delivers what the driver raised and runs the host's idle tick.
    std::vector<int32> tick()
    {
        // Delivery must come before idle(): it raises the family's pending changes, and idle()
        // turns them into codes for the host. The other way round, each code would come out one
        // tick late.
        driver.simulation.deliverPending();
        family->idle();
        return host.take();
    }
    IDevice& mixer()
    {
        // A non-fatal check, since a function that returns a reference cannot use ASSERT. With an
        // empty list getDevice(0) would still give the family's shared empty device, so the
        // reference stays valid and the test fails on its values.
        EXPECT_EQ(family->countDevices(), 1);
        return *family->getDevice(0);
    }

    // The family keeps working with the driver and the host, which is why both are members here
    // and outlive it: TearDown() runs before any member is destroyed.
    LoggingDriver driver;
    RecordingHost host;
    KorviaManager* family = nullptr;
};

TEST(KorviaClassInfo, TheBundleOffersOneFamilyManagerClassForVersion100Only)
{
    // The version has to match exactly: both neighbours of 100 are refused with null, the newer as
    // well as the older.
    EXPECT_EQ(getClassInfoBundle(99), nullptr);
    EXPECT_EQ(getClassInfoBundle(101), nullptr);
    const Core::Plugins::ClassInfoBundle* bundle = getClassInfoBundle(100);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->count, 1);
    EXPECT_STREQ(bundle->attributes, "vendor=Vantorin");
    ASSERT_NE(bundle->classes[0], nullptr);
    // The class array ends with a null entry in addition to the count, so a host may walk it by
    // either.
    EXPECT_EQ(bundle->classes[1], nullptr);
    const Core::Plugins::ClassInfo& info = *bundle->classes[0];
    EXPECT_EQ(info.flags, 0u);
    EXPECT_STREQ(info.category, "HardwareDeviceFamilyManager");
    EXPECT_STREQ(info.name, "KV Mixer Device Manager");
    EXPECT_STREQ(info.classUID, "{70028B41-B6A5-43BF-9B54-0E5A030EFA0C}");
    EXPECT_STREQ(info.description, "");

    // The factory compares the requested interface code and answers null for one it does not know;
    // no object is made then that would have to be released.
    EXPECT_EQ(info.create(Zyk::FourCC("Dfmx")), nullptr);
    auto* created = static_cast<IDeviceFamilyManager*>(info.create(kFamilyManagerCode));
    ASSERT_NE(created, nullptr);
    // A manager that was never initialized can be asked for its devices and released; it lists
    // none.
    EXPECT_EQ(created->countDevices(), 0);
    created->release();
}

TEST_F(FamilyTest, AMixerOnTheBusIsListedWithItsModelIdentityAndParameterLists)
{
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();

    DeviceInfo info{nullptr, nullptr, nullptr, 1, 0};
    mixer().getInfo(&info);
    EXPECT_STREQ(info.title, "Korvia C32NX");
    EXPECT_STREQ(info.modelClassUID, "{BB9778E4-DF19-53E6-BCF3-8030F2435095}");
    // The identifier is the whole 64-bit GUID in decimal, so two mixers of one model still differ
    // in it by their serial.
    EXPECT_EQ(std::string(info.identifier), std::to_string(kMixerGuid));
    EXPECT_EQ(info.flags, 1u);
    EXPECT_EQ(info.index, 1u);
    EXPECT_TRUE(mixer().isOnline());
    EXPECT_TRUE(mixer().isIndexed());

    auto lists = makeRecord<AudioParameters>(kAudioParametersCode);
    mixer().getProperty(&lists.header);
    // The counts are checked with ASSERT because the comparisons below read a fixed number of
    // slots. The record has room for ten entries in each list; this mixer fills 6, 4, 1 and 4 of
    // them.
    ASSERT_EQ(lists.bufferSizeCount, 6);
    ASSERT_EQ(lists.sampleRateCount, 4);
    ASSERT_EQ(lists.clockSourceCount, 1);
    ASSERT_EQ(lists.modeCount, 4);
    EXPECT_EQ(std::vector<uint32>(lists.bufferSizes, lists.bufferSizes + 6),
              (std::vector<uint32>{64, 128, 256, 512, 1024, 2048}));
    // The position in this list gives the bus's rate code: code 1 is the first entry, 44100 Hz,
    // and code 4 the last, 96000 Hz. The settings tests below depend on that offset of one.
    EXPECT_EQ(std::vector<uint32>(lists.sampleRates, lists.sampleRates + 4),
              (std::vector<uint32>{44100, 48000, 88200, 96000}));
    EXPECT_STREQ(lists.clockSources[0], "External");
    EXPECT_STREQ(lists.modes[0], "Normal");
    EXPECT_STREQ(lists.modes[3], "Safe Mode 3");

    // Out of range, the family hands out one shared empty device.
    IDevice* empty = family->getDevice(-1);
    // One below the first index and one past the last give the same object. Callers get no null,
    // but an empty title and index 0, where a listed mixer has 1.
    EXPECT_EQ(empty, family->getDevice(1));
    EXPECT_NE(empty, &mixer());
    empty->getInfo(&info);
    EXPECT_STREQ(info.title, "");
    EXPECT_EQ(info.index, 0u);
}

TEST_F(FamilyTest, OnlyModelCodesOfTheTableGetADeviceObject)
{
    struct Case
    {
        uint32 model;
        const char* name; // null: no device
    };
    const Case cases[] = {{0x14, "Korvia C32NX"},  {0x15, "Korvia C24NX"},  {0x16, "Korvia C16NX"},
                          {0x17, "Korvia R32 NX"}, {0x18, "Korvia R16 NX"}, {0x19, nullptr},
                          {0x13, nullptr}};
    // The family attaches to a bus that holds devices, and then hears of arrivals there.
    driver.simulation.plugDevice(kBus, guidOf(guidLowOfModel(0x3FF)));
    start();
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.model);
        // The count before the arrival is also the index the new device gets, as the family
        // appends: with two mixers listed the next becomes number 2 and the count 3. For a model
        // outside the table the count must not move.
        const int32 before = family->countDevices();
        driver.simulation.plugDevice(kBus, guidOf(guidLowOfModel(each.model)));
        tick();
        ASSERT_EQ(family->countDevices(), before + (each.name ? 1 : 0));
        if (!each.name)
            continue;
        DeviceInfo info{};
        family->getDevice(before)->getInfo(&info);
        EXPECT_STREQ(info.title, each.name);
        // The index is not the position in the list. Each of these mixers is the first of its own
        // model and gets 1, although they stand at positions 0 to 4.
        EXPECT_EQ(info.index, 1u);
    }
}

TEST_F(FamilyTest, ApplyingSettingsRunsRateClockBufferModeInOrderAndOnlyWhatDiffers)
{
    // In the first case the rate goes from code 1 to 2, the equal clock is skipped, the buffer
    // change is followed by a wait, and the mode comes last. Rate and mode changes bring no wait
    // of their own. For 50000 Hz the first rate that is not lower is 88200, hence code 3. 32000 Hz
    // maps to code 1, the current one, but is set all the same because the comparison is in Hz.
    struct Case
    {
        const char* what;
        uint32 rateHz, clock, buffer, mode;
        std::vector<std::string> calls;
    };
    // The bus starts each case at rate code 1 (44100 Hz), clock 0, buffer 512, mode 0.
    const Case cases[] = {
        {"48 kHz, same clock, 256, mode 1",
         48000,
         0,
         256,
         1,
         {"set rate 2", "set buffer 256", "wait", "set mode 1"}},
        {"all as they are", 44100, 0, 512, 0, {}},
        {"50 kHz takes the next rate up", 50000, 0, 512, 0, {"set rate 3"}},
        {"32 kHz differs and takes the lowest rate", 32000, 0, 512, 0, {"set rate 1"}},
        {"192 kHz is beyond every rate", 192000, 0, 512, 0, {}},
        {"another clock source waits", 44100, 1, 512, 0, {"set clock 1", "wait"}},
    };
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        // The reset goes to the simulation directly, past the logging driver, so that each case
        // starts from the same bus whatever the one before it applied.
        for (auto [setting, value] : {std::pair{BusSetting::sampleRate, 1},
                                      {BusSetting::clockSource, 0},
                                      {BusSetting::bufferSize, 512},
                                      {BusSetting::operatingMode, 0}})
            driver.simulation.setSetting(kBus, setting, value);
        // Drops the calls that start() may have logged before the first case, so that the log
        // compared below holds this case's calls alone.
        driver.take();
        auto settings = makeRecord<AudioSettings>(kAudioSettingsCode);
        settings.sampleRate = each.rateHz;
        settings.clockSource = each.clock;
        settings.bufferSize = each.buffer;
        settings.mode = each.mode;
        // True is expected in every case, also for 192000 Hz, where no rate fits and the step is
        // passed over without counting as a failure.
        EXPECT_TRUE(mixer().applySettings(&settings));
        EXPECT_EQ(driver.take(), each.calls);
    }
}

TEST_F(FamilyTest, ASettingsRecordSetOnTheDeviceIsAppliedAndReadBackWithTheRateFixed)
{
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    auto settings = makeRecord<AudioSettings>(kAudioSettingsCode);
    settings.sampleRate = 96000;
    settings.clockSource = 0;
    settings.bufferSize = 128;
    settings.mode = 2;
    // Takes the other way into the same work as applySettings(): the device recognizes the record
    // by its code and size.
    mixer().setProperty(&settings.header);

    // A second, zeroed record is used for reading, so the values compared below can only have come
    // from the bus and not from the request.
    auto read = makeRecord<AudioSettings>(kAudioSettingsCode);
    mixer().getProperty(&read.header);
    EXPECT_EQ(read.sampleRate, 96000u);
    EXPECT_EQ(read.bufferSize, 128u);
    EXPECT_EQ(read.mode, 2u);
    EXPECT_EQ(read.flags, AudioSettings::kSampleRateFixed);

    // A rate code outside the list reads as -1.
    driver.simulation.setSetting(kBus, BusSetting::sampleRate, 0);
    mixer().getProperty(&read.header);
    // The field is unsigned, so the missing rate is stored as 0xFFFFFFFF and has to be cast back
    // to compare as -1.
    EXPECT_EQ(int32(read.sampleRate), -1);
}

TEST_F(FamilyTest, AFailedStepMakesApplyAnswerFalseWhileTheLaterStepsStillRun)
{
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    driver.simulation.injectFailure(SimulatedDriver::Failure::readyWait, true);
    driver.take();
    auto settings = makeRecord<AudioSettings>(kAudioSettingsCode);
    settings.sampleRate = 48000;
    settings.bufferSize = 256;
    settings.mode = 1;
    // Both changes themselves succeed; the failed wait after the buffer size is enough to make the
    // answer false.
    EXPECT_FALSE(mixer().applySettings(&settings));
    // The mode is still set after the failed wait. No rate or clock call is expected, because
    // 48000 Hz and clock 0 are what the bus already has here.
    EXPECT_EQ(driver.take(), (std::vector<std::string>{"set buffer 256", "wait", "set mode 1"}));
}

TEST_F(FamilyTest, IdleReportsEachPendingChangeOnceInTheOrderDevicesSettingsChannelMap)
{
    // The map needs its eight entries before the change to endpoint 2 further down has a place to
    // go.
    driver.simulation.setWdmMapSize(kBus, true, 8);
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    EXPECT_EQ(tick(), std::vector<int32>{1}); // the device appeared
    // The first tick consumed the pending arrival, so a second one without news reports nothing.
    EXPECT_EQ(tick(), std::vector<int32>{});

    // However many rate and clock changes arrive, one code 2.
    driver.simulation.driverChangesSetting(kBus, BusSetting::sampleRate, 3);
    driver.simulation.driverChangesSetting(kBus, BusSetting::sampleRate, 4);
    driver.simulation.driverChangesSetting(kBus, BusSetting::clockSource, 1);
    EXPECT_EQ(tick(), std::vector<int32>{2});

    // Buffer size and mode alone are not passed on.
    driver.simulation.driverChangesSetting(kBus, BusSetting::bufferSize, 1024);
    driver.simulation.driverChangesSetting(kBus, BusSetting::operatingMode, 2);
    EXPECT_EQ(tick(), std::vector<int32>{});

    driver.simulation.driverChangesWdmChannel(kBus, true, 2, 5);
    driver.simulation.driverChangesSetting(kBus, BusSetting::speakerMask, 3);
    // The unplug is raised last but its code 1 comes first: the order of the codes is fixed and
    // does not follow the arrival of the events. The channel and the speaker mask change give a
    // single 4 between them.
    driver.simulation.unplugDevice(kBus, kMixerGuid);
    EXPECT_EQ(tick(), (std::vector<int32>{1, 4}));

    // A mixer that left keeps its object, which answers offline.
    EXPECT_EQ(family->countDevices(), 1);
    EXPECT_FALSE(family->getDevice(0)->isOnline());

    // Without a host the flags are only cleared.
    driver.simulation.driverChangesSetting(kBus, BusSetting::sampleRate, 1);
    // Delivered without an idle(), so that the rate change is still pending when terminate() takes
    // the host away.
    driver.simulation.deliverPending();
    family->terminate();
    // This idle() discards the pending change. Without it the restarted family would still have a
    // code 2 to report, and the last check would fail.
    family->idle();
    ASSERT_EQ(family->initialize(&host), 0);
    EXPECT_EQ(tick(), std::vector<int32>{});
}

TEST_F(FamilyTest, WdmRecordsReadAndSetTheBusMapsAndTheChannelNamesWithTheDirectionInverted)
{
    // The name field holds 67 bytes, 66 of them usable before the NUL. The 64 letters fit, but
    // with the three bytes of the next character the text would need 67 plus the NUL, so the cut
    // falls back to 64.
    const std::string longName =
        std::string(64, 'a') + "\xE2\x82\xAC" + "bb"; // the euro sign would end at 67
    const char* trueNames[] = {"In 1", "In 2", longName.c_str()};
    const char* falseNames[] = {"Out 1"};
    driver.simulation.setChannelNames(kBus, true, trueNames, 3);
    driver.simulation.setChannelNames(kBus, false, falseNames, 1);
    driver.simulation.setWdmMapSize(kBus, true, 8);
    driver.simulation.setWdmMapSize(kBus, false, 8);
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();

    auto map = makeRecord<WdmChannelMapEntry>(kWdmChannelMapCode);
    map.endpoint = 3;
    map.channel = 6;
    map.direction = 0x101; // only the low byte counts: flag true
    family->setProperty(&map.header);
    // A successful map change is followed by a wait for the bus, like a buffer or clock change.
    EXPECT_EQ(driver.take(), (std::vector<std::string>{"set wdm", "wait"}));
    // Overwritten so that the 6 checked below has to come from the bus and not from the request
    // just sent.
    map.channel = 0;
    family->getProperty(&map.header);
    EXPECT_EQ(map.channel, 6);
    map.direction = 0;
    family->getProperty(&map.header);
    // The two directions have separate maps: the change made for flag true left endpoint 3 of the
    // other one at channel 3.
    EXPECT_EQ(map.channel, 3);

    auto counts = makeRecord<WdmChannelCounts>(kWdmChannelCountsCode);
    family->getProperty(&counts.header);
    EXPECT_EQ(counts.status, 0u);
    EXPECT_EQ(counts.falseListLength, 1u);
    EXPECT_EQ(counts.trueListLength, 3u);

    auto name = makeRecord<ChannelNameRecord>(kChannelNameCode);
    name.channelIndex = 1;
    // The name record reads its direction the opposite way from the map record: 0 means flag true
    // here, while 0 in a WdmChannelMapEntry means flag false.
    name.direction = 0; // the list for flag true
    family->getProperty(&name.header);
    EXPECT_STREQ(name.name, "In 2");
    name.channelIndex = 0;
    name.direction = 1;
    family->getProperty(&name.header);
    EXPECT_STREQ(name.name, "Out 1");
    // Cut before the character that does not fit whole, and terminated.
    std::memset(name.name, 'x', sizeof name.name);
    name.channelIndex = 2;
    name.direction = 0;
    family->getProperty(&name.header);
    EXPECT_EQ(std::string(name.name), std::string(64, 'a'));
    // Beyond the list the record stays as it was.
    name.channelIndex = 3;
    family->getProperty(&name.header);
    EXPECT_EQ(std::string(name.name), std::string(64, 'a'));

    auto mask = makeRecord<WdmSpeakerMask>(kWdmSpeakerMaskCode);
    // Neither a delivery nor an idle() follows, so the mask must be read from the bus at the
    // moment of the request.
    driver.simulation.driverChangesSetting(kBus, BusSetting::speakerMask, 0x3F);
    family->getProperty(&mask.header);
    EXPECT_EQ(mask.speakerMask, 0x3F);
}

TEST_F(FamilyTest, WithoutABusTheRecordsAnswerTheirDefaultsAndSettingsChangeNothing)
{
    // Unmounted before the family starts, so it has no bus from the beginning.
    driver.simulation.unmountBus(kBus);
    start();
    EXPECT_EQ(family->countDevices(), 0);

    auto mask = makeRecord<WdmSpeakerMask>(kWdmSpeakerMaskCode);
    family->getProperty(&mask.header);
    EXPECT_EQ(mask.speakerMask, -1);
    auto map = makeRecord<WdmChannelMapEntry>(kWdmChannelMapCode);
    family->getProperty(&map.header);
    EXPECT_EQ(map.channel, -1);
    auto counts = makeRecord<WdmChannelCounts>(kWdmChannelCountsCode);
    // Preset to 9 to show that the family writes the zeros; with a fresh record they would be
    // there anyway.
    counts.falseListLength = counts.trueListLength = 9;
    family->getProperty(&counts.header);
    EXPECT_EQ(counts.falseListLength, 0u);
    EXPECT_EQ(counts.trueListLength, 0u);
    auto name = makeRecord<ChannelNameRecord>(kChannelNameCode);
    std::strcpy(name.name, "kept");
    family->getProperty(&name.header);
    EXPECT_STREQ(name.name, "kept");
    map.channel = 4;
    family->setProperty(&map.header);
    // Without a bus the set request stops before the driver; not even a wait is logged.
    EXPECT_EQ(driver.take(), std::vector<std::string>{});

    // A device object whose family has no bus reads the defaults and applies nothing.
    Korvia detachedMixer(*family, guidLowOfModel(0x14), kGuidHigh);
    auto settings = makeRecord<AudioSettings>(kAudioSettingsCode);
    detachedMixer.getProperty(&settings.header);
    EXPECT_EQ(int32(settings.bufferSize), -1);
    EXPECT_EQ(int32(settings.sampleRate), -1);
    EXPECT_EQ(settings.clockSource, 0u);
    // The default mode without a bus is 1. On a bus that fails to answer it is 0, as the real-bus
    // test shows, so the two situations can be told apart in the record.
    EXPECT_EQ(settings.mode, 1u);
    EXPECT_EQ(settings.flags, AudioSettings::kSampleRateFixed);
    // With no bus there is nothing to apply and the answer is true, unlike on a bus whose calls
    // fail.
    EXPECT_TRUE(detachedMixer.applySettings(&settings));
    EXPECT_EQ(driver.take(), std::vector<std::string>{});
    EXPECT_FALSE(detachedMixer.isOnline());
}

TEST_F(FamilyTest, OnTheRealBusTheAudioRecordsGiveTheKitFailureValuesAndTouchNoDeviceRegister)
{
    driver.asRealBus = true;
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    IDevice& device = mixer();
    // Taken after start(), so that transactions made while the mixer was being attached do not
    // count against the audio calls.
    const int before = driver.transactions.load();

    auto settings = makeRecord<AudioSettings>(kAudioSettingsCode);
    device.getProperty(&settings.header);
    EXPECT_EQ(int32(settings.bufferSize), -1);
    EXPECT_EQ(int32(settings.sampleRate), -1);
    EXPECT_EQ(settings.clockSource, 0u);
    EXPECT_EQ(settings.mode, 0u);

    // Each step ends at its first failure (clock source and buffer size already at reading the
    // current value); nothing waits for a ready bus.
    driver.take();
    AudioSettings wanted{{kAudioSettingsCode, sizeof(AudioSettings)}, 256, 48000, 1, 1, 0};
    EXPECT_FALSE(device.applySettings(&wanted));
    // Rate and mode get as far as the set call, which the log holds although it fails. No wait
    // appears because a wait follows a change that worked.
    EXPECT_EQ(driver.take(), (std::vector<std::string>{"set rate 2", "set mode 1"}));

    auto name = makeRecord<ChannelNameRecord>(kChannelNameCode);
    std::strcpy(name.name, "kept");
    family->getProperty(&name.header);
    EXPECT_STREQ(name.name, "kept");
    // The fields are preset to 7: a failed read leaves the mask as it was, while a family without
    // a bus overwrites it with -1. The map entry below behaves the same way with its 9.
    WdmSpeakerMask mask{{kWdmSpeakerMaskCode, sizeof(WdmSpeakerMask)}, 7, 7};
    family->getProperty(&mask.header);
    EXPECT_EQ(mask.speakerMask, 7);
    WdmChannelMapEntry entry{{kWdmChannelMapCode, sizeof(WdmChannelMapEntry)}, 0, 9, 1};
    family->getProperty(&entry.header);
    EXPECT_EQ(entry.channel, 9);
    family->setProperty(&entry.header);
    // The refused change is not followed by the wait that a successful one brings.
    EXPECT_EQ(driver.take(), (std::vector<std::string>{"set wdm"}));
    EXPECT_EQ(driver.transactions.load(), before);
}

TEST_F(FamilyTest, InitializeFailsWith2013WhenTheDriverCannotBeOpenedAndASecondOneOnlyReplacesTheHost)
{
    for (auto failure : {SimulatedDriver::Failure::open, SimulatedDriver::Failure::versionMismatch})
    {
        driver.simulation.injectFailure(failure, true);
        KorviaManager failing(driver);
        EXPECT_EQ(failing.initialize(&host), IDeviceFamilyManager::kInitializeFailed);
        // Switched off again, or the next round and the start() below would fail for the wrong
        // reason.
        driver.simulation.injectFailure(failure, false);
    }

    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    RecordingHost other;
    EXPECT_EQ(family->initialize(&other), 0);
    EXPECT_EQ(family->countDevices(), 1);
    // The arrival was delivered in start() but not yet reported, so this idle() has a code to
    // give, and it goes to the new host.
    family->idle();
    EXPECT_EQ(host.take(), std::vector<int32>{});
    EXPECT_FALSE(other.codes.empty());
    // Hands the reports back to the fixture's host before the local one goes out of scope; the
    // family keeps running until TearDown().
    family->initialize(&host);
}

// The driver's own threads add devices while the main thread polls and reads the list.
class ThreadedFamilyTest : public FamilyTest
{
protected:
    ThreadedFamilyTest() : FamilyTest(Delivery::threaded) {}
};

TEST_F(ThreadedFamilyTest, DevicesArrivingOnTheDriversThreadsAreListedOnceEachWhileTheHostReadsTheList)
{
    // One mixer is there from the start because the family attaches to a bus that holds devices;
    // the later arrivals are then heard on that bus.
    driver.simulation.plugDevice(kBus, kMixerGuid);
    start();
    constexpr uint32 kArrivals = 12;
    std::atomic<bool> done{false};
    std::thread plugging(
        [&]
        {
            for (uint32 i = 1; i <= kArrivals; i++)
            {
                // The serial i makes each GUID unique, and i % 5 walks through the five models of
                // the table, so every arrival must get an object. The first mixer's serial,
                // 0x1234, lies outside 1 to 12.
                driver.simulation.plugDevice(kBus, guidOf(guidLowOfModel(0x14 + i % 5, i)));
                driver.simulation.driverChangesSetting(kBus, BusSetting::sampleRate, int32(1 + i % 4));
            }
            driver.simulation.deliverPending();
            done.store(true);
        });
    while (!done.load())
    {
        family->idle();
        // The count is read once and the loop runs below it while more devices arrive. That holds
        // because the list grows at its end and keeps devices that left, so an index once valid
        // stays valid.
        const int32 count = family->countDevices();
        for (int32 i = 0; i < count; i++)
        {
            DeviceInfo info{};
            family->getDevice(i)->getInfo(&info);
            // Fails if a device becomes visible before its title is set, or if an index falls
            // through to the shared empty device, whose title is empty.
            EXPECT_EQ(std::strncmp(info.title, "Korvia", 6), 0);
        }
    }
    plugging.join();
    // Runs after the join, so nothing new can arrive between this delivery and the final count of
    // 12 + 1 = 13.
    driver.simulation.deliverPending();
    family->idle();
    EXPECT_EQ(family->countDevices(), int32(kArrivals + 1));
    ASSERT_FALSE(host.codes.empty());
    // Rate changes arrive along with the devices, yet the first code is the one for the device
    // list, as idle() reports it ahead of the settings.
    EXPECT_EQ(host.codes.front(), 1);
}

} // namespace

extern "C" int ZykFuzzDeviceAnswers(const uint8_t* data, std::size_t size);

TEST(DeviceAnswersFuzzCorpus, NoAnswerOfTheBusThrowsOutOrOverrunsARecord)
{
    // The lower bound on the number of replayed inputs keeps the test from passing on an empty or
    // missing corpus.
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_DEVICE_ANSWERS_FUZZ_CORPUS, ZykFuzzDeviceAnswers), 8);
}
