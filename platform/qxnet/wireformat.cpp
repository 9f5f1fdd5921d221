/*
 * Checks the size rules of single records and cuts a byte stream into length-prefixed frames.
 * Bytes come in through append, or through readSpace followed by commit, and leave through next.
 * Short frames wait in stream from readPos on; a long frame that has only partly arrived moves to
 * frame, and inFrame tells which buffer is in use. While a long frame is incomplete stream stays
 * empty; once it is complete, stream takes the bytes that follow it.
 */
#include "platform/qxnet/wireformat.h"

#include "platform/qxnet/discoverypacket.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Vantorin::QX
{

uint32 checkWireRecord(const uint8* record, std::size_t bytes)
{
    if (bytes < sizeof(Packet))
        return 0;
    Packet header;
    std::memcpy(&header, record, sizeof(header));
    if (bytes < sizeof(Packet) || bytes > kMaxFrameBytes || (header.code >> 16) != 0)
        return 0;
    uint32 fixed = fixedRecordSize(header.code);
    if (fixed == 0)
        fixed = libraryRecordSize(header.code);
    if (fixed != 0)
        return header.size == fixed && bytes == fixed ? fixed : 0;

    switch (header.code)
    {
    case kJsonMessage:
    case kZipMessage:
    case kBinary:
    {
        uint32 wireSize = header.code == kBinary ? kBinaryPacketWireSize : kBodyPacketWireSize;
        if (header.size != wireSize || bytes < wireSize)
            return 0;
        // The body length at byte 20 must equal what follows the wire part, so a cut-off body and
        // trailing bytes both give 0. The subtraction cannot wrap, as bytes < wireSize was ruled
        // out above.
        uint32 bodyLength;
        std::memcpy(&bodyLength, record + 20, sizeof(bodyLength));
        return bodyLength == bytes - wireSize ? wireSize : 0;
    }
    case kMeter8:
    case kMeter16:
        return header.size >= kMeterHeaderSize && header.size == bytes ? header.size : 0;
    default:
        return header.size == bytes ? header.size : 0;
    }
}

void FrameReader::append(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const uint8*>(data);
    // For a 100000-byte frame, 100004 bytes with its length, given to an empty reader, the first
    // round puts 65536 bytes into stream. The second readSpace moves the 65532 record bytes among
    // them to frame and gives room for the last 34468.
    while (length > 0)
    {
        std::size_t room = 0;
        uint8* space = readSpace(length, room);
        if (!space || room == 0)
            throw std::bad_alloc();
        std::memcpy(space, bytes, room);
        commit(room);
        bytes += room;
        length -= room;
    }
}

uint8* FrameReader::readSpace(std::size_t wanted, std::size_t& room)
{
    room = 0;
    if (!inFrame)
        enterFrame();
    if (inFrame && !frameComplete())
    {
        // Storage follows the bytes that arrived: at most kFrameAheadBytes, or as many as
        // arrived, ahead of them.
        std::size_t ahead = std::max(kFrameAheadBytes, frame.size());
        room = std::min({wanted, std::size_t(frameLength) - frame.size(), ahead});
        if (!growFrame(room))
        {
            room = 0;
            return nullptr;
        }
        return frame.data() + frame.size();
    }
    // Bytes after a whole long frame, or a stream of short frames.
    if (readPos > 0)
    {
        stream.consume(readPos);
        readPos = 0;
    }
    wanted = std::min(wanted, kDirectFrameBytes);
    if (!stream.reserve(stream.size() + wanted))
        return nullptr;
    room = wanted;
    return stream.data() + stream.size();
}

void FrameReader::commit(std::size_t count)
{
    // Repeats the test readSpace made to pick the buffer, so next must not run between the two: it
    // can move or clear what the space points into.
    if (inFrame && !frameComplete())
        frame.resize(frame.size() + count); // within what readSpace reserved
    else
        stream.resize(stream.size() + count);
}

bool FrameReader::growFrame(std::size_t wanted)
{
    std::size_t needed = frame.size() + wanted;
    if (needed <= frame.capacity())
        return true;
    // Doubling keeps repeated copying low. With 3 MiB in and full, the target is 6 MiB, or the
    // frame's length if that is less.
    std::size_t ahead = frame.size() + std::max(kFrameAheadBytes, frame.size());
    return frame.reserve(std::min(std::max(needed, ahead), std::size_t(frameLength)));
}

void FrameReader::enterFrame()
{
    uint32 length = 0;
    if (!peekLength(length) || length < sizeof(Packet) || length > kMaxFrameBytes ||
        length <= kDirectFrameBytes)
        return;
    std::size_t present = stream.size() - readPos - kFrameLengthBytes;
    if (present >= length)
        return; // whole already: cut from the stream
    frame = std::move(spare);
    frame.clear();
    frameLength = length;
    inFrame = true;
    if (!growFrame(present))
    {
        // The stream still holds every byte, so nothing is lost and the next readSpace or next
        // tries again.
        inFrame = false;
        return;
    }
    frame.append(stream.data() + readPos + kFrameLengthBytes, present);
    // The frame is incomplete, so stream holds nothing beyond it and can be emptied whole.
    stream.clear();
    readPos = 0;
}

FrameReader::Result FrameReader::next(ByteBuffer& record)
{
    if (inFrame)
    {
        if (!frameComplete())
            return kNeedMore;
        record = std::move(frame);
        frame = ByteBuffer();
        inFrame = false;
        return kFrame;
    }
    if (stream.size() - readPos < kFrameLengthBytes)
        return kNeedMore;
    uint32 length;
    std::memcpy(&length, stream.data() + readPos, sizeof(length));
    // Nothing is consumed here, so further calls keep answering kBroken.
    if (length < sizeof(Packet) || length > kMaxFrameBytes)
        return kBroken;
    if (stream.size() - readPos - kFrameLengthBytes < length)
    {
        enterFrame();
        return kNeedMore;
    }
    record.assign(stream.data() + readPos + kFrameLengthBytes, length);
    readPos += kFrameLengthBytes + length;
    if (readPos == stream.size())
    {
        stream.clear();
        readPos = 0;
    }
    return kFrame;
}

std::size_t FrameReader::buffered() const
{
    // The long frame's length field was dropped with the stream in enterFrame, so its four bytes
    // are added back.
    return stream.size() - readPos + (inFrame ? kFrameLengthBytes + frame.size() : 0);
}

bool FrameReader::wantsBuffer() const
{
    uint32 length = 0;
    // A buffer has to be offered before the following readSpace or next, since either may enter
    // the frame with whatever spare holds.
    return !inFrame && spare.capacity() == 0 && peekLength(length) && length > kDirectFrameBytes &&
           length <= kMaxFrameBytes;
}

void FrameReader::offerBuffer(ByteBuffer&& buffer)
{
    spare = std::move(buffer);
    spare.clear();
}

bool FrameReader::peekLength(uint32& length) const
{
    if (inFrame)
    {
        length = frameLength;
        return true;
    }
    if (stream.size() - readPos < kFrameLengthBytes)
        return false;
    std::memcpy(&length, stream.data() + readPos, sizeof(length));
    return true;
}

void appendFrameLength(ByteBuffer& out, uint32 recordBytes)
{
    out.append(&recordBytes, sizeof(recordBytes));
}

} // namespace Vantorin::QX
