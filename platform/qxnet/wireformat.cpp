#include "platform/qxnet/wireformat.h"

#include "platform/qxnet/discoverypacket.h"

#include <cstring>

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
    if (readPos > 0 && readPos == buffer.size())
    {
        buffer.clear();
        readPos = 0;
    }
    else if (readPos > 65536 && readPos * 2 > buffer.size())
    {
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(readPos));
        readPos = 0;
    }
    const uint8* bytes = static_cast<const uint8*>(data);
    buffer.insert(buffer.end(), bytes, bytes + length);
}

FrameReader::Result FrameReader::next(std::vector<uint8>& record)
{
    record.clear();
    return appendNext(record);
}

FrameReader::Result FrameReader::appendNext(std::vector<uint8>& out)
{
    if (buffered() < kFrameLengthBytes)
        return kNeedMore;
    uint32 length;
    std::memcpy(&length, buffer.data() + readPos, sizeof(length));
    if (length < sizeof(Packet) || length > kMaxFrameBytes)
        return kBroken;
    if (buffered() < kFrameLengthBytes + length)
        return kNeedMore;
    const uint8* start = buffer.data() + readPos + kFrameLengthBytes;
    out.insert(out.end(), start, start + length);
    readPos += kFrameLengthBytes + length;
    return kFrame;
}

bool FrameReader::peekLength(uint32& length) const
{
    if (buffered() < kFrameLengthBytes)
        return false;
    std::memcpy(&length, buffer.data() + readPos, sizeof(length));
    return true;
}

void appendFrameLength(std::vector<uint8>& out, uint32 recordBytes)
{
    uint8 bytes[kFrameLengthBytes];
    std::memcpy(bytes, &recordBytes, sizeof(bytes));
    out.insert(out.end(), bytes, bytes + sizeof(bytes));
}

} // namespace Vantorin::QX
