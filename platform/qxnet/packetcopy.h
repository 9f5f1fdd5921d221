// An owned copy of one record and its body, in the in-memory form that event handlers receive.
// send makes one from the caller's record; the I/O thread makes one from a record's wire form.
// Either way the size rules of the wire form hold (PROTOCOL.md). Not shared between threads
// while it changes.
#pragma once

#include "platform/base/export.h"
#include "platform/qxnet/packet.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Vantorin::QX
{

class QXNET_API PacketCopy
{
public:
    // From a caller's in-memory record; false when it breaks the size rules.
    bool fromMemory(const Packet* packet);
    // From a record's wire form (body inline); false when it breaks the size rules.
    bool fromWire(const uint8* data, std::size_t length);

    bool isValid() const { return storage != nullptr; }
    Packet* get() { return reinterpret_cast<Packet*>(storage.get()); }
    const Packet* get() const { return reinterpret_cast<const Packet*>(storage.get()); }
    // Record size on the wire plus the body.
    std::size_t wireBytes() const { return wireRecordBytes + body.size(); }
    // Appends the wire form: the record with the address word 0, then the body.
    void appendWire(std::vector<uint8>& out) const;
    // Appends a whole frame: length, then the wire form.
    void appendFrame(std::vector<uint8>& out) const;

private:
    std::unique_ptr<Zyk::uint64[]> storage; // 8-byte aligned in-memory record
    std::size_t wireRecordBytes = 0;
    std::vector<uint8> body;

    bool build(const Packet& header, const uint8* record, std::size_t recordBytes, const uint8* bodyBytes,
               std::size_t bodyLength);
};

} // namespace Vantorin::QX
