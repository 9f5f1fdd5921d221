// The glue's bus and device listeners on the simulated driver, in both delivery modes: every
// notification reaches its listener operation, attach and detach run inside add and remove,
// unmounting tells the devices first, and listeners that come and go during a fan-out.
#include "hwaccess/korviadevice/kit/thesystem.h"
#include "platform/firewire/simulateddriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Vantorin::QX;
using tcat::dice::reference;
using Zyk::FireWire::BusNotification;
using Zyk::FireWire::BusSetting;
using Zyk::FireWire::DeviceNotification;
using Zyk::FireWire::SimulatedDriver;
using Delivery = SimulatedDriver::Delivery;

constexpr uint32 kBus = 1;
// The low word shifted right by 22 bits gives the model code: 0x05800000 >> 22 is 0x16. Adding 1,
// as the device-arrival row does, therefore leaves the model code alone.
constexpr Zyk::uint64 kGuid = 0x0001000005800000ull; // model code 0x16

// One log shared by every recorder of a test, so that the order across listeners shows.
class Log
{
public:
    // Locked because a recorder may log on the thread that delivers while the test's own thread
    // takes the lines.
    void add(std::string line)
    {
        std::lock_guard guard(lock);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> take()
    {
        std::lock_guard guard(lock);
        // Leaves the log empty, so each check sees only what was logged since the previous take.
        return std::exchange(lines, {});
    }

private:
    std::mutex lock;
    std::vector<std::string> lines;
};

// Logs each operation as its name, a space and the operation, so that "a sample_rate_changed"
// shows both who was called and in what order.
class BusRecorder : public bus_listener
{
public:
    BusRecorder(Log& log, std::string name) : log(log), name(std::move(name)) {}
    ~BusRecorder() override
    {
        // bus() is empty after a detach, so a recorder already removed skips this. The removal
        // calls detached while the object is still a BusRecorder, so the override runs with log
        // and name intact; the log has to outlive the recorder.
        if (auto held = bus())
            held->remove_listener(this);
    }

    // Lets a test change the list of listeners from inside a fan-out. Left empty, the recorder
    // only logs.
    std::function<void()> onSampleRate; // runs inside the notification

    void attached(reference<event_bus> bus) override
    {
        // The base must see the reference too, since the tests expect bus() to return this bus
        // once the listener is attached.
        bus_listener::attached(std::move(bus));
        record("attached");
    }
    void detached() override
    {
        bus_listener::detached();
        record("detached");
    }
    void driver_status_changed() override { record("driver_status_changed"); }
    void sample_rate_changed() override
    {
        // Logged before the hook runs, so whatever the hook causes, such as another listener's
        // attached, comes after this line.
        record("sample_rate_changed");
        if (onSampleRate)
            onSampleRate();
    }
    void clock_source_changed() override { record("clock_source_changed"); }
    void name_changed() override { record("name_changed"); }
    void bus_status_changed() override { record("bus_status_changed"); }
    void devices_updated() override { record("devices_updated"); }
    void configuration_reloaded() override { record("configuration_reloaded"); }
    void bus_status2_changed() override { record("bus_status2_changed"); }
    void mode_changed() override { record("mode_changed"); }
    void driver_status2_changed() override { record("driver_status2_changed"); }
    void driver_status3_changed() override { record("driver_status3_changed"); }
    void driver_status4_changed() override { record("driver_status4_changed"); }
    void driver_status5_changed() override { record("driver_status5_changed"); }
    void driver_status6_changed() override { record("driver_status6_changed"); }
    void driver_status7_changed() override { record("driver_status7_changed"); }
    void speaker_mask_changed() override { record("speaker_mask_changed"); }
    void channel_map_changed(bool direction, uint32 index) override
    {
        // The bool prints as 1 or 0: direction true with index 5 gives "channel_map_changed 1 5".
        record("channel_map_changed " + std::to_string(direction) + " " + std::to_string(index));
    }
    void buffer_size_changed() override { record("buffer_size_changed"); }
    void bus_status3_changed() override { record("bus_status3_changed"); }

private:
    Log& log;
    const std::string name;
    void record(const std::string& what) { log.add(name + " " + what); }
};

// The device counterpart of BusRecorder, with the same removal on destruction and the same line
// format.
class DeviceRecorder : public device_listener
{
public:
    DeviceRecorder(Log& log, std::string name) : log(log), name(std::move(name)) {}
    ~DeviceRecorder() override
    {
        if (auto held = device())
            held->remove_listener(this);
    }

    void attached(reference<event_device> device) override
    {
        device_listener::attached(std::move(device));
        record("attached");
    }
    void detached() override
    {
        device_listener::detached();
        record("detached");
    }
    void status1_changed() override { record("status1_changed"); }
    void status2_changed() override { record("status2_changed"); }
    void status3_changed() override { record("status3_changed"); }
    void status4_changed() override { record("status4_changed"); }
    void status5_changed() override { record("status5_changed"); }
    void status6_changed() override { record("status6_changed"); }
    void status7_changed() override { record("status7_changed"); }
    void status8_changed() override { record("status8_changed"); }
    void status9_changed() override { record("status9_changed"); }
    void message(uint32 arg1, uint32 arg2) override
    {
        record("message " + std::to_string(arg1) + " " + std::to_string(arg2));
    }

private:
    Log& log;
    const std::string name;
    void record(const std::string& what) { log.add(name + " " + what); }
};

// Opens a kit on a simulated driver with one bus and one device. Every test runs once for each
// delivery mode, so no test may assume which thread a notification arrives on.
class FanOutTest : public ::testing::TestWithParam<Delivery>
{
protected:
    // Declared first and so destroyed last: the kit is built on this driver and must be gone
    // before it.
    SimulatedDriver driver{GetParam()};
    reference<TheSystem> kit;
    reference<event_bus> bus;
    Log log;

    void SetUp() override
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kGuid);
        // Eight entries leave room for index 5, which the channel map row changes.
        driver.setWdmMapSize(kBus, true, 8);
        kit = Zyk::makeShared<TheSystem>(driver);
        kit->open();
        // Needs the bus to have been added to the driver before the kit opened; front() on an
        // empty list is undefined.
        bus = kit->buses().front();
    }
    void TearDown() override
    {
        // The test body has ended by now, so its local recorders are destroyed and have taken
        // themselves off the bus. The fixture then gives up its own reference before the kit
        // closes.
        bus = nullptr;
        kit->close();
    }
};

// The name generator makes test names end in threaded or stepped instead of an index, so a failure
// shows its delivery mode.
INSTANTIATE_TEST_SUITE_P(Delivery, FanOutTest, ::testing::Values(Delivery::threaded, Delivery::stepped),
                         [](const auto& info)
                         { return info.param == Delivery::threaded ? "threaded" : "stepped"; });

TEST_P(FanOutTest, EveryBusNotificationReachesItsListenerOperation)
{
    struct Row
    {
        // A function rather than a code, because some operations are provoked by changing a
        // setting, plugging in a device or changing a channel, not by raising a bare notification.
        std::function<void(SimulatedDriver&)> raise;
        const char* operation;
    };
    // Captures by value: the returned function runs long after code, a and b have gone out of
    // scope.
    auto raw = [](BusNotification code, uint32 a = 0, uint32 b = 0)
    { return [=](SimulatedDriver& d) { d.raiseBusNotification(kBus, code, a, b); }; };
    auto setting = [](BusSetting which, Zyk::int32 value)
    { return [=](SimulatedDriver& d) { d.driverChangesSetting(kBus, which, value); }; };
    // The rows share one bus and run in order, and what they leave behind is checked after the
    // loop: sample rate 4, channel 5 mapped to 1 and a second device.
    const Row rows[] = {
        {raw(BusNotification::driverStatus), "driver_status_changed"},
        {setting(BusSetting::sampleRate, 4), "sample_rate_changed"},
        {setting(BusSetting::clockSource, 2), "clock_source_changed"},
        {raw(BusNotification::name), "name_changed"},
        {raw(BusNotification::busStatus), "bus_status_changed"},
        {[](SimulatedDriver& d) { d.plugDevice(kBus, kGuid + 1); }, "devices_updated"},
        {raw(BusNotification::configurationReloaded), "configuration_reloaded"},
        {raw(BusNotification::busStatus2), "bus_status2_changed"},
        {setting(BusSetting::operatingMode, 2), "mode_changed"},
        {raw(BusNotification::driverStatus2), "driver_status2_changed"},
        {raw(BusNotification::driverStatus3), "driver_status3_changed"},
        {raw(BusNotification::driverStatus4), "driver_status4_changed"},
        {raw(BusNotification::driverStatus5), "driver_status5_changed"},
        {raw(BusNotification::driverStatus6), "driver_status6_changed"},
        {raw(BusNotification::driverStatus7), "driver_status7_changed"},
        {setting(BusSetting::speakerMask, 3), "speaker_mask_changed"},
        {[](SimulatedDriver& d) { d.driverChangesWdmChannel(kBus, true, 5, 1); }, "channel_map_changed 1 5"},
        {setting(BusSetting::bufferSize, 1024), "buffer_size_changed"},
        {raw(BusNotification::busStatus3), "bus_status3_changed"},
    };
    BusRecorder listener(log, "bus");
    bus->add_listener(&listener);
    // Drops the "bus attached" line, so that the first row starts from an empty log.
    log.take();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.operation);
        row.raise(driver);
        // The check that follows takes the log at once, so what the row raised must have been
        // delivered by then, in either mode.
        driver.deliverPending();
        // Compares the whole log, so a second call or a call of another operation fails the row
        // just as a missing one does.
        EXPECT_EQ(log.take(), (std::vector<std::string>{std::string("bus ") + row.operation}));
    }
    EXPECT_EQ(bus->sample_rate(), 4);
    EXPECT_EQ(bus->wdm_channel(true, 5), 1);
    EXPECT_TRUE(bus->find(kGuid + 1)); // the kit updated its list before telling the listener
}

TEST_P(FanOutTest, EveryDeviceNotificationReachesItsListenerOperation)
{
    struct Row
    {
        DeviceNotification code;
        const char* operation;
    };
    const Row rows[] = {
        {DeviceNotification::status1, "status1_changed"}, {DeviceNotification::status2, "status2_changed"},
        {DeviceNotification::status3, "status3_changed"}, {DeviceNotification::status4, "status4_changed"},
        {DeviceNotification::status5, "status5_changed"}, {DeviceNotification::status6, "status6_changed"},
        {DeviceNotification::status7, "status7_changed"}, {DeviceNotification::status8, "status8_changed"},
        {DeviceNotification::status9, "status9_changed"}, {DeviceNotification::message, "message 6 7"},
    };
    DeviceRecorder listener(log, "device");
    bus->find(kGuid)->add_listener(&listener);
    log.take();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.operation);
        // Every row sends 6 and 7, but only message passes them on; the status rows expect the
        // bare operation name.
        driver.raiseDeviceNotification(kBus, kGuid, row.code, 6, 7);
        driver.deliverPending();
        EXPECT_EQ(log.take(), (std::vector<std::string>{std::string("device ") + row.operation}));
    }
}

TEST_P(FanOutTest, AttachedRunsBeforeAddReturnsAndDetachedBeforeRemoveReturns)
{
    BusRecorder busListener(log, "bus");
    bus->add_listener(&busListener);
    // Nothing is delivered between the add and this check: attached runs on the calling thread,
    // inside add_listener.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"bus attached"}));
    EXPECT_EQ(busListener.bus().get(), bus.get());
    bus->remove_listener(&busListener);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"bus detached"}));
    EXPECT_FALSE(busListener.bus());

    auto device = bus->find(kGuid);
    DeviceRecorder deviceListener(log, "device");
    device->add_listener(&deviceListener);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"device attached"}));
    EXPECT_EQ(deviceListener.device().get(), device.get());
    device->remove_listener(&deviceListener);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"device detached"}));
    EXPECT_FALSE(deviceListener.device());

    // Removed, neither hears anything more.
    driver.raiseBusNotification(kBus, BusNotification::name, 0, 0);
    // Either recorder would log its notification if it were still in a list, so the empty log
    // covers both the bus and the device.
    driver.raiseDeviceNotification(kBus, kGuid, DeviceNotification::status1, 0, 0);
    driver.deliverPending();
    EXPECT_TRUE(log.take().empty());
}

TEST_P(FanOutTest, UnmountTellsTheDevicesBeforeTheBusListenersAndMountAttachesAgain)
{
    BusRecorder busListener(log, "bus");
    DeviceRecorder deviceListener(log, "device");
    bus->add_listener(&busListener);
    bus->find(kGuid)->add_listener(&deviceListener);
    log.take();

    driver.unmountBus(kBus);
    driver.deliverPending();
    // The bus runs the kit's unmount, which tells the devices, before it fans detached out to its
    // own listeners; hence the device's line comes first.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"device detached", "bus detached"}));
    EXPECT_FALSE(busListener.bus());

    // The kit takes a returning bus interface in as a new bus object; mounting the one this
    // test still holds, by hand, shows the mount hook attaching its listeners again.
    driver.mountBus(kBus);
    // The unmount detached the listener but left it in the bus's list, so mounting the same object
    // reaches it without another add_listener.
    bus->mount();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"bus attached"}));
    EXPECT_EQ(busListener.bus().get(), bus.get());
    bus->remove_listener(&busListener);
}

// Covers the rules for a list that changes under a running fan-out: an added listener waits for
// the next one, a removed listener is skipped, and a listener may remove itself.
TEST_P(FanOutTest, ListenersAddedOrRemovedDuringAFanOut)
{
    BusRecorder a(log, "a"), b(log, "b"), c(log, "c"), d(log, "d"), e(log, "e");
    for (auto* each : {&a, &b, &c, &d})
        bus->add_listener(each);
    bool once = true;
    a.onSampleRate = [&]
    {
        // Changes the list on the first call only. The first exchange returns true and goes on;
        // later ones return false and leave, so the later fan-outs find a hook that does nothing.
        if (!std::exchange(once, false))
            return;
        bus->add_listener(&e);    // heard from the next fan-out on
        // The running fan-out still holds the old list a, b, c, d. It skips c because the removal
        // marked c's entry, and it never sees e. The removal passes over its own thread's calls,
        // so it does not wait for the call of a it is made from.
        bus->remove_listener(&c); // after a, before its turn
    };
    log.take();

    driver.driverChangesSetting(kBus, BusSetting::sampleRate, 1);
    driver.deliverPending();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a sample_rate_changed", "e attached", "c detached",
                                                    "b sample_rate_changed", "d sample_rate_changed"}));

    driver.driverChangesSetting(kBus, BusSetting::sampleRate, 3);
    driver.deliverPending();
    // The list is now a, b, d, e: e was appended at the end, so it is called last.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a sample_rate_changed", "b sample_rate_changed",
                                                    "d sample_rate_changed", "e sample_rate_changed"}));

    // A listener that removes itself during its call is not called again.
    b.onSampleRate = [&] { bus->remove_listener(&b); };
    // Two changes make two fan-outs. The first logs five lines, with b's own detached among them;
    // the second logs three, for a, d and e.
    driver.driverChangesSetting(kBus, BusSetting::sampleRate, 2);
    driver.driverChangesSetting(kBus, BusSetting::sampleRate, 4);
    driver.deliverPending();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a sample_rate_changed", "b sample_rate_changed",
                                                    "b detached", "d sample_rate_changed",
                                                    "e sample_rate_changed", "a sample_rate_changed",
                                                    "d sample_rate_changed", "e sample_rate_changed"}));
}

// A listener whose call blocks until the test lets it go, on the thread that fans out.
class BlockingListener : public bus_listener
{
public:
    // The promises come before the futures because members are initialised in declaration order
    // and each future is taken from its promise. This class does not remove itself on destruction,
    // so a test has to remove it before it goes out of scope.
    std::promise<void> entered;
    std::promise<void> release;
    std::promise<void> detaching;
    // Taken before any thread may set the promises.
    std::future<void> enteredSeen{entered.get_future()};
    std::shared_future<void> releaseSeen{release.get_future().share()};
    std::future<void> detachingSeen{detaching.get_future()};

    // The removal has begun: it tells the listener before it waits.
    void detached() override
    {
        bus_listener::detached();
        // A promise can be set only once and throws the second time, so a listener of this class
        // may be detached just once.
        detaching.set_value();
    }
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};

    void name_changed() override
    {
        // fetch_add returns the count before the call, so only the first call gets 0, reports its
        // entry and blocks. Later calls are counted and return at once, and entered is never set
        // twice.
        if (calls.fetch_add(1) == 0)
        {
            entered.set_value();
            releaseSeen.wait();
        }
        // Set after the wait, so a removal that came back while the call was still blocked would
        // read false.
        returned = true;
    }
};

TEST_P(FanOutTest, RemovalOnAnotherThreadReturnsOnlyAfterTheCallInFlightReturned)
{
    BlockingListener listener;
    bus->add_listener(&listener);
    driver.raiseBusNotification(kBus, BusNotification::name, 0, 0);
    // The stepped driver fans out on whichever thread delivers; here a thread of the test's own.
    std::thread stepper;
    // Delivering on the test's own thread would block inside the listener, before the line that
    // releases it is reached.
    if (GetParam() == Delivery::stepped)
        stepper = std::thread([&] { driver.deliverPending(); });
    // Makes sure the call is inside the listener before the removal starts; a removal that came
    // first would make the fan-out skip the listener, and nothing would be in flight.
    listener.enteredSeen.wait();

    // The async policy forces a second thread. A deferred task would not start until get(), and
    // the wait for detaching would never end.
    std::future<bool> removal = std::async(std::launch::async,
                                           [&]
                                           {
                                               bus->remove_listener(&listener);
                                               // Read straight after the removal: true shows that
                                               // the blocked call had returned by then.
                                               return listener.returned.load();
                                           });
    // The call is let go only once the removal has begun, so the two overlap. The fan-out calls
    // listeners without the kit's lock, which is why the removal can take that lock and call
    // detached while the call is blocked.
    listener.detachingSeen.wait();
    listener.release.set_value();
    EXPECT_TRUE(removal.get());
    if (stepper.joinable())
        stepper.join();
    driver.deliverPending();

    driver.raiseBusNotification(kBus, BusNotification::name, 0, 0);
    driver.deliverPending();
    // Still 1: the notification raised after the removal did not reach the listener.
    EXPECT_EQ(listener.calls.load(), 1);
}

// A call in flight deep inside fan-outs nested on one thread (a listener whose call notifies the
// bus again) holds a removal on another thread just the same, and once the removal returned the
// outer fan-outs do not call the listener as they unwind.
TEST_P(FanOutTest, RemovalWaitsForACallInFlightDeepInsideNestedFanOuts)
{
    // More than two blocks of eight slots. When the listener is called, twenty calls of nesting
    // are in progress in slots 0 to 19, so its own call marks slot 20, which is slot 4 of the
    // third block. The removal has to follow the chain of blocks to find it.
    constexpr int kNested = 20;
    class Nesting : public bus_listener
    {
    public:
        // Needs no atomic: only the fanning thread changes it, and the test reads it after joining
        // that thread.
        int depth = 0;
        void name_changed() override
        {
            // depth only grows, so call 21 finds it at 20 and returns, and the innermost fan-out
            // moves on to the blocking listener.
            if (depth == kNested)
                return;
            depth++;
            bus()->notify(tcat::dice::bus_notification::name, 0, 0);
        }
    } nesting;
    BlockingListener listener;
    bus->add_listener(&nesting);
    bus->add_listener(&listener); // called only once the innermost fan-out no longer nests
    // Notifies the bus directly instead of through the driver, so that all the nested fan-outs run
    // on this one thread in both delivery modes.
    std::thread fanning([&] { bus->notify(tcat::dice::bus_notification::name, 0, 0); });
    listener.enteredSeen.wait();

    std::future<std::pair<bool, int>> removal =
        std::async(std::launch::async,
                   [&]
                   {
                       bus->remove_listener(&listener);
                       // Noted at the moment the removal returns, to compare with the count once
                       // the outer fan-outs have unwound.
                       return std::pair(listener.returned.load(), listener.calls.load());
                   });
    listener.detachingSeen.wait();
    listener.release.set_value();
    const auto [returned, callsAtRemoval] = removal.get();
    EXPECT_TRUE(returned);
    fanning.join();
    EXPECT_EQ(nesting.depth, kNested);
    // Compared with the noted count rather than with 1: detaching is set before the entry is
    // marked removed, so an outer fan-out may still call the listener in between. Such calls are
    // allowed; calls after the removal returned are not.
    EXPECT_EQ(listener.calls.load(), callsAtRemoval);
    // nesting does not remove itself, and the bus outlives this block, so the list must not keep
    // its address.
    bus->remove_listener(&nesting);
}

// The family constructed last: the refresh ends with its device sync.
class SyncRecorder : public TheSystem::CurrentBusListener
{
public:
    int syncs = 0;
    void syncDevices() override { syncs++; }
};

TEST_P(FanOutTest, RefreshReloadsEveryBusThenSyncsTheCurrentBusListener)
{
    SyncRecorder family;
    // Set on the class and not on this kit, so it has to be cleared again before family goes out
    // of scope.
    TheSystem::setCurrentBusListener(&family);
    BusRecorder listener(log, "bus");
    bus->add_listener(&listener);
    log.take();

    kit->refresh();
    // Checked without delivering anything: refresh has told the listeners by the time it returns.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"bus configuration_reloaded"}));
    EXPECT_EQ(family.syncs, 1);

    SyncRecorder other;
    TheSystem::clearCurrentBusListener(&other); // not the current one: no effect
    kit->refresh();
    // The count went from 1 to 2, so clearing with other left family in place.
    EXPECT_EQ(family.syncs, 2);
    TheSystem::clearCurrentBusListener(&family);
    kit->refresh();
    // No longer current, family is not told of the third refresh and stays at 2.
    EXPECT_EQ(family.syncs, 2);
    bus->remove_listener(&listener);
}

// Threads adding and removing listeners while the driver notifies: each listener is called only
// between its add and its removal (ThreadSanitizer watches the rest).
TEST_P(FanOutTest, ListenersComeAndGoOnSeveralThreadsWhileTheDriverNotifies)
{
    constexpr int kThreads = 4;
    // Four threads of 100 rounds make 400 additions and removals, all against one bus.
    constexpr int kRounds = 100;
    class Counting : public bus_listener
    {
    public:
        std::atomic<bool> listening{false};
        std::atomic<int> strays{0};
        void name_changed() override
        {
            // listening covers the whole time from before the add to after the removal, so a call
            // that finds it false came outside that span.
            if (!listening)
                strays++;
        }
    };
    std::atomic<bool> done{false};
    std::thread notifier(
        [&]
        {
            while (!done)
            {
                driver.raiseBusNotification(kBus, BusNotification::name, 0, 0);
                // In stepped mode this is where the fan-outs run, so the calls are made on the
                // notifier thread while the workers remove listeners on theirs.
                driver.deliverPending();
            }
        });
    std::vector<std::thread> workers;
    std::atomic<int> strays{0};
    for (int t = 0; t < kThreads; t++)
        workers.emplace_back(
            [&]
            {
                for (int round = 0; round < kRounds; round++)
                {
                    // Made anew and freed in each round, so a call that came after its removal
                    // could also touch freed memory.
                    auto listener = std::make_unique<Counting>();
                    // Set before the add, because a fan-out on another thread may call the
                    // listener before add_listener has returned.
                    listener->listening = true;
                    bus->add_listener(listener.get());
                    bus->remove_listener(listener.get());
                    // Cleared only after the removal returned. Clearing it earlier would count
                    // calls still in flight, which are allowed, as strays.
                    listener->listening = false;
                    strays += listener->strays.load();
                }
            });
    for (auto& each : workers)
        each.join();
    // Set once the workers are finished, so notifications keep coming through all their rounds.
    // The notifier is joined before the locals it uses go away.
    done = true;
    notifier.join();
    EXPECT_EQ(strays.load(), 0);
}

} // namespace
