// The wire form of records and the frames that carry them over TCP sessions and byte channels
// (PROTOCOL.md): the size rules every record must meet and the reader that cuts a byte stream
// into frames. Plain functions and a value class; any thread, one reader per stream.
#pragma once

#include "platform/base/export.h"
#include "platform/qxnet/packet.h"

#include <cstddef>
#include <vector>

namespace Vantorin::QX
{

constexpr uint32 kFrameLengthBytes = 4;
constexpr uint32 kMaxFrameBytes = 8u << 20;
constexpr uint32 kMaxBodyBytes = kMaxFrameBytes - kBinaryPacketWireSize;

// Size of the record on the wire without a body: the size field's value for a record that
// passes the rules, else 0. record points at the wire form's first bytes (at least its record
// part); bytes is the length of the whole wire form, body included.
QXNET_API uint32 checkWireRecord(const uint8* record, std::size_t bytes);

// Cuts a byte stream into frames. Bytes go in with append; next hands out whole records.
class QXNET_API FrameReader
{
public:
    enum Result
    {
        kNeedMore,
        kFrame,
        kBroken // a length outside 16 .. kMaxFrameBytes: the stream cannot go on
    };

    void append(const void* data, std::size_t length);
    // On kFrame, record holds the frame's bytes (without the length).
    Result next(std::vector<uint8>& record);
    // As next, but appends the frame's bytes to out, so frames collect without a copy between.
    Result appendNext(std::vector<uint8>& out);
    std::size_t buffered() const { return buffer.size() - readPos; }
    // The length of the next frame, once its length field is in; false before.
    bool peekLength(uint32& length) const;

private:
    std::vector<uint8> buffer;
    std::size_t readPos = 0;
};

// Appends the frame length for a record of recordBytes.
QXNET_API void appendFrameLength(std::vector<uint8>& out, uint32 recordBytes);

} // namespace Vantorin::QX
