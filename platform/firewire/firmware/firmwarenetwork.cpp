/*
 * Carries one server's packets over the mixer's mailbox stream. Bytes from the firmware enter
 * receive, which cuts them into records, takes the host's id of the server from each and calls the
 * server's handler. The server's answers go through send, which stamps that id on a copy and gives
 * the frame to the firmware. One mutex covers the server, the id and the reader, and it is
 * released before the handler or the firmware is called.
 */
#include "platform/firewire/firmware/firmwarenetwork.h"

#include "platform/qxnet/packetcopy.h"

#include <vector>

namespace Zyk::FireWire
{

using namespace Vantorin::QX;

FirmwareNetwork::FirmwareNetwork(SimulatedMixerFirmware& firmware) : firmware(firmware)
{
    firmware.setStreamSink([this](const uint8* bytes, std::size_t size) { receive(bytes, size); });
}

FirmwareNetwork::~FirmwareNetwork()
{
    // The sink captures this, so the firmware must drop it before the object goes.
    firmware.setStreamSink(nullptr);
}

tresult FirmwareNetwork::addServer(int32* outId, IEventHandler* handler, const ServerDescriptor*, int32)
{
    if (!outId || !handler)
        return kResultFailed;
    std::lock_guard guard(lock);
    // A second server is refused, not swapped in; removeServer has to come first.
    if (server)
        return kResultFailed;
    server = handler;
    *outId = kFirmwareServerId;
    return kResultOk;
}

tresult FirmwareNetwork::removeServer(IEventHandler* handler)
{
    std::lock_guard guard(lock);
    if (!handler || handler != server)
        return kResultUnknownId;
    server = nullptr;
    return kResultOk;
}

tresult FirmwareNetwork::removeServer(int32 serverId)
{
    std::lock_guard guard(lock);
    if (serverId != kFirmwareServerId || !server)
        return kResultUnknownId;
    server = nullptr;
    return kResultOk;
}

tresult FirmwareNetwork::send(const Packet* packet, int32)
{
    // The caller's packet is const, so the source id is written into a copy. It is 0 until a first
    // record from the host has been adopted.
    PacketCopy copy;
    if (!packet || !copy.fromMemory(packet))
        return kResultBadPacket;
    {
        std::lock_guard guard(lock);
        copy.get()->sourceId = hostServerId;
    }
    ByteBuffer frame;
    copy.appendFrame(frame);
    firmware.send(frame.data(), frame.size());
    return kResultOk;
}

void FirmwareNetwork::receive(const uint8* bytes, std::size_t size)
{
    std::vector<PacketCopy> records;
    IEventHandler* handler = nullptr;
    {
        std::lock_guard guard(lock);
        reader.append(bytes, size);
        for (;;)
        {
            ByteBuffer record;
            const FrameReader::Result result = reader.next(record);
            if (result == FrameReader::kNeedMore)
                break;
            if (result == FrameReader::kBroken)
            {
                brokenStreams++;
                // A fresh reader also drops the bytes appended in this call and not yet cut;
                // records cut before the break are still delivered below.
                reader = FrameReader();
                break;
            }
            PacketCopy copy;
            if (!copy.adoptWire(std::move(record)))
                continue;
            hostServerId = copy.get()->destinationId;
            records.push_back(std::move(copy));
        }
        // Without a server the records are dropped and not counted, but the host's id has been
        // learnt from them all the same.
        handler = server;
        delivered += uint32(handler ? records.size() : 0);
    }
    // Outside the lock: the server answers through send.
    for (PacketCopy& each : records)
        if (handler)
            handler->handleEvent(nullptr, each.get());
}

} // namespace Zyk::FireWire
