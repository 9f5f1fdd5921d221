/*
 * Implements the driver interface on libraw1394: each port is a bus whose id is its index, and the
 * nodes on it are known by the GUID in their bus information block. open builds the ports and
 * starts one watcher thread; after a bus reset that thread lists the nodes again and sends
 * devicesChanged when the GUIDs differ. Transactions and queries run on the caller's thread and
 * share the node lists with the watcher under State::lock. Settings, channel names and WDM
 * channels answer kResultNotSupported. close stops the watcher before it releases the ports.
 */
#include "platform/firewire/raw1394driver.h"

#include "platform/firewire/busorder.h"

#include <libraw1394/raw1394.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Zyk::FireWire
{

namespace
{

constexpr uint16 kLocalBusNodes = 0xFFC0; // node ids on the local bus
constexpr const char* kDeviceFolder = "/dev";
constexpr const char* kDeviceFilePrefix = "fw";

struct Node
{
    uint64 guid;
    nodeid_t id;
};

// One port: a handle for the transactions (under the driver's lock) and one that only the
// watcher uses to hear bus resets.
struct Port
{
    raw1394handle_t transactions = nullptr;
    raw1394handle_t resets = nullptr;
    std::vector<Node> nodes; // ascending GUIDs; under the driver's lock
    // Written by onBusReset on the watcher's thread, then passed on to the transactions handle
    // under the lock.
    unsigned int generation = 0;
    bool reset = false; // the watcher's only

    ~Port()
    {
        if (resets)
            raw1394_destroy_handle(resets);
        if (transactions)
            raw1394_destroy_handle(transactions);
    }
};

// Runs inside raw1394_loop_iterate on the resets handle. It only records the reset in the Port;
// the slow work of listing nodes is left to watch(), which can take the lock for it.
int onBusReset(raw1394handle_t handle, unsigned int generation)
{
    raw1394_update_generation(handle, generation);
    if (auto* port = static_cast<Port*>(raw1394_get_userdata(handle)))
    {
        port->generation = generation;
        port->reset = true;
    }
    return 0;
}

// The kernel's FireWire device files, sorted.
std::vector<std::string> deviceFiles()
{
    std::vector<std::string> files;
    if (DIR* folder = ::opendir(kDeviceFolder))
    {
        while (const dirent* entry = ::readdir(folder))
            if (std::strncmp(entry->d_name, kDeviceFilePrefix, std::strlen(kDeviceFilePrefix)) == 0)
                files.push_back(std::string(kDeviceFolder) + "/" + entry->d_name);
        ::closedir(folder);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Says it on the error output, once per process: a machine without FireWire hears it at every
// start of the family, which is no news after the first. A computer without any FireWire port is
// told so plainly (most have none, and nothing is wrong); one with ports hears why they stay
// closed, which a udev rule or a group may mend.
void reportNoBus(const std::string& reason)
{
    static std::atomic<bool> reported{false};
    if (reported.exchange(true))
        return;
    if (deviceFiles().empty())
        std::fprintf(stderr, "%s\n", Raw1394Driver::kNoBusLine);
    else
        std::fprintf(stderr, "FireWire: no bus: %s\n", reason.c_str());
}

// Why libraw1394 lists no port: the device files are missing, or none may be opened.
std::string noPortReason()
{
    const std::vector<std::string> files = deviceFiles();
    if (files.empty())
        return "the kernel offers no FireWire port (no /dev/fw* device files)";
    // One file that may be opened rules out permissions as the cause. The last text names EACCES
    // itself and so does not depend on what errno holds by then.
    for (const std::string& file : files)
        if (::access(file.c_str(), R_OK | W_OK) == 0)
            return "libraw1394 lists no FireWire port although " + file + " may be opened";
    return "no permission on the FireWire device files (" + files.front() + ": " + std::strerror(EACCES) +
           "); a udev rule or membership of their group gives it";
}

// The node's GUID from its bus information block; false when the node does not answer.
bool readGuid(raw1394handle_t handle, nodeid_t node, uint64& guid)
{
    uint32 block[kBusInfoBlockQuadlets] = {};
    // Reads one quadlet at a time, so i = 2 reads 4 bytes at the block's address + 8. The first
    // failed read gives up and leaves guid as it was.
    for (uint32 i = 0; i < kBusInfoBlockQuadlets; i++)
        if (raw1394_read(handle, node, kBusInfoBlockAddress + 4 * i, 4, &block[i]) != 0)
            return false;
    guid = guidFromBusInfoBlock(block);
    return true;
}

// The port's other nodes, read again; true when the GUIDs differ from before.
bool listNodes(Port& port)
{
    std::vector<Node> found;
    const int count = raw1394_get_nodecount(port.transactions);
    const nodeid_t local = raw1394_get_local_id(port.transactions);
    for (int i = 0; i < count && i < int(Raw1394Driver::kMaxNodes); i++)
    {
        // The low six bits of 0xFFC0 are zero and take the node number: i = 5 gives 0xFFC5.
        const nodeid_t node = nodeid_t(kLocalBusNodes | i);
        uint64 guid = 0;
        // The computer's own node is left out, and so is a node that does not answer; the latter
        // can appear only when the nodes are listed again after another reset.
        if (node != local && readGuid(port.transactions, node, guid))
            found.push_back({guid, node});
    }
    std::sort(found.begin(), found.end(), [](const Node& a, const Node& b) { return a.guid < b.guid; });
    // unique drops only neighbours, so it relies on the sort before it.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Node& a, const Node& b) { return a.guid == b.guid; }),
                found.end());
    // The sizes are compared first because this form of std::equal would otherwise read past the
    // end of a shorter old list.
    const bool changed = found.size() != port.nodes.size() ||
                         !std::equal(found.begin(), found.end(), port.nodes.begin(),
                                     [](const Node& a, const Node& b) { return a.guid == b.guid; });
    // Stored even when the GUIDs are the same: a reset may give the same devices new node ids, and
    // transactions need the new ones.
    port.nodes = std::move(found);
    return changed;
}

} // namespace

struct Raw1394Driver::State
{
    mutable std::mutex lock; // guards opened, the ports' node lists and their transactions
    bool opened = false;
    std::vector<std::unique_ptr<Port>> ports; // fixed while the watcher runs
    IDriverEvents* events = nullptr;
    std::thread watcher;
    int wake = -1;
    std::string noBusReason;

    Port* portOf(uint32 bus) const { return bus < ports.size() ? ports[bus].get() : nullptr; }
    // The pointer leads into the port's node vector, which listNodes replaces, so it is valid only
    // while the caller holds the lock.
    const Node* nodeOf(uint32 bus, uint64 guid) const
    {
        const Port* port = portOf(bus);
        if (!port)
            return nullptr;
        for (const Node& node : port->nodes)
            if (node.guid == guid)
                return &node;
        return nullptr;
    }
    // Under the lock: the node a transaction goes to, or why there is none.
    tresult target(uint32 bus, uint64 guid, uint32 offset, const void* quadlets, const Node*& node) const
    {
        // The arguments are judged before the state: an offset of 6 or a null buffer gives
        // kResultOutOfRange even when the driver is closed or the count is 0.
        if (!quadlets || offset % 4 != 0)
            return kResultOutOfRange;
        if (!opened)
            return kResultNotOpen;
        node = nodeOf(bus, guid);
        if (!node)
            return portOf(bus) ? kResultNoDevice : kResultNoBus;
        return kResultOk;
    }
    void watch();
};

void Raw1394Driver::State::watch()
{
    for (;;)
    {
        // Entry 0 is the wake descriptor, so the port with index bus sits at bus + 1. The list is
        // rebuilt each round with revents zero; after an interrupted poll nothing looks ready and
        // the loop simply waits again.
        std::vector<pollfd> waits{{wake, POLLIN, 0}};
        for (const auto& port : ports)
            waits.push_back({raw1394_get_fd(port->resets), POLLIN, 0});
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return;
        if (waits[0].revents)
            return;
        for (uint32 bus = 0; bus < ports.size(); bus++)
        {
            Port& port = *ports[bus];
            if (!waits[bus + 1].revents)
                continue;
            raw1394_loop_iterate(port.resets);
            // The descriptor may wake for something other than a reset. The flag is read and
            // cleared in one step, so each recorded reset leads to one listing.
            if (!std::exchange(port.reset, false))
                continue;
            bool changed;
            {
                std::lock_guard guard(lock);
                // The transactions handle keeps its own generation number, and requests with an
                // outdated one fail. It must be updated before listNodes reads GUIDs through that
                // handle.
                raw1394_update_generation(port.transactions, port.generation);
                changed = listNodes(port);
            }
            // The event is sent after the lock is released, since its receiver may call getDevices
            // or a transaction, which take the same non-recursive mutex.
            if (changed)
            {
                DriverEvent event;
                event.kind = DriverEvent::devicesChanged;
                event.bus = bus;
                events->driverEvent(event);
            }
        }
    }
}

Raw1394Driver::Raw1394Driver() : state(std::make_unique<State>()) {}

Raw1394Driver::~Raw1394Driver()
{
    close();
}

tresult Raw1394Driver::open(IDriverEvents* events, uint32* version)
{
    std::unique_lock guard(state->lock);
    if (state->opened)
        return kResultNoDriver;
    // Clears the reason of an earlier failed attempt, so it does not outlive a successful open.
    state->noBusReason.clear();
    raw1394handle_t probe = raw1394_new_handle();
    if (!probe)
    {
        state->noBusReason =
            std::string("the FireWire stack cannot be opened (") + std::strerror(errno) + ")";
        reportNoBus(state->noBusReason);
        return kResultNoDriver;
    }
    // With no buffer the call only returns the number of ports. The probe handle belongs to no
    // port and is needed just for this count.
    const int count = raw1394_get_port_info(probe, nullptr, 0);
    raw1394_destroy_handle(probe);
    if (count <= 0)
    {
        state->noBusReason = noPortReason();
        reportNoBus(state->noBusReason);
        return kResultNoDriver;
    }
    std::vector<std::unique_ptr<Port>> ports;
    for (int i = 0; i < count; i++)
    {
        auto port = std::make_unique<Port>();
        port->transactions = raw1394_new_handle_on_port(i);
        port->resets = raw1394_new_handle_on_port(i);
        // One port that cannot be opened fails the whole open; the ports built so far are
        // destroyed with the local vector, which releases their handles.
        if (!port->transactions || !port->resets)
        {
            state->noBusReason =
                "FireWire port " + std::to_string(i) + " cannot be opened (" + std::strerror(errno) + ")";
            reportNoBus(state->noBusReason);
            return kResultNoDriver;
        }
        // The handler gets this raw pointer back. It stays valid when the vector grows or moves,
        // because each Port lives on the heap behind its unique_ptr.
        raw1394_set_userdata(port->resets, port.get());
        raw1394_set_bus_reset_handler(port->resets, onBusReset);
        listNodes(*port);
        ports.push_back(std::move(port));
    }
    // The counter starts at 0, so the descriptor becomes readable only when close() writes to it.
    state->wake = ::eventfd(0, EFD_CLOEXEC);
    if (state->wake < 0)
        return kResultNoDriver;
    state->ports = std::move(ports);
    state->events = events;
    state->opened = true;
    if (version)
        *version = kDriverInterfaceVersion;
    // Started last: the watcher reads ports, events and wake without the lock, so they must be in
    // place before it runs and stay unchanged until it is joined.
    state->watcher = std::thread([this] { state->watch(); });
    return kResultOk;
}

void Raw1394Driver::close()
{
    {
        std::lock_guard guard(state->lock);
        if (!state->opened)
            return;
        // From here on queries and transactions answer kResultNotOpen, and a second close()
        // returns early. The lock is then released, because the watcher may need it to finish a
        // listing before it can be joined.
        state->opened = false;
    }
    const uint64_t stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(state->wake, &stop, sizeof(stop));
    // Must not be reached from inside driverEvent, which runs on the watcher: a thread cannot join
    // itself.
    state->watcher.join();
    std::lock_guard guard(state->lock);
    ::close(state->wake);
    state->wake = -1;
    // Destroys the handles, which is possible only now that neither the watcher nor a transaction
    // uses them.
    state->ports.clear();
    state->events = nullptr;
}

tresult Raw1394Driver::getBuses(uint32* ids, uint32 capacity, uint32* count)
{
    std::lock_guard guard(state->lock);
    if (!state->opened)
        return kResultNotOpen;
    const uint32 buses = uint32(state->ports.size());
    // Fills what fits but reports the full number: 6 ports with a capacity of 4 write ids 0 to 3
    // and a count of 6, which tells the caller to ask again with more room.
    for (uint32 i = 0; ids && i < buses && i < capacity; i++)
        ids[i] = i;
    if (count)
        *count = buses;
    return kResultOk;
}

tresult Raw1394Driver::getDevices(uint32 bus, uint64* guids, uint32 capacity, uint32* count)
{
    std::lock_guard guard(state->lock);
    if (!state->opened)
        return kResultNotOpen;
    const Port* port = state->portOf(bus);
    if (!port)
        return kResultNoBus;
    // The node list is sorted and free of duplicates, so the GUIDs come out in ascending order,
    // cut off at the capacity.
    for (uint32 i = 0; guids && i < port->nodes.size() && i < capacity; i++)
        guids[i] = port->nodes[i].guid;
    if (count)
        *count = uint32(port->nodes.size());
    return kResultOk;
}

tresult Raw1394Driver::getSetting(uint32, BusSetting, int32*)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::setSetting(uint32, BusSetting, int32)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::waitReady(uint32, uint32)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::countChannelNames(uint32, bool, uint32*)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::getChannelName(uint32, bool, uint32, char*, uint32, uint32*)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::getWdmChannel(uint32, bool, uint32, int32*)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::setWdmChannel(uint32, bool, uint32, int32)
{
    return kResultNotSupported;
}

tresult Raw1394Driver::readQuadlets(uint32 bus, uint64 guid, uint32 offset, uint32* quadlets, uint32 count)
{
    // Held for the whole transaction, so the node id cannot change under it and no two threads use
    // the handle at once.
    std::lock_guard guard(state->lock);
    const Node* node = nullptr;
    if (const tresult found = state->target(bus, guid, offset, quadlets, node); found != kResultOk)
        return found;
    // The bytes land as the bus carries them: bus order, as this interface passes quadlets.
    if (count && raw1394_read(state->portOf(bus)->transactions, node->id, kDeviceSpaceBase + offset,
                              size_t(count) * 4, quadlets) != 0)
        return kResultAccessFailed;
    return kResultOk;
}

tresult Raw1394Driver::writeQuadlets(uint32 bus, uint64 guid, uint32 offset, const uint32* quadlets,
                                     uint32 count)
{
    std::lock_guard guard(state->lock);
    const Node* node = nullptr;
    if (const tresult found = state->target(bus, guid, offset, quadlets, node); found != kResultOk)
        return found;
    // raw1394_write takes a pointer to non-const data, hence the copy. Lengths are in bytes, so 3
    // quadlets are sent as 12; a count of 0 succeeds without touching the bus once the target has
    // been found.
    std::vector<quadlet_t> data(quadlets, quadlets + count);
    if (count && raw1394_write(state->portOf(bus)->transactions, node->id, kDeviceSpaceBase + offset,
                               size_t(count) * 4, data.data()) != 0)
        return kResultAccessFailed;
    return kResultOk;
}

const char* Raw1394Driver::getNoBusReason() const
{
    std::lock_guard guard(state->lock);
    return state->noBusReason.c_str();
}

} // namespace Zyk::FireWire
