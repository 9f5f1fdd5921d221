// The wire form of records and the frames that carry them over TCP sessions and byte channels
// (PROTOCOL.md): the size rules every record must meet and the reader that cuts a byte stream
// into frames. Plain functions and a value class; any thread, one reader per stream.
#pragma once

#include "platform/base/export.h"
#include "platform/qxnet/bytebuffer.h"
#include "platform/qxnet/packet.h"

#include <cstddef>

namespace Vantorin::QX
{

constexpr uint32 kFrameLengthBytes = 4;
constexpr uint32 kMaxFrameBytes = 8u << 20;
constexpr uint32 kMaxBodyBytes = kMaxFrameBytes - kBinaryPacketWireSize;

// Size of the record on the wire without a body: the size field's value for a record that
// passes the rules, else 0. record points at the wire form's first bytes (at least its record
// part); bytes is the length of the whole wire form, body included.
QXNET_API uint32 checkWireRecord(const uint8* record, std::size_t bytes);

// A frame longer than this is read into a buffer of its own.
constexpr std::size_t kDirectFrameBytes = 64 * 1024;
// How far a long frame's buffer is reserved ahead of the bytes that arrived (or as far as the
// bytes that arrived, when that is more).
constexpr std::size_t kFrameAheadBytes = 1u << 20;

// Cuts a byte stream into frames. Small frames collect in one stream buffer and are cut from
// it; a frame longer than kDirectFrameBytes gets a buffer of its own once its length is in, and
// its bytes go straight there, so next hands it on without a copy. That buffer grows with the
// bytes that arrived: at most kFrameAheadBytes (or as many as arrived) ahead of them and never
// past the announced length.
class QXNET_API FrameReader
{
public:
    enum Result
    {
        kNeedMore,
        kFrame,
        kBroken // a length outside 16 .. kMaxFrameBytes: the stream cannot go on
    };

    // Copies bytes of the stream in.
    void append(const void* data, std::size_t length);
    // Where the next bytes of the stream go when read straight in: room is at most wanted, at
    // most kDirectFrameBytes into the stream buffer, and never more than the rest of a frame that
    // has a buffer of its own. Null with room 0 when memory runs out.
    Zyk::uint8* readSpace(std::size_t wanted, std::size_t& room);
    // Counts bytes written at the last readSpace.
    void commit(std::size_t count);
    // On kFrame, record holds the frame's bytes (without the length); a frame with a buffer of
    // its own is moved into record.
    Result next(ByteBuffer& record);
    // Bytes taken in and not yet handed out, frame lengths included.
    std::size_t buffered() const;
    // The length of the next frame, once its length field is in; false before.
    bool peekLength(uint32& length) const;
    // A long frame is coming in, into its own buffer.
    bool inLongFrame() const { return inFrame && !frameComplete(); }
    // Storage reserved for the long frame under way (0 when none is).
    std::size_t frameReserved() const { return inFrame ? frame.capacity() : 0; }
    // The next frame is long and will want a buffer of its own: offerBuffer may give it one to
    // reuse (its bytes are dropped, its storage kept).
    bool wantsBuffer() const;
    void offerBuffer(ByteBuffer&& buffer);

private:
    ByteBuffer stream;
    std::size_t readPos = 0;
    ByteBuffer frame; // a long frame's record bytes while inFrame
    ByteBuffer spare; // storage offered for the next long frame
    uint32 frameLength = 0;
    bool inFrame = false;

    bool frameComplete() const { return inFrame && frame.size() == frameLength; }
    // Moves a long frame that the stream holds only part of into a buffer of its own.
    void enterFrame();
    bool growFrame(std::size_t wanted);
};

// Appends the frame length for a record of recordBytes.
QXNET_API void appendFrameLength(ByteBuffer& out, uint32 recordBytes);

} // namespace Vantorin::QX
