// An owned copy of one record and its body, in the in-memory form that event handlers receive.
// send makes one from the caller's record; the I/O thread adopts a received frame's bytes as
// one without copying them. Either way the size rules of the wire form hold (PROTOCOL.md). Not
// shared between threads while it changes; moving it keeps the body where it is.
#pragma once

#include "platform/base/export.h"
#include "platform/qxnet/bytebuffer.h"
#include "platform/qxnet/packet.h"

#include <cstddef>

namespace Vantorin::QX
{

class QXNET_API PacketCopy
{
public:
    // The most that frameHead writes: the frame length and a record that carries a body.
    static constexpr std::size_t kFrameHeadBytes = 4 + kBinaryPacketWireSize;

    PacketCopy() = default;
    PacketCopy(PacketCopy&&) = default;
    PacketCopy& operator=(PacketCopy&&) = default;
    PacketCopy(const PacketCopy&) = delete;
    PacketCopy& operator=(const PacketCopy&) = delete;

    // From a caller's in-memory record; false when it breaks the size rules.
    bool fromMemory(const Packet* packet);
    // From a record's wire form (body inline); false when it breaks the size rules.
    bool fromWire(const uint8* data, std::size_t length);
    // As fromWire, taking over the wire form's bytes instead of copying them.
    bool adoptWire(ByteBuffer&& wire);

    bool isValid() const { return valid; }
    Packet* get() { return valid ? reinterpret_cast<Packet*>(record()) : nullptr; }
    const Packet* get() const { return valid ? reinterpret_cast<const Packet*>(record()) : nullptr; }
    // Record size on the wire plus the body.
    std::size_t wireBytes() const { return wireRecordBytes + bodyLength(); }
    // Appends the wire form: the record with the address word 0, then the body.
    void appendWire(ByteBuffer& out) const;
    // Appends a whole frame: length, then the wire form.
    void appendFrame(ByteBuffer& out) const;
    // The frame in two pieces, for one gathering write: frameHead writes the length and, for a
    // record with a body, its wire form into head (kFrameHeadBytes) and returns how many bytes it
    // wrote; frameTail is the rest (the record, or the body), valid while this copy lives.
    std::size_t frameHead(uint8* head) const;
    const uint8* frameTail(std::size_t& bytes) const;
    // Gives up the storage of the record or body for reuse; the copy is then invalid.
    ByteBuffer releaseStorage();

private:
    // The in-memory form of a record with a body (its pointer addresses the body in bytes).
    alignas(8) uint8 bodyRecord[sizeof(BinaryPacket)] = {};
    // Without a body: the record. With one: the body, from bodyOffset on.
    ByteBuffer bytes;
    std::size_t bodyOffset = 0;
    std::size_t wireRecordBytes = 0;
    bool valid = false;
    bool withBody = false;

    uint8* record() { return withBody ? bodyRecord : bytes.data(); }
    const uint8* record() const { return withBody ? bodyRecord : bytes.data(); }
    std::size_t bodyLength() const { return withBody ? bytes.size() - bodyOffset : 0; }
    // Builds the in-memory record of a code with a body from its wire form.
    void makeBodyRecord(const uint8* wire);
    // The wire form of a record with a body into out (wireRecordBytes).
    void writeBodyRecord(uint8* out) const;
};

} // namespace Vantorin::QX
