/*
 * Builds the protocol's packet records in place and reads their fields back without trusting what
 * they contain. Each init zeroes the record through clearRecord and sets code and size, so it must
 * run before any setter or field assignment, whose result it would wipe. Text goes through
 * writeTextField and readTextField, which stay inside the fixed field. Meter and file-data readers
 * cut stored counts to what the record can hold. There is no shared state.
 */
#include "platform/qxnet/packet.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

// The view points into the field itself, so it lasts no longer than the record. A field without a
// NUL yields all fieldBytes bytes.
std::string_view readTextField(const char* field, std::size_t fieldBytes)
{
    const void* end = std::memchr(field, 0, fieldBytes);
    return {field, end ? std::size_t(static_cast<const char*>(end) - field) : fieldBytes};
}

void writeTextField(char* field, std::size_t fieldBytes, const char* text)
{
    if (fieldBytes == 0)
        return;
    // One byte is kept for the NUL: a 32-byte field takes at most 31 bytes of text. The cut counts
    // bytes and can split a UTF-8 character. A null text becomes an empty one.
    std::size_t length = text ? ::strnlen(text, fieldBytes - 1) : 0;
    std::memcpy(field, text ? text : "", length);
    // Bytes behind the NUL keep their old content; after init they are 0.
    field[length] = 0;
}

uint32 fixedRecordSize(uint32 code)
{
    switch (code)
    {
    case kParamValue:
    case kParamColor:
        return sizeof(ParamValuePacket);
    case kParamString:
        return sizeof(ParamStringPacket);
    case kParamEdit:
        return sizeof(ParamEditPacket);
    case kParamRange:
        return sizeof(ParamRangePacket);
    case kParamStrList:
        return sizeof(ParamStrListPacket);
    case kKeepAlive:
        return sizeof(Packet);
    case kFileRequest:
        return sizeof(FileRequestPacket);
    case kFileData:
        return sizeof(FileDataPacket);
    case kFileAbort:
        return sizeof(FileAbortPacket);
    // 0 means no fixed size, not an invalid code: JM, ZM, BO, MB and MS end up here too.
    default:
        return 0;
    }
}

namespace
{
template <class T>
void clearRecord(T& record, uint32 code)
{
    // Clears padding and both ids as well, so no stray memory remains in the record.
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
    record.code = code;
    // Right for fixed records only; the body and meter builders overwrite it afterwards.
    record.size = sizeof(T);
}
} // namespace

void ParamPacket::setPath(const char* text)
{
    writeTextField(path, sizeof(path), text);
}

std::string_view ParamPacket::getPath() const
{
    return readTextField(path, sizeof(path));
}

void ParamValuePacket::init(uint32 packetCode)
{
    clearRecord(*this, packetCode);
}

void ParamColorPacket::init()
{
    clearRecord(*this, kParamColor);
}

// c0 lands in the low byte: pack(0x11, 0x22, 0x33, 0x44) gives 0x44332211, and channel 1 of that
// is 0x22.
uint32 ParamColorPacket::pack(uint8 c0, uint8 c1, uint8 c2, uint8 c3)
{
    return uint32(c0) | (uint32(c1) << 8) | (uint32(c2) << 16) | (uint32(c3) << 24);
}

uint8 ParamColorPacket::channel(uint32 value, int index)
{
    // The mask keeps the shift within 0 to 24; index 5 reads channel 1.
    return uint8(value >> (8 * (index & 3)));
}

void ParamStringPacket::init()
{
    clearRecord(*this, kParamString);
}

void ParamStringPacket::setString(const char* utf8)
{
    writeTextField(string, sizeof(string), utf8);
}

std::string_view ParamStringPacket::getString() const
{
    return readTextField(string, sizeof(string));
}

void ParamEditPacket::init(bool begin)
{
    clearRecord(*this, kParamEdit);
    flags = begin ? kParamFlagEditBegins : 0;
}

void ParamRangePacket::init()
{
    clearRecord(*this, kParamRange);
}

void ParamRangePacket::setCurveName(const char* name)
{
    writeTextField(curveName, sizeof(curveName), name);
}

void ParamRangePacket::setFormatterName(const char* name)
{
    writeTextField(formatterName, sizeof(formatterName), name);
}

std::string_view ParamRangePacket::getCurveName() const
{
    return readTextField(curveName, sizeof(curveName));
}

std::string_view ParamRangePacket::getFormatterName() const
{
    return readTextField(formatterName, sizeof(formatterName));
}

void ParamStrListPacket::init()
{
    clearRecord(*this, kParamStrList);
}

void ParamStrListPacket::setList(const char* utf8)
{
    writeTextField(list, sizeof(list), utf8);
}

std::string_view ParamStrListPacket::getList() const
{
    return readTextField(list, sizeof(list));
}

void BodyPacket::init(bool compressed, const void* bytes, uint32 length)
{
    clearRecord(*this, compressed ? kZipMessage : kJsonMessage);
    // On a 64-bit host sizeof is 32 because of the pointer and padding, so the wire size 24
    // replaces it.
    size = kBodyPacketWireSize;
    // Only the address is kept; the bytes must stay alive for as long as the record is used.
    body = bytes;
    bodyLength = length;
}

void BinaryPacket::init(uint32 subtypeCode, const void* bytes, uint32 length)
{
    clearRecord(*this, kBinary);
    size = kBinaryPacketWireSize;
    body = bytes;
    bodyLength = length;
    subtype = subtypeCode;
}

uint32 MeterPacket::recordSize(bool sixteenBit, uint32 valueCount)
{
    // Limits the record to 1024 values: 10 values of 16 bits give 76 + 20 = 96 bytes.
    valueCount = std::min(valueCount, kMaxMeterValues);
    return kMeterHeaderSize + valueCount * (sixteenBit ? 2 : 1);
}

void MeterPacket::init(bool sixteenBit, uint32 type, uint32 valueCount)
{
    // Clears the 76-byte header only; filling the value block behind it is left to the caller.
    clearRecord(*this, sixteenBit ? kMeter16 : kMeter8);
    // Must precede the narrowing to uint16, where 65537 would turn into 1, and keeps count in step
    // with size.
    valueCount = std::min(valueCount, kMaxMeterValues);
    size = recordSize(sixteenBit, valueCount);
    meterType = type;
    count = uint16(valueCount);
}

uint32 MeterPacket::usableCount() const
{
    // Without this the unsigned subtraction below would wrap to a huge count.
    if (size < kMeterHeaderSize)
        return 0;
    uint32 width = code == kMeter16 ? 2 : 1;
    // A half value at the end is dropped: size 81 with 16-bit values leaves 5 bytes, thus 2
    // values, even if count says 10.
    uint32 held = (size - kMeterHeaderSize) / width;
    return std::min({uint32(count), held, kMaxMeterValues});
}

uint32 MeterPacket::decode(float* values, uint32 maxValues) const
{
    uint32 n = std::min(usableCount(), maxValues);
    const uint8* block = valueBlock();
    if (code == kMeter16)
    {
        for (uint32 i = 0; i < n; i++)
        {
            uint16 raw;
            // The block is raw bytes, so each value is copied out instead of read through a uint16
            // pointer.
            std::memcpy(&raw, block + 2 * i, sizeof(raw));
            // The factor is about 1/65535, which maps the full 16-bit range to 0..1.
            values[i] = float(raw) * 1.5259022e-05f;
        }
    }
    else
    {
        for (uint32 i = 0; i < n; i++)
            values[i] = float(block[i]) / 255.f;
    }
    return n;
}

uint32 MeterPacket::usableMapCount() const
{
    return std::min(uint32(mapCount), kMaxMeterMapEntries);
}

bool MeterPacket::getMapEntry(uint32 index, MeterMapEntry& entry) const
{
    if (index >= usableMapCount())
        return false;
    entry = map[index];
    uint32 values = usableCount();
    // With 10 usable values, an entry with first 8 and count 5 is cut to count 2; one with first
    // 12 gets count 0 but still returns true. The test also keeps values - first from wrapping.
    if (entry.first >= values)
        entry.count = 0;
    else
        entry.count = uint16(std::min<uint32>(entry.count, values - entry.first));
    return true;
}

void KeepAlivePacket::init()
{
    clearRecord(*this, kKeepAlive);
}

void FileRequestPacket::init(uint32 commandCode)
{
    clearRecord(*this, kFileRequest);
    command = commandCode;
}

void FileRequestPacket::setPath(const char* utf8)
{
    writeTextField(path, sizeof(path), utf8);
}

void FileRequestPacket::setQuery(const char* utf8)
{
    writeTextField(query, sizeof(query), utf8);
}

std::string_view FileRequestPacket::getPath() const
{
    return readTextField(path, sizeof(path));
}

std::string_view FileRequestPacket::getQuery() const
{
    return readTextField(query, sizeof(query));
}

void FileDataPacket::init()
{
    clearRecord(*this, kFileData);
}

uint32 FileDataPacket::usableLength() const
{
    // length is 16 bits wide and can claim up to 65535 bytes, while data holds 4096.
    return std::min<uint32>(length, kFileBlockBytes);
}

void FileAbortPacket::init(uint32 transfer, uint32 why)
{
    clearRecord(*this, kFileAbort);
    transferId = transfer;
    reason = why;
}

} // namespace Vantorin::QX
