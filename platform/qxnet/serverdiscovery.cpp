/*
 * Encodes this process's discovery records for the I/O side and turns those of other processes
 * into a table of remote servers under local ids. Three maps describe the same servers and must
 * change together: remoteServers by local id, byRemote from instance and remote id to local id,
 * and serversOfInstance with the count per instance. handleDatagram adds entries but only reports
 * departures; an entry stays until forget or forgetAll. start must run before a listing can enter
 * the table, since both limits begin at 0.
 */
#include "platform/qxnet/serverdiscovery.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/discoverypacket.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
std::string fieldText(const char* field, std::size_t bytes)
{
    return std::string(readTextField(field, bytes));
}

// Without the kernel's generator (random_device throws when it cannot open it) the clocks, the
// process and an address of this run still keep two processes on one host apart.
uint64 fallbackSeed(uint64 round)
{
    uint64 seed = uint64(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= uint64(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    seed ^= (uint64(::getpid()) << 32) ^ uint64(reinterpret_cast<std::uintptr_t>(&seed));
    // round is the byte offset of the word being filled, so the words of one id differ even when
    // the clocks have not advanced between calls.
    seed += round * 0xBF58476D1CE4E5B9ull;
    // splitmix64's finaliser spreads every input bit over the result.
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    return seed ^ (seed >> 31);
}

Zyk::UIDBytes randomInstanceId()
{
    Zyk::UIDBytes id;
    uint8* bytes = reinterpret_cast<uint8*>(&id);
    try
    {
        std::random_device device;
        for (std::size_t i = 0; i < sizeof(id); i++)
            bytes[i] = uint8(device());
        return id;
    }
    catch (...)
    {
    }
    // Reached only after an exception; it overwrites the whole id, including bytes the device had
    // already delivered.
    for (std::size_t i = 0; i < sizeof(id); i += sizeof(uint64))
    {
        uint64 word = fallbackSeed(i);
        // The min shortens the last copy when the id's size is not a multiple of 8.
        std::memcpy(bytes + i, &word, std::min(sizeof(word), sizeof(id) - i));
    }
    return id;
}

// Copies the record's raw bytes, so the result outlives the caller's record on the stack.
std::vector<uint8> recordBytes(const void* record, std::size_t size)
{
    const uint8* bytes = static_cast<const uint8*>(record);
    return std::vector<uint8>(bytes, bytes + size);
}
} // namespace

ServerDiscovery::ServerDiscovery(SocketIo& io) : io(io), instanceId(randomInstanceId())
{
    char name[256] = {};
    // The buffer starts zeroed and its last byte is withheld from gethostname, so even a cut name
    // is terminated. On failure hostName stays empty.
    if (gethostname(name, sizeof(name) - 1) == 0)
        hostName = name;
    localName = hostName;
}

void ServerDiscovery::setLocalName(const char* name)
{
    // Leaves one byte of the field for the terminator. Null gives an empty name, not the host's.
    // Records already built keep the old name until the next announce.
    localName = name ? std::string(name, ::strnlen(name, kDiscoveryTextBytes - 1)) : std::string();
}

void ServerDiscovery::start(uint16 port, int32 instances, int32 perInstance)
{
    tcpPort = port;
    maxInstances = instances;
    maxPerInstance = perInstance;
    // With a new id, peers take this run's servers as new ones instead of matching them to entries
    // of an earlier run. Announcements built before this call still carry the old id and port, so
    // announce has to follow.
    instanceId = randomInstanceId();
}

void ServerDiscovery::sendQuery()
{
    InstancePacket query;
    query.init(kDiscoveryQuery);
    query.instance = instanceId;
    io.sendDatagram(recordBytes(&query, sizeof(query)));
}

void ServerDiscovery::sendGone(int32 serverId)
{
    InstancePacket gone;
    gone.init(kDiscoveryGone);
    gone.serverId = serverId;
    gone.instance = instanceId;
    io.sendDatagram(recordBytes(&gone, sizeof(gone)));
}

std::vector<uint8> ServerDiscovery::listingFor(int32 id, const ServerText& text) const
{
    ListingPacket listing;
    listing.init();
    listing.serverId = id;
    listing.instance = instanceId;
    listing.tcpPort = tcpPort;
    listing.descriptorFlags = text.flags;
    writeTextField(listing.title, sizeof(listing.title), text.title.c_str());
    writeTextField(listing.type, sizeof(listing.type), text.type.c_str());
    writeTextField(listing.modelClassId, sizeof(listing.modelClassId), text.modelClassId.c_str());
    writeTextField(listing.identifier, sizeof(listing.identifier), text.identifier.c_str());
    // The name and host fields come from this object; text.name and text.host are not read for a
    // local server.
    writeTextField(listing.name, sizeof(listing.name), localName.c_str());
    writeTextField(listing.host, sizeof(listing.host), hostName.c_str());
    return recordBytes(&listing, sizeof(listing));
}

void ServerDiscovery::announce(const std::vector<Announced>& servers)
{
    std::vector<std::vector<uint8>> list;
    AnnouncePacket announce;
    announce.init();
    announce.tcpPort = tcpPort;
    announce.instance = instanceId;
    writeTextField(announce.name, sizeof(announce.name), localName.c_str());
    writeTextField(announce.category, sizeof(announce.category), "qxnet");
    writeTextField(announce.processId, sizeof(announce.processId), std::to_string(getpid()).c_str());
    writeTextField(announce.host, sizeof(announce.host), hostName.c_str());
    uint16 count = 0;
    // Holds the front place for the announce record, which is encoded last because it carries the
    // server count.
    list.emplace_back();
    for (const Announced& server : servers)
    {
        list.push_back(listingFor(server.id, *server.text));
        count++;
    }
    announce.serverCount = count;
    list.front() = recordBytes(&announce, sizeof(announce));
    io.setAnnouncements(std::move(list));
}

ServerDiscovery::Change ServerDiscovery::handleDatagram(const Arrival& arrival,
                                                        const std::function<int32()>& allocateId)
{
    Change change;
    const Packet* packet = arrival.packet->get();
    ActivityManager::instance().record(kConnectionDiscovery, false, arrival.packet, arrival.wireBytes,
                                       arrival.host);
    if (packet->code == kDiscoveryListing)
    {
        const auto* listing = static_cast<const ListingPacket*>(packet);
        // This process's own listings are skipped. Id 0 cannot name a server, because in a gone
        // record it stands for all servers of the instance.
        if (listing->instance == instanceId || listing->serverId == 0)
            return change;
        InstanceKey key = keyOf(listing->instance);
        if (auto known = byRemote.find({key, listing->serverId}); known != byRemote.end())
        {
            RemoteServer& server = remoteServers[known->second];
            // A repeated listing only renews the time; texts and port stay as first heard. The max
            // keeps lastHeard from going back when an older arrival is handled late.
            server.lastHeard = std::max(server.lastHeard, arrival.arrivalMs);
            return change;
        }
        auto instance = serversOfInstance.find(key);
        // An unknown instance is measured against the number of instances, a known one against its
        // own server count. With limits 2 and 3, a third process is ignored, and so is a fourth
        // server of a listed process.
        if (instance == serversOfInstance.end() ? int32(serversOfInstance.size()) >= maxInstances
                                                : instance->second >= maxPerInstance)
            return change;
        // Drawn only after the limits have passed, so an ignored listing uses up no id. It must
        // not be 0, which means "none" in change.found.
        int32 id = allocateId();
        byRemote[{key, listing->serverId}] = id;
        serversOfInstance[key]++;
        RemoteServer& server = remoteServers[id];
        server.instance = listing->instance;
        server.remoteId = listing->serverId;
        server.port = listing->tcpPort;
        server.lastHeard = arrival.arrivalMs;
        server.text.title = fieldText(listing->title, sizeof(listing->title));
        server.text.type = fieldText(listing->type, sizeof(listing->type));
        server.text.modelClassId = fieldText(listing->modelClassId, sizeof(listing->modelClassId));
        server.text.identifier = fieldText(listing->identifier, sizeof(listing->identifier));
        server.text.name = fieldText(listing->name, sizeof(listing->name));
        // Taken from the arrival; the host text inside the listing is not used.
        server.text.host = arrival.host;
        server.text.flags = listing->descriptorFlags;
        change.found = id;
        QXReportMessage(0, "Server %d available: %s at %s", int(id), server.text.title.c_str(),
                        server.text.host.c_str());
    }
    else if (packet->code == kDiscoveryGone)
    {
        const auto* gone = static_cast<const InstancePacket*>(packet);
        if (gone->instance == instanceId)
            return change;
        InstanceKey key = keyOf(gone->instance);
        // Keys sort by instance first and remote id second, so starting at INT32_MIN visits the
        // servers of this instance as one unbroken run.
        for (auto it = byRemote.lower_bound({key, INT32_MIN}); it != byRemote.end() && it->first.first == key;
             ++it)
            if (gone->serverId == 0 || it->first.second == gone->serverId)
                change.gone.push_back(it->second);
    }
    return change;
}

const ServerDiscovery::RemoteServer* ServerDiscovery::findRemoteServer(int32 id) const
{
    auto it = remoteServers.find(id);
    return it != remoteServers.end() ? &it->second : nullptr;
}

std::vector<int32> ServerDiscovery::silentServers(int64 now, int32 silenceMs) const
{
    std::vector<int32> silent;
    for (const auto& [id, server] : remoteServers)
        if (now - server.lastHeard > silenceMs)
            silent.push_back(id);
    return silent;
}

// The byte array gives the maps a key they can order; the order has no meaning beyond grouping
// equal instances.
ServerDiscovery::InstanceKey ServerDiscovery::keyOf(const Zyk::UIDBytes& instance)
{
    InstanceKey key;
    std::memcpy(key.data(), &instance, key.size());
    return key;
}

void ServerDiscovery::forget(int32 id)
{
    auto it = remoteServers.find(id);
    if (it == remoteServers.end())
        return;
    InstanceKey key = keyOf(it->second.instance);
    // The entry supplies the keys for the other two maps, so it is erased from remoteServers last.
    byRemote.erase({key, it->second.remoteId});
    if (--serversOfInstance[key] <= 0)
        serversOfInstance.erase(key);
    remoteServers.erase(it);
}

void ServerDiscovery::forgetAll()
{
    remoteServers.clear();
    byRemote.clear();
    serversOfInstance.clear();
}

} // namespace Vantorin::QX
