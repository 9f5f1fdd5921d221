/*
 * Simulates a FireWire driver in memory: buses with settings, channel names and WDM maps, and
 * devices whose registers are a map of quadlets, all held in one State behind one mutex. Quadlet
 * reads and writes pass through State::access, which hands them to a memory handler, or runs the
 * test's hook and then touches the stored bytes. Mounting, plugging and driver changes alter the
 * same state and call raise, which queues an event for the client. Queued events reach the
 * client's IDriverEvents with the lock released, from two threads in threaded mode or inside
 * deliverPending in stepped mode. Events raised before open are dropped, so a client that wants
 * them must open first; close stops the threads and empties the queues.
 */
#include "platform/firewire/simulateddriver.h"

#include "platform/firewire/busorder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zyk::FireWire
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr uint32 kQuadletBytes = 4;
// Size of the failures array, which is indexed by the Failure value: an enumerator added there
// needs this raised too, or its flag lies past the end.
constexpr uint32 kFailureCount = 5;
constexpr int32 kInitialSampleRateCode = 2;
constexpr int32 kInitialBufferSizeSamples = 512;

// Sparse: a quadlet takes room once it is written, and a missing entry reads as 0.
struct SimDevice
{
    // Quadlet index (offset / 4) to its bytes in bus order.
    std::map<uint32, std::array<uint8, kQuadletBytes>> memory;
};

// Entries are never erased from State::buses; unmounting clears the flag and keeps the settings,
// names and devices for the next mount.
struct SimBus
{
    // Changes together with the bus's entry in State::mountOrder: true exactly while the id is
    // listed there.
    bool mounted = false;
    std::map<uint64, SimDevice> devices; // ascending GUID
    // Indexed by the BusSetting value, so the initialisers must stay in the order of its
    // enumerators.
    int32 settings[kBusSettingCount] = {kInitialSampleRateCode, 0, kInitialBufferSizeSamples, 0, 0};
    // Indexed by the direction flag, false as 0 and true as 1; wdmMaps is too.
    std::vector<std::string> names[2];
    std::vector<int32> wdmMaps[2];
    uint32 readyDelayMs = 0;
    // Moment from which the bus counts as ready. It starts at the clock's epoch, so a bus that was
    // never reconfigured is ready at once.
    Clock::time_point readyAt{};
};

// Picks the code a client receives when the driver itself changes a setting; a value outside the
// listed settings falls through to driverStatus.
BusNotification notificationOf(BusSetting setting)
{
    switch (setting)
    {
    case BusSetting::sampleRate:
        return BusNotification::sampleRate;
    case BusSetting::clockSource:
        return BusNotification::clockSource;
    case BusSetting::bufferSize:
        return BusNotification::bufferSize;
    case BusSetting::operatingMode:
        return BusNotification::operatingMode;
    case BusSetting::speakerMask:
        return BusNotification::speakerMask;
    }
    return BusNotification::driverStatus;
}

// Decides the thread in threaded mode: changes of the bus and device lists go to the arrival
// thread, and other kinds, deviceChanged among them, to the notification thread.
bool isArrival(DriverEvent::Kind kind)
{
    return kind == DriverEvent::busArrived || kind == DriverEvent::busRemoved ||
           kind == DriverEvent::devicesChanged;
}

} // namespace

struct SimulatedDriver::State
{
    explicit State(Delivery delivery) : delivery(delivery) {}

    const Delivery delivery;
    mutable std::mutex lock;
    std::condition_variable queued;    // an event was queued, or the threads must stop
    std::condition_variable delivered; // an event was delivered
    std::condition_variable settled;   // a bus may have become ready, or the driver closes

    std::map<uint32, SimBus> buses;
    // Ids of the mounted buses in the order they were mounted, which is the order getBuses
    // reports; a bus unmounted and mounted again moves to the end.
    std::vector<uint32> mountOrder;
    bool failures[kFailureCount] = {};
    TransactionHook hook = nullptr;
    void* hookContext = nullptr;

    struct MemoryRange
    {
        uint64 guid;
        uint32 offset;
        uint32 bytes;
        IMemoryHandler* handler;
    };
    // Searched from the front, so where ranges overlap the one registered first wins. The handlers
    // are not owned: whoever registers one keeps it alive until it is taken back with null.
    std::vector<MemoryRange> memoryRanges;
    // Counts calls into all handlers together, so taking back one range also waits for calls
    // running in another.
    int handlerCalls = 0;                 // calls into a memory handler in progress
    std::condition_variable handlersIdle; // handlerCalls came down to 0

    IDriverEvents* events = nullptr;
    bool isOpen = false;
    bool stopping = false;
    // Stepped mode uses only arrivals, so that events arrive in the order raised.
    std::deque<DriverEvent> arrivals;
    std::deque<DriverEvent> notifications;
    // raisedCount and deliveredCount run on across close and open; only their distance matters,
    // and close makes them equal.
    uint64 raisedCount = 0;
    uint64 deliveredCount = 0;
    std::thread arrivalThread;
    std::thread notificationThread;

    // Called under the lock.
    SimBus* mountedBus(uint32 id)
    {
        auto found = buses.find(id);
        return found != buses.end() && found->second.mounted ? &found->second : nullptr;
    }
    // Creates the bus, unmounted and with default settings, when the id is new; mountedBus by
    // contrast never adds an entry.
    SimBus& configuredBus(uint32 id) { return buses[id]; }

    // Called under the lock. Events raised while nobody has the driver open are lost, as a
    // real driver's are.
    void raise(const DriverEvent& event)
    {
        if (!isOpen)
            return;
        if (delivery == Delivery::threaded && !isArrival(event.kind))
            notifications.push_back(event);
        else
            arrivals.push_back(event);
        raisedCount++;
        // Both delivery threads wait on this one condition, so waking a single thread could pick
        // the one whose queue is still empty and leave the event lying.
        queued.notify_all();
    }

    // Body of a delivery thread, which serves one queue until close sets stopping. Stopping is
    // tested before the queue is read, so events still waiting at that point are not delivered.
    void run(std::deque<DriverEvent>& queue)
    {
        std::unique_lock guard(lock);
        for (;;)
        {
            queued.wait(guard, [&] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            // The event is copied and popped before the lock is released, because other threads
            // may push to or clear the queue during the callback.
            const DriverEvent event = queue.front();
            queue.pop_front();
            IDriverEvents* sink = events;
            // The client's callback may call back into the driver, whose methods take this lock;
            // holding it here would deadlock.
            guard.unlock();
            sink->driverEvent(event);
            guard.lock();
            // Counted after the callback has returned, so a waiting deliverPending knows the
            // client is done with the event, not merely that it left the queue.
            deliveredCount++;
            delivered.notify_all();
        }
    }

    // The handler owning any byte of count quadlets from offset of the device; under the lock.
    IMemoryHandler* handlerFor(uint64 guid, uint32 offset, uint32 count) const
    {
        // The sums are made in 64 bits so that a range ending at the top of the 32-bit offsets
        // does not wrap. Example: with a handler on 16 bytes from 256, two quadlets from 252 cover
        // 252 to 260 and go to it, since 252 < 272 and 256 < 260; one quadlet from 252 ends at 256
        // and does not.
        const uint64 first = offset;
        const uint64 end = first + uint64(count) * kQuadletBytes;
        for (const MemoryRange& range : memoryRanges)
            if (range.guid == guid && first < uint64(range.offset) + range.bytes && range.offset < end)
                return range.handler;
        return nullptr;
    }

    // One transaction of count quadlets from offset. When a handler owns any byte of them it
    // goes wholly to the handler (toHandler), outside the lock. Otherwise work runs on the
    // device under the lock; with the test's hook set, the hook runs first without the lock and
    // the device is found again after it: a device unplugged meanwhile answers kResultNoDevice,
    // never memory that is gone. Every quadlet the kit reads or writes comes through here, so
    // the common case (no handler, no hook) takes the lock once and finds the device once.
    template <class Call, class Work>
    tresult access(uint32 busId, uint64 guid, uint32 offset, uint32 count, Failure failure, Call&& toHandler,
                   Work&& work)
    {
        IMemoryHandler* handler = nullptr;
        TransactionHook hookNow = nullptr;
        void* context = nullptr;
        {
            // The checks run in a fixed order, and the first that fails gives the answer: not
            // open, no bus, no device, injected failure. A handler is reached only when the device
            // is plugged into a mounted bus.
            std::lock_guard guard(lock);
            handler = handlerFor(guid, offset, count);
            if (!isOpen)
                return kResultNotOpen;
            SimBus* bus = mountedBus(busId);
            if (!bus)
                return kResultNoBus;
            auto device = bus->devices.find(guid);
            if (device == bus->devices.end())
                return kResultNoDevice;
            if (failures[static_cast<int>(failure)])
                return kResultAccessFailed;
            // Counted under the same lock that found the handler. Otherwise setMemoryHandler could
            // see 0 between the lookup and the call, and let the handler's owner go too early.
            if (handler)
                handlerCalls++;
            else if (!hook)
            {
                work(device->second);
                return kResultOk;
            }
            else
            {
                // Hook and context are copied as a pair, because setTransactionHook may replace
                // both once the lock is released.
                hookNow = hook;
                context = hookContext;
            }
        }
        if (handler)
        {
            // The handler's own error code is not passed on: any result but kResultOk becomes
            // kResultAccessFailed.
            const tresult result = toHandler(*handler) == kResultOk ? kResultOk : kResultAccessFailed;
            std::lock_guard guard(lock);
            if (--handlerCalls == 0)
                handlersIdle.notify_all();
            return result;
        }
        hookNow(context);
        std::lock_guard guard(lock);
        // The hook may have unmounted the bus or unplugged the device, so the iterator from the
        // first lookup must not be used again.
        SimBus* bus = mountedBus(busId);
        if (!bus)
            return kResultNoBus;
        auto device = bus->devices.find(guid);
        if (device == bus->devices.end())
            return kResultNoDevice;
        work(device->second);
        return kResultOk;
    }
};

SimulatedDriver::SimulatedDriver(Delivery delivery) : state(std::make_unique<State>(delivery)) {}

SimulatedDriver::~SimulatedDriver()
{
    close();
}

tresult SimulatedDriver::open(IDriverEvents* events, uint32* version)
{
    std::lock_guard guard(state->lock);
    // One client at a time: a second open without a close between is refused. Null events are
    // refused because delivery calls through the pointer unchecked.
    if (state->isOpen || !events || state->failures[static_cast<int>(Failure::open)])
        return kResultNoDriver;
    state->events = events;
    state->isOpen = true;
    // Must be cleared before the threads start: after an earlier close it is still true, and run
    // would return at once.
    state->stopping = false;
    // A mismatch still opens the driver; the client has to compare the number itself. version may
    // be null.
    if (version)
        *version = state->failures[static_cast<int>(Failure::versionMismatch)] ? kDriverInterfaceVersion + 1
                                                                               : kDriverInterfaceVersion;
    if (state->delivery == Delivery::threaded)
    {
        state->arrivalThread = std::thread([this] { state->run(state->arrivals); });
        state->notificationThread = std::thread([this] { state->run(state->notifications); });
    }
    return kResultOk;
}

void SimulatedDriver::close()
{
    {
        std::lock_guard guard(state->lock);
        // Makes a second close do nothing, so the destructor may follow an explicit close.
        if (!state->isOpen)
            return;
        state->isOpen = false;
        state->stopping = true;
        state->arrivals.clear();
        state->notifications.clear();
        state->queued.notify_all();
        state->settled.notify_all();
    }
    // Joined with the lock released, since run needs it to see stopping and return. An event
    // called from one of these threads would make the thread join itself, hence the rule that
    // close is not called from inside an event.
    if (state->arrivalThread.joinable())
        state->arrivalThread.join();
    if (state->notificationThread.joinable())
        state->notificationThread.join();
    // Only after the joins is no callback left that could use events or raise deliveredCount
    // behind the assignment below.
    std::lock_guard guard(state->lock);
    state->events = nullptr;
    // Nothing is left to deliver: a waiting deliverPending returns.
    state->deliveredCount = state->raisedCount;
    state->delivered.notify_all();
}

tresult SimulatedDriver::getBuses(uint32* ids, uint32 capacity, uint32* count)
{
    std::lock_guard guard(state->lock);
    if (!state->isOpen)
        return kResultNotOpen;
    // The count is the full number even when fewer ids fit: three buses with capacity 2 fill two
    // ids and report 3, so the caller can tell that the list was cut.
    const auto& order = state->mountOrder;
    for (uint32 i = 0; i < order.size() && i < capacity; i++)
        ids[i] = order[i];
    *count = static_cast<uint32>(order.size());
    return kResultOk;
}

tresult SimulatedDriver::getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    uint32 n = 0;
    for (const auto& device : found->devices)
    {
        // As in getBuses, devices beyond capacity are counted but not stored; the GUIDs come in
        // ascending order.
        if (n < capacity)
            guids[n] = device.first;
        n++;
    }
    *count = n;
    return kResultOk;
}

tresult SimulatedDriver::getSetting(uint32 bus, BusSetting setting, int32* value)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    *value = found->settings[static_cast<uint32>(setting)];
    return kResultOk;
}

tresult SimulatedDriver::setSetting(uint32 bus, BusSetting setting, int32 value)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    found->settings[static_cast<uint32>(setting)] = value;
    // These two settings, like a WDM map change, make the bus unready for the configured delay,
    // counted from now. No event is raised for a change the client makes itself.
    if (setting == BusSetting::clockSource || setting == BusSetting::bufferSize)
        found->readyAt = Clock::now() + std::chrono::milliseconds(found->readyDelayMs);
    return kResultOk;
}

tresult SimulatedDriver::waitReady(uint32 bus, uint32 timeoutMs)
{
    std::unique_lock guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    if (state->failures[static_cast<int>(Failure::readyWait)])
        return kResultTimeout;
    // Example in stepped mode: 50 ms after a setting change with a delay of 200 ms, a time-out of
    // 100 ms answers kResultTimeout and one of 300 ms answers kResultOk, both at once.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Stepped mode lets no time pass: the bus is ready when its delay fits the time-out.
    if (state->delivery == Delivery::stepped)
        return found->readyAt <= deadline ? kResultOk : kResultTimeout;
    const Clock::time_point until = std::min(found->readyAt, deadline);
    // Loops because a condition variable may wake early; close ends it through stopping. found
    // stays valid while the wait releases the lock, as buses are never erased.
    while (Clock::now() < until && !state->stopping)
        state->settled.wait_until(guard, until);
    // readyAt is read afresh: a setting changed during the wait may have moved it past until, and
    // the bus is then not ready.
    return Clock::now() >= found->readyAt ? kResultOk : kResultTimeout;
}

tresult SimulatedDriver::countChannelNames(uint32 bus, bool direction, uint32* count)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    *count = static_cast<uint32>(found->names[direction].size());
    return kResultOk;
}

tresult SimulatedDriver::getChannelName(uint32 bus, bool direction, uint32 index, char* name, uint32 capacity,
                                        uint32* length)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    const auto& names = found->names[direction];
    if (index >= names.size())
        return kResultOutOfRange;
    const std::string& text = names[index];
    *length = static_cast<uint32>(text.size());
    // Strictly greater, to leave room for the terminating zero: a name of 4 characters needs
    // capacity 5. With less, name is left untouched and length still tells the size to ask for.
    if (capacity > text.size())
        std::memcpy(name, text.c_str(), text.size() + 1);
    return kResultOk;
}

tresult SimulatedDriver::getWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32* channel)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    const auto& map = found->wdmMaps[direction];
    if (endpoint >= map.size())
        return kResultOutOfRange;
    *channel = map[endpoint];
    return kResultOk;
}

tresult SimulatedDriver::setWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return kResultNoBus;
    auto& map = found->wdmMaps[direction];
    if (endpoint >= map.size())
        return kResultOutOfRange;
    map[endpoint] = channel;
    found->readyAt = Clock::now() + std::chrono::milliseconds(found->readyDelayMs);
    return kResultOk;
}

tresult SimulatedDriver::readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count)
{
    // Refused before anything else is looked at, so a misaligned offset such as 6 gets this answer
    // even while the driver is closed.
    if (offset % kQuadletBytes != 0)
        return kResultOutOfRange;
    return state->access(
        bus, guid, offset, count, Failure::read,
        [&](IMemoryHandler& handler) { return handler.readMemory(offset, quadlets, count); },
        [&](SimDevice& device)
        {
            for (uint32 i = 0; i < count; i++)
            {
                // Looked up with find so that reading adds no entries. Offset 8 with count 2 reads
                // the keys 2 and 3.
                auto stored = device.memory.find(offset / kQuadletBytes + i);
                quadlets[i] = 0;
                if (stored != device.memory.end())
                    std::memcpy(&quadlets[i], stored->second.data(), kQuadletBytes);
            }
        });
}

tresult SimulatedDriver::writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                                       uint32 count)
{
    if (offset % kQuadletBytes != 0)
        return kResultOutOfRange;
    return state->access(
        bus, guid, offset, count, Failure::write,
        [&](IMemoryHandler& handler) { return handler.writeMemory(offset, quadlets, count); },
        [&](SimDevice& device)
        {
            // The bytes are copied as they stand, without conversion, since quadlets arrive in bus
            // order; the index operator creates an entry on the first write.
            for (uint32 i = 0; i < count; i++)
                std::memcpy(device.memory[offset / kQuadletBytes + i].data(), &quadlets[i], kQuadletBytes);
        });
}

void SimulatedDriver::addBus(uint32 bus, bool mounted)
{
    std::lock_guard guard(state->lock);
    SimBus& found = state->configuredBus(bus);
    // Adding a mounted bus again changes nothing, and passing false does not unmount it. Unlike
    // mountBus, no event is raised.
    if (!mounted || found.mounted)
        return;
    found.mounted = true;
    state->mountOrder.push_back(bus);
}

void SimulatedDriver::setChannelNames(uint32 bus, bool direction, const char* const* names, uint32 count)
{
    std::lock_guard guard(state->lock);
    auto& list = state->configuredBus(bus).names[direction];
    list.assign(names, names + count);
}

void SimulatedDriver::setWdmMapSize(uint32 bus, bool direction, uint32 size)
{
    std::lock_guard guard(state->lock);
    auto& map = state->configuredBus(bus).wdmMaps[direction];
    const auto old = static_cast<uint32>(map.size());
    map.resize(size);
    // Entries that were there keep their channel: growing from 2 to 4 sets only entry 2 to 2 and
    // entry 3 to 3. Shrinking drops the tail.
    for (uint32 i = old; i < size; i++)
        map[i] = static_cast<int32>(i);
}

void SimulatedDriver::setReadyDelay(uint32 bus, uint32 milliseconds)
{
    std::lock_guard guard(state->lock);
    // Takes effect at the next change that starts a delay; a wait already running down keeps its
    // end.
    state->configuredBus(bus).readyDelayMs = milliseconds;
}

void SimulatedDriver::injectFailure(Failure failure, bool on)
{
    std::lock_guard guard(state->lock);
    // Stays in force until switched off again; open and versionMismatch are looked at in open
    // alone, so they do not touch a client already connected.
    state->failures[static_cast<int>(failure)] = on;
}

void SimulatedDriver::setTransactionHook(TransactionHook hook, void* context)
{
    std::lock_guard guard(state->lock);
    // A transaction that has already copied the old pair still calls the old hook once.
    state->hook = hook;
    state->hookContext = context;
}

void SimulatedDriver::setMemoryHandler(uint64 guid, uint32 offset, uint32 bytes, IMemoryHandler* handler)
{
    std::unique_lock guard(state->lock);
    // A range is identified by GUID and start offset, not by its length, so registering the same
    // start again replaces the old range.
    std::erase_if(state->memoryRanges, [&](const State::MemoryRange& range)
                  { return range.guid == guid && range.offset == offset; });
    if (handler)
    {
        state->memoryRanges.push_back({guid, offset, bytes, handler});
        return;
    }
    // The range is already gone, so no new call can reach the handler while this waits. The wait
    // releases the lock, which the finishing calls need to count down. Called from inside a
    // handler it would wait for its own caller and never return.
    state->handlersIdle.wait(guard, [&] { return state->handlerCalls == 0; });
}

void SimulatedDriver::mountBus(uint32 bus)
{
    std::lock_guard guard(state->lock);
    SimBus& found = state->configuredBus(bus);
    if (found.mounted)
        return;
    found.mounted = true;
    state->mountOrder.push_back(bus);
    state->raise({DriverEvent::busArrived, bus});
}

void SimulatedDriver::unmountBus(uint32 bus)
{
    std::lock_guard guard(state->lock);
    SimBus* found = state->mountedBus(bus);
    if (!found)
        return;
    found->mounted = false;
    // The devices stay on the bus with their memory, so they are back after the next mountBus
    // without being plugged again.
    std::erase(state->mountOrder, bus);
    state->raise({DriverEvent::busRemoved, bus});
}

void SimulatedDriver::plugDevice(uint32 bus, uint64 guid)
{
    std::lock_guard guard(state->lock);
    SimBus& found = state->configuredBus(bus);
    // Plugging a GUID that is already on this bus leaves its memory alone and raises no event.
    auto [device, plugged] = found.devices.try_emplace(guid);
    if (!plugged)
        return;
    // Its configuration ROM names it, as a real node's does.
    uint32 block[kBusInfoBlockQuadlets];
    busInfoBlockOf(guid, block);
    for (uint32 i = 0; i < kBusInfoBlockQuadlets; i++)
        std::memcpy(device->second.memory[kBusInfoBlockOffset / kQuadletBytes + i].data(), &block[i],
                    kQuadletBytes);
    // On an unmounted bus the device is added silently; the client finds it once busArrived makes
    // it list the devices.
    if (found.mounted)
        state->raise({DriverEvent::devicesChanged, bus});
}

void SimulatedDriver::unplugDevice(uint32 bus, uint64 guid)
{
    std::lock_guard guard(state->lock);
    SimBus& found = state->configuredBus(bus);
    // The memory goes with the device: plugged in again, it starts with nothing but its bus
    // information block.
    if (found.devices.erase(guid) == 0)
        return;
    if (found.mounted)
        state->raise({DriverEvent::devicesChanged, bus});
}

void SimulatedDriver::driverChangesSetting(uint32 bus, BusSetting setting, int32 value)
{
    std::lock_guard guard(state->lock);
    // Set before the event is raised and under the same lock, so a client that reads the setting
    // on the notification sees the new value or a later one. The ready time is not moved, unlike
    // in setSetting.
    state->configuredBus(bus).settings[static_cast<uint32>(setting)] = value;
    state->raise({DriverEvent::busChanged, bus, 0, static_cast<uint32>(notificationOf(setting))});
}

void SimulatedDriver::driverChangesWdmChannel(uint32 bus, bool direction, uint32 endpoint, int32 channel)
{
    std::lock_guard guard(state->lock);
    auto& map = state->configuredBus(bus).wdmMaps[direction];
    if (endpoint >= map.size())
        return;
    map[endpoint] = channel;
    // The two arguments are the direction as 1 or 0 and the endpoint; the new channel is not sent,
    // and the client reads it with getWdmChannel.
    state->raise({DriverEvent::busChanged, bus, 0, static_cast<uint32>(BusNotification::channelMap),
                  direction ? 1u : 0u, endpoint});
}

void SimulatedDriver::raiseBusNotification(uint32 bus, BusNotification code, uint32 arg1, uint32 arg2)
{
    std::lock_guard guard(state->lock);
    // Changes no stored state: the client receives the code and arguments just as given.
    state->raise({DriverEvent::busChanged, bus, 0, static_cast<uint32>(code), arg1, arg2});
}

void SimulatedDriver::raiseDeviceNotification(uint32 bus, uint64 guid, DeviceNotification code, uint32 arg1,
                                              uint32 arg2)
{
    std::lock_guard guard(state->lock);
    state->raise({DriverEvent::deviceChanged, bus, guid, static_cast<uint32>(code), arg1, arg2});
}

uint32 SimulatedDriver::deliverPending()
{
    std::unique_lock guard(state->lock);
    if (state->delivery == Delivery::threaded)
    {
        const uint64 before = state->deliveredCount;
        const uint64 target = state->raisedCount;
        // The target is fixed on entry, so events raised during the wait cannot prolong it without
        // end, though those already delivered are in the returned count.
        state->delivered.wait(guard, [&] { return state->deliveredCount >= target; });
        return static_cast<uint32>(state->deliveredCount - before);
    }
    uint32 count = 0;
    // Checked afresh on each pass: an event raised from inside a callback is delivered by this
    // same call, and a close from another thread ends the loop.
    while (state->isOpen && !state->arrivals.empty())
    {
        const DriverEvent event = state->arrivals.front();
        state->arrivals.pop_front();
        IDriverEvents* sink = state->events;
        guard.unlock();
        sink->driverEvent(event);
        guard.lock();
        state->deliveredCount++;
        count++;
    }
    return count;
}

bool SimulatedDriver::peekMemory(uint32 bus, uint64 guid, uint32 offset, uint8* bytes, uint32 size) const
{
    std::lock_guard guard(state->lock);
    // Looks past the mounted flag, injected failures, hook and handlers: it sees the stored bytes
    // alone, even on an unmounted bus or with the driver closed.
    auto foundBus = state->buses.find(bus);
    if (foundBus == state->buses.end() || offset % kQuadletBytes != 0)
        return false;
    auto device = foundBus->second.devices.find(guid);
    if (device == foundBus->second.devices.end())
        return false;
    for (uint32 i = 0; i < size; i++)
    {
        // size need not be a multiple of 4: 6 bytes from offset 8 are the four bytes of quadlet 2
        // and the first two of quadlet 3.
        auto stored = device->second.memory.find(offset / kQuadletBytes + i / kQuadletBytes);
        bytes[i] = stored == device->second.memory.end() ? 0 : stored->second[i % kQuadletBytes];
    }
    return true;
}

bool SimulatedDriver::pokeMemory(uint32 bus, uint64 guid, uint32 offset, const uint8* bytes, uint32 size)
{
    std::lock_guard guard(state->lock);
    auto foundBus = state->buses.find(bus);
    if (foundBus == state->buses.end() || offset % kQuadletBytes != 0)
        return false;
    auto device = foundBus->second.devices.find(guid);
    if (device == foundBus->second.devices.end())
        return false;
    // A quadlet created here starts as zeros, so one written in part reads 0 in its other bytes.
    // No event tells the client of the change.
    for (uint32 i = 0; i < size; i++)
        device->second.memory[offset / kQuadletBytes + i / kQuadletBytes][i % kQuadletBytes] = bytes[i];
    return true;
}

} // namespace Zyk::FireWire
