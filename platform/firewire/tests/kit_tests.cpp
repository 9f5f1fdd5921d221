// The driver kit on the simulated driver, in both delivery modes: device order and counted
// lookup, quadlet byte order, injected failures as the kit's errors, buses coming and going.
#include "platform/firewire/busorder.h"
#include "platform/firewire/kit/exceptions.h"
#include "platform/firewire/kit/system.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/firewire/tests/goldenvectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace
{

using namespace tcat::dice;
using Zyk::uint8;
using Zyk::FireWire::BusSetting;
using Zyk::FireWire::SimulatedDriver;
using Delivery = SimulatedDriver::Delivery;

using test_bus = tcat::dice::bus<device>;
using test_system = tcat::dice::system<test_bus>;

// The bus every test starts with. The mounting test adds bus 2 beside it and expects that one at
// index 1 of the kit's list, after this one.
constexpr uint32 kBus = 1;
// No firmware is attached to the devices in these tests, so a frame written here stays in device
// memory, where peekMemory() can compare its bytes.
constexpr uint32 kIncomingMailboxOffset = 0xF00408;

// Each test body runs once per delivery mode, so it has to hold in both. That is why the tests
// call deliverPending() between changing the driver and looking at the kit: an expectation placed
// before that call would depend on whether the notification had already arrived.
class KitTest : public ::testing::TestWithParam<Delivery>
{
protected:
    // Declared before the kit, which is built on it: members are destroyed in reverse order, so
    // the fixture's reference to the kit goes before the driver does.
    SimulatedDriver driver{GetParam()};
    reference<test_system> kit = Zyk::makeShared<test_system>(driver);

    // The second argument mounts the bus at once. A bus added with false stays out of the kit's
    // list until mountBus().
    void SetUp() override { driver.addBus(kBus, true); }

    // Opens the kit and hands back its first bus, or a null reference if there is none. Tests that
    // chain find() straight onto the result rely on the bus that SetUp() added.
    reference<test_bus> openBus()
    {
        kit->open();
        auto buses = kit->buses();
        return buses.empty() ? reference<test_bus>() : buses.front();
    }
    // Keeps the bus's own order and does not sort, so comparing the result with a vector checks
    // order and duplicates as well as membership.
    static std::vector<uint64> guidsOf(const test_bus& bus)
    {
        std::vector<uint64> guids;
        for (auto& each : bus.devices())
            guids.push_back(each->guid());
        return guids;
    }
};

// The lambda gives each instance a readable suffix, so a failure shows its delivery mode by name
// instead of by index.
INSTANTIATE_TEST_SUITE_P(Delivery, KitTest, ::testing::Values(Delivery::threaded, Delivery::stepped),
                         [](const auto& info)
                         { return info.param == Delivery::threaded ? "threaded" : "stepped"; });

TEST_P(KitTest, DevicesStayInAscendingGuidOrderThroughPlugsAndUnplugs)
{
    // The high half orders first: the second GUID has the larger low half but the smaller high.
    const uint64 a = 0x0000000100000005ull;
    const uint64 b = 0x00000000FFFFFFFFull;
    const uint64 c = 0x0000000200000000ull;
    driver.plugDevice(kBus, a);
    auto bus = openBus();
    ASSERT_TRUE(bus);
    EXPECT_EQ(guidsOf(*bus), (std::vector<uint64>{a}));

    // The arrival order is a, c, b, which differs from the expected b, a, c. A list that merely
    // appended would fail here.
    driver.plugDevice(kBus, c);
    driver.plugDevice(kBus, b);
    driver.deliverPending();
    EXPECT_EQ(guidsOf(*bus), (std::vector<uint64>{b, a, c}));

    // Held across the unplug so that the old object can be compared with the one the same GUID
    // gets later.
    auto kept = bus->find(a);
    driver.unplugDevice(kBus, a);
    // Differs from a in the low half only, so it has to land exactly where a was, between b and c.
    // All three changes are made before one delivery.
    driver.plugDevice(kBus, a + 1);
    driver.plugDevice(kBus, b); // already there: no second entry
    driver.deliverPending();
    EXPECT_EQ(guidsOf(*bus), (std::vector<uint64>{b, a + 1, c}));
    EXPECT_EQ(bus->size(), 3u);

    // Back on the bus, the GUID gets a new device object; the old one stays unmounted.
    driver.plugDevice(kBus, a);
    driver.deliverPending();
    EXPECT_EQ(guidsOf(*bus), (std::vector<uint64>{b, a, a + 1, c}));
    EXPECT_NE(bus->find(a).get(), kept.get());
    EXPECT_FALSE(kept->mounted());
}

TEST_P(KitTest, LookupByGuidKeepsARemovedDeviceAliveUntilDropped)
{
    const uint64 guid = 0x0010000000C00000ull;
    // The two halves differ, 0x00100000 and 0x00C00000, so swapped accessors would show in the
    // checks below.
    driver.plugDevice(kBus, guid);
    auto bus = openBus();
    auto found = bus->find(guid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->guid_high(), 0x00100000u);
    EXPECT_EQ(found->guid_low(), 0x00C00000u);
    // A GUID that is not on the bus gives a null reference, not an exception.
    EXPECT_FALSE(bus->find(guid + 1));

    driver.unplugDevice(kBus, guid);
    driver.deliverPending();
    EXPECT_FALSE(bus->find(guid));
    // Only this test's reference is left, and the object still answers.
    EXPECT_EQ(found->getRetainCount(), 1);
    EXPECT_EQ(found->guid(), guid);
    EXPECT_FALSE(found->mounted());
    uint32 quadlet = 0;
    // The object outlives its place on the bus, but access does not: guid() still answers, while a
    // transaction throws.
    EXPECT_THROW(found->ohci_read(0, &quadlet, 1), xptn_device_removed);
}

TEST_P(KitTest, AQuadletWrittenByTheHostIsStoredInBusOrderAndReadsBackUnchanged)
{
    const uint64 guid = 7;
    driver.plugDevice(kBus, guid);
    auto device = openBus()->find(guid);
    // The offset counts bytes and the length counts quadlets, so two quadlets fill the eight bytes
    // peeked at below. 0x11223344 must lie there as 11 22 33 44, most significant byte first.
    device->ohci_write(0x100, Golden::kHostQuadlets, 2);

    uint8 stored[8] = {};
    // Looks at the memory without going through the kit. The read-back alone would also pass if
    // both the write and the read left out the byte swap, since the two omissions cancel out.
    ASSERT_TRUE(driver.peekMemory(kBus, guid, 0x100, stored, 8));
    EXPECT_EQ(0, std::memcmp(stored, Golden::kBusBytes, 8));

    uint32 read[2] = {};
    device->ohci_read(0x100, read, 2);
    EXPECT_EQ(read[0], Golden::kHostQuadlets[0]);
    EXPECT_EQ(read[1], Golden::kHostQuadlets[1]);
}

TEST_P(KitTest, TheGoldenMailboxFrameAppearsInDeviceMemoryWithEachQuadletReversed)
{
    const uint64 guid = 9;
    driver.plugDevice(kBus, guid);
    auto device = openBus()->find(guid);
    uint32 quadlets[3];
    // Copies the frame's bytes as they lie in host memory. On a little-endian host F0 40 00 02
    // becomes the word 0x020040F0, which travels as 02 00 40 F0.
    std::memcpy(quadlets, Golden::kFrameInHostMemory, sizeof quadlets);
    device->ohci_write(kIncomingMailboxOffset, quadlets, 3);

    uint8 stored[12] = {};
    ASSERT_TRUE(driver.peekMemory(kBus, guid, kIncomingMailboxOffset, stored, 12));
    EXPECT_EQ(0, std::memcmp(stored, Golden::kFrameOnBus, 8));
    // The last quadlet F7 55 55 55 arrives as 55 55 55 F7, so the end byte is at index 11 here but
    // at index 8 in the nine-byte golden array.
    EXPECT_EQ(stored[11], Golden::kFrameOnBus[8]); // bytes 8 to 10 are the pad, not compared
}

TEST_P(KitTest, APluggedDeviceNamesItsGuidInTheGoldenBusInformationBlock)
{
    driver.plugDevice(kBus, Golden::kMixerGuid);
    auto device = openBus()->find(Golden::kMixerGuid);
    uint8 stored[20] = {};
    ASSERT_TRUE(driver.peekMemory(kBus, Golden::kMixerGuid, Zyk::FireWire::kBusInfoBlockOffset, stored, 20));
    EXPECT_EQ(0, std::memcmp(stored, Golden::kMixerBusInfoBlock, 20));
    uint32 block[5] = {};
    device->ohci_read(Zyk::FireWire::kBusInfoBlockOffset, block, 5);
    // Quadlet 3 covers bytes 12 to 15 of the block, 00 13 0E 01, which read back as 0x00130E01,
    // the high half of the GUID. Quadlet 4 gives 0x05001234, the low half.
    EXPECT_EQ(block[3], device->guid_high());
    EXPECT_EQ(block[4], device->guid_low());
}

// One failure to inject, the call that should run into it, and the exact error expected. The
// reference to the type_info can be kept because typeid yields an object that lives until the
// program ends.
struct FailureCase
{
    const char* name;
    SimulatedDriver::Failure failure;
    std::function<void(test_system&, test_bus*, device*)> act; // bus and device null for open
    const std::type_info& kind;
    const char* text;
};

TEST_P(KitTest, EveryInjectedFailureReachesTheCallerAsTheKitsErrorWithItsText)
{
    using Failure = SimulatedDriver::Failure;
    uint32 quadlet = 0;
    const FailureCase cases[] = {
        {"open", Failure::open, [](test_system& kit, test_bus*, device*) { kit.open(); },
         typeid(xptn_driver_access), "driver not accessible"},
        {"version", Failure::versionMismatch, [](test_system& kit, test_bus*, device*) { kit.open(); },
         typeid(xptn_driver_version), "driver version mismatch"},
        {"read", Failure::read, [&](test_system&, test_bus*, device* d) { d->ohci_read(0, &quadlet, 1); },
         typeid(xptn_device_access), "device access failed"},
        {"write", Failure::write, [&](test_system&, test_bus*, device* d) { d->ohci_write(0, &quadlet, 1); },
         typeid(xptn_device_access), "device access failed"},
        {"ready wait", Failure::readyWait, [](test_system&, test_bus* b, device*) { b->ready_wait(); },
         typeid(xptn_device_timeout), "device timeout"},
    };
    // Plugged once for the whole table: closing the kit does not unplug it, so each case that
    // reopens the bus finds it again.
    driver.plugDevice(kBus, 3);
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        // The two open failures must be injected while the kit is still closed, as the open itself
        // is the call under test. The other cases need an open bus and a device first.
        const bool opens = each.failure == Failure::open || each.failure == Failure::versionMismatch;
        reference<test_bus> bus;
        reference<device> target;
        if (!opens)
        {
            bus = openBus();
            target = bus->find(3);
            ASSERT_TRUE(target);
        }
        // Comes after openBus(), so that the failure hits only the call under test and not the
        // preparation.
        driver.injectFailure(each.failure, true);
        bool caught = false;
        try
        {
            each.act(*kit, bus.get(), target.get());
        }
        catch (const tcat::exception::base& error)
        {
            caught = true;
            // Compares the dynamic type exactly. Catching by the base class alone would also
            // accept a different kit error.
            EXPECT_TRUE(typeid(error) == each.kind) << typeid(error).name();
            EXPECT_STREQ(error.description(), each.text);
        }
        // Without this flag a call that returned normally would skip the handler and the case
        // would pass unnoticed.
        EXPECT_TRUE(caught);
        // Cleared before the next round, which may need a working open, read or write to reach its
        // own failure.
        driver.injectFailure(each.failure, false);
        kit->close();
    }
    // A failed open leaves the driver closed, so the next client can open it.
    EXPECT_NO_THROW(kit->open());
}

TEST_P(KitTest, ADeviceRemovedWhileAReadIsInFlightAnswersTheKitsError)
{
    const uint64 guid = 0x42;
    driver.plugDevice(kBus, guid);
    auto device = openBus()->find(guid);

    // A two-way handshake that places the unplug inside the read. The hook reports that the
    // transaction has begun and then blocks; the test thread waits for that report, unplugs the
    // device and only then lets the hook return.
    struct Rendezvous
    {
        std::promise<void> inRead;
        std::promise<void> unplugged;
        // Taken before any thread may set the promises.
        std::future<void> inReadSeen{inRead.get_future()};
        std::shared_future<void> unpluggedSeen{unplugged.get_future().share()};
    } meet;
    driver.setTransactionHook(
        [](void* context)
        {
            auto& meet = *static_cast<Rendezvous*>(context);
            // A promise can be set only once, so this hook serves a single transaction. A second
            // one while it is installed would throw std::future_error.
            meet.inRead.set_value();
            meet.unpluggedSeen.wait();
        },
        &meet);
    // The explicit async policy matters: a deferred task would not start until get(), and the wait
    // for inReadSeen before it would never end.
    std::future<std::string> reader = std::async(std::launch::async,
                                                 [&]
                                                 {
                                                     uint32 quadlets[4] = {};
                                                     try
                                                     {
                                                         device->ohci_read(0xF0091C, quadlets, 4);
                                                     }
                                                     catch (const tcat::exception::base& error)
                                                     {
                                                         // The text is returned as the task's value, so the
                                                         // expectation runs on the test thread. A read that
                                                         // succeeds returns a different string and fails the
                                                         // comparison.
                                                         return std::string(error.description());
                                                     }
                                                     return std::string("read succeeded");
                                                 });
    meet.inReadSeen.wait();
    driver.unplugDevice(kBus, guid);
    meet.unplugged.set_value();
    EXPECT_EQ(reader.get(), "device removed");
    // The hook holds a pointer to the local rendezvous, so it is removed before that object goes
    // out of scope.
    driver.setTransactionHook(nullptr, nullptr);

    driver.deliverPending();
    EXPECT_FALSE(device->mounted());
    // The reader has finished and the bus has dropped its entry, so the local reference is the
    // only one left.
    EXPECT_EQ(device->getRetainCount(), 1);
}

TEST_P(KitTest, BusesMountAndUnmountWithTheirDevices)
{
    // Bus 2 exists with a device on it but is not mounted, so opening the kit must list one bus
    // only.
    driver.addBus(2, false);
    driver.plugDevice(2, 0x20);
    auto first = openBus();
    ASSERT_EQ(kit->buses().size(), 1u);

    driver.mountBus(2);
    driver.deliverPending();
    // A copy of the list, holding its own references. It keeps bus 2 reachable after the unmount,
    // when the kit's own list is back to one entry.
    auto buses = kit->buses();
    ASSERT_EQ(buses.size(), 2u);
    EXPECT_EQ(buses[1]->id(), 2u);
    EXPECT_TRUE(buses[1]->mounted());
    auto device = buses[1]->find(0x20);
    ASSERT_TRUE(device);

    driver.unmountBus(2);
    driver.deliverPending();
    ASSERT_EQ(kit->buses().size(), 1u);
    EXPECT_FALSE(buses[1]->mounted());
    EXPECT_FALSE(device->mounted());
    EXPECT_EQ(buses[1]->size(), 0u);
    // An unmounted bus still answers mounted() and size(), but a call that needs the driver
    // throws.
    EXPECT_THROW(buses[1]->sample_rate(), xptn_bus_removed);

    kit->close();
    EXPECT_FALSE(first->mounted());
    EXPECT_TRUE(kit->buses().empty());
}

TEST_P(KitTest, SettingsNamesMapsAndMaskAreTheDriversOwn)
{
    // The second name ends in a two-byte UTF-8 character, which must come through byte for byte.
    const char* outputs[] = {"Out 1", "Out 2 \xC3\xA9"};
    const char* inputs[] = {"In 1"};
    driver.setChannelNames(kBus, false, outputs, 2);
    driver.setChannelNames(kBus, true, inputs, 1);
    // Gives this direction endpoints 0 to 3, with endpoint 3 first mapped to channel 3. The other
    // direction gets no map, so even its endpoint 0 is out of range below.
    driver.setWdmMapSize(kBus, true, 4);
    auto bus = openBus();

    EXPECT_EQ(bus->channel_names(false), (std::vector<std::string>{"Out 1", "Out 2 \xC3\xA9"}));
    EXPECT_EQ(bus->channel_names(true), (std::vector<std::string>{"In 1"}));
    EXPECT_EQ(bus->wdm_channel(true, 3), 3);
    bus->set_wdm_channel(true, 3, 1);
    EXPECT_EQ(bus->wdm_channel(true, 3), 1);
    EXPECT_THROW(bus->wdm_channel(false, 0), xptn_out_of_range);

    // The rate starts at 2, so reading 4 after the write shows that the setting really changed.
    EXPECT_EQ(bus->sample_rate(), 2);
    bus->set_sample_rate(4);
    bus->set_clock_source(3);
    bus->set_buffer_size(256);
    bus->set_operating_mode(1);
    bus->ready_wait();
    EXPECT_EQ(bus->sample_rate(), 4);
    EXPECT_EQ(bus->clock_source(), 3);
    EXPECT_EQ(bus->buffer_size(), 256);
    EXPECT_EQ(bus->operating_mode(), 1);

    // This change starts in the driver and not in a kit call, so it is delivered before the kit is
    // asked for the new mask.
    driver.driverChangesSetting(kBus, BusSetting::speakerMask, 0x3F);
    driver.deliverPending();
    EXPECT_EQ(bus->speaker_mask(), 0x3F);
}

// The two delays lie on either side of the limit: half of kReadyTimeoutMs must be waited out, and
// twice that must end in the timeout error. Each delay is set before the setting change and the
// wait that it is meant for.
TEST(KitStepped, AReadyDelayBeyondTheWaitsTimeOutTimesOut)
{
    SimulatedDriver driver(Delivery::stepped);
    driver.addBus(kBus, true);
    auto kit = Zyk::makeShared<test_system>(driver);
    kit->open();
    auto bus = kit->buses().front();
    driver.setReadyDelay(kBus, test_bus::kReadyTimeoutMs / 2);
    bus->set_buffer_size(128);
    EXPECT_NO_THROW(bus->ready_wait());
    driver.setReadyDelay(kBus, test_bus::kReadyTimeoutMs * 2);
    bus->set_clock_source(1);
    EXPECT_THROW(bus->ready_wait(), xptn_device_timeout);
}

// The simulated driver, except that it may claim a list or a name longer than any bus has.
class BoastingDriver final : public Zyk::FireWire::IFireWireDriver
{
public:
    SimulatedDriver simulation{Delivery::stepped};
    // A nonzero value replaces only the reported count or length. The simulation's lists are
    // filled as usual, so a claim can exceed the entries actually written.
    uint32 buses = 0, devices = 0, names = 0, nameBytes = 0; // 0: the simulation's own answer

    Zyk::tresult open(Zyk::FireWire::IDriverEvents* events, uint32* version) override
    {
        return simulation.open(events, version);
    }
    void close() override { simulation.close(); }
    Zyk::tresult getBuses(uint32* ids, uint32 capacity, uint32* count) override
    {
        // The simulation answers first and the count is overwritten afterwards, so the result code
        // and the entries stay its own.
        const Zyk::tresult result = simulation.getBuses(ids, capacity, count);
        *count = buses ? buses : *count;
        return result;
    }
    Zyk::tresult getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count) override
    {
        const Zyk::tresult result = simulation.getDevices(bus, guids, capacity, count);
        *count = devices ? devices : *count;
        return result;
    }
    Zyk::tresult getSetting(uint32 bus, BusSetting setting, int32* value) override
    {
        return simulation.getSetting(bus, setting, value);
    }
    Zyk::tresult setSetting(uint32 bus, BusSetting setting, int32 value) override
    {
        return simulation.setSetting(bus, setting, value);
    }
    Zyk::tresult waitReady(uint32 bus, uint32 timeoutMs) override
    {
        return simulation.waitReady(bus, timeoutMs);
    }
    Zyk::tresult countChannelNames(uint32 bus, bool direction, uint32* count) override
    {
        const Zyk::tresult result = simulation.countChannelNames(bus, direction, count);
        *count = names ? names : *count;
        return result;
    }
    Zyk::tresult getChannelName(uint32 bus, bool direction, uint32 index, char* name, uint32 capacity,
                                uint32* length) override
    {
        // With a claim set, only the length is reported and the name buffer is left untouched.
        if (!nameBytes)
            return simulation.getChannelName(bus, direction, index, name, capacity, length);
        *length = nameBytes;
        return Zyk::kResultOk;
    }
    Zyk::tresult getWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32* channel) override
    {
        return simulation.getWdmChannel(bus, direction, endpoint, channel);
    }
    Zyk::tresult setWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel) override
    {
        return simulation.setWdmChannel(bus, direction, endpoint, channel);
    }
    Zyk::tresult readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count) override
    {
        return simulation.readQuadlets(bus, guid, offset, quadlets, count);
    }
    Zyk::tresult writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                               uint32 count) override
    {
        return simulation.writeQuadlets(bus, guid, offset, quadlets, count);
    }
};

TEST(KitAnswers, ListsAndNamesLongerThanAnyBusHasAreRefusedByName)
{
    struct Case
    {
        const char* name;
        // A pointer to member selects which of the driver's claims a case raises, so one loop can
        // serve all four limits.
        uint32 BoastingDriver::*claim;
        uint32 largest; // still taken
        std::function<void(test_system&)> act;
    };
    const auto firstBus = [](test_system& kit) { return kit.buses().front(); };
    // Each action makes the kit ask the driver for the list concerned. For devices that is a
    // devicesUpdated notification, sent by hand to the first bus.
    const Case cases[] = {
        {"buses", &BoastingDriver::buses, test_system::kMaxBuses, [](test_system& kit) { kit.refresh(); }},
        {"devices", &BoastingDriver::devices, test_bus::kMaxDevices,
         [&](test_system& kit) { firstBus(kit)->notify(bus_notification::devicesUpdated, 0, 0); }},
        {"channel names", &BoastingDriver::names, test_bus::kMaxChannelNames,
         [&](test_system& kit) { firstBus(kit)->channel_names(true); }},
        {"name bytes", &BoastingDriver::nameBytes, test_bus::kMaxChannelNameBytes,
         [&](test_system& kit) { firstBus(kit)->channel_names(false); }},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        // Every case gets its own driver, declared ahead of the kit so that it is destroyed after
        // it.
        BoastingDriver driver;
        driver.simulation.addBus(kBus, true);
        driver.simulation.plugDevice(kBus, 3);
        auto kit = Zyk::makeShared<test_system>(driver);
        kit->open();
        // A name is asked only of a list that has one.
        if (each.claim == &BoastingDriver::nameBytes)
            driver.names = 1;
        driver.*each.claim = each.largest;
        // The largest answer a bus may give is read (the simulation fills what it has).
        try
        {
            // Only a refusal for size counts as a failure here. Other kit errors are let through,
            // because a claim of the full limit covers entries the simulation never filled.
            each.act(*kit);
        }
        catch (const xptn_answer_too_large&)
        {
            ADD_FAILURE() << "refused " << each.largest;
        }
        catch (const tcat::exception::base&)
        {
        }
        // One past the limit is the smallest claim that must be refused, so together with the
        // round above it pins the boundary exactly.
        driver.*each.claim = each.largest + 1;
        try
        {
            each.act(*kit);
            ADD_FAILURE() << "took " << each.largest + 1;
        }
        catch (const xptn_answer_too_large& error)
        {
            EXPECT_STREQ(error.description(), "driver answer too large");
        }
        // The largest 32-bit count: any arithmetic on it before the check, such as adding one,
        // would wrap round to a small number and let it through.
        driver.*each.claim = 0xFFFFFFFF;
        EXPECT_THROW(each.act(*kit), xptn_answer_too_large);
        // Back to the simulation's own answers before the kit is closed.
        driver.*each.claim = 0;
        kit->close();
    }
}

} // namespace
