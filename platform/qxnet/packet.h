// The packet records of the device network protocol: the 16-byte header shared by every packet,
// the two-letter codes and the record of every packet kind, each with its builder and readers.
//
// Records are plain data laid out exactly as they travel, little-endian, with one exception: the
// records that carry a body (JM, ZM, BO) hold a real pointer to it in memory, so on a 64-bit
// host they are larger in memory than their size field says. The library never puts that
// pointer on the wire (see PROTOCOL.md). Builders and readers may be used on any thread.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

#include <bit>
#include <cstddef>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "packet records are little-endian in memory");

namespace Vantorin::QX
{

using Zyk::int32;
using Zyk::uint16;
using Zyk::uint32;
using Zyk::uint8;

// Two ASCII letters, the first in bits 8 to 15: PacketCode("PV") == 0x5056.
constexpr uint32 PacketCode(const char (&code)[3])
{
    return (uint32(uint8(code[0])) << 8) | uint32(uint8(code[1]));
}

constexpr uint32 kParamValue = PacketCode("PV");
constexpr uint32 kParamString = PacketCode("PS");
constexpr uint32 kParamColor = PacketCode("PC");
constexpr uint32 kParamEdit = PacketCode("PE");
constexpr uint32 kParamRange = PacketCode("PR");
constexpr uint32 kParamStrList = PacketCode("PL");
constexpr uint32 kJsonMessage = PacketCode("JM");
constexpr uint32 kZipMessage = PacketCode("ZM");
constexpr uint32 kBinary = PacketCode("BO");
constexpr uint32 kMeter8 = PacketCode("MB");
constexpr uint32 kMeter16 = PacketCode("MS");
constexpr uint32 kKeepAlive = PacketCode("KA");
constexpr uint32 kFileRequest = PacketCode("FR");
constexpr uint32 kFileData = PacketCode("FD");
constexpr uint32 kFileAbort = PacketCode("FA");
constexpr uint32 kTimecode = PacketCode("TC");
constexpr uint32 kMusicInput = PacketCode("MI");
constexpr uint32 kDeviceBlock = PacketCode("DB");
constexpr uint32 kDiscoveryAnnounce = PacketCode("DA");
constexpr uint32 kDiscoveryListing = PacketCode("DL");
constexpr uint32 kDiscoveryQuery = PacketCode("DQ");
constexpr uint32 kDiscoveryGone = PacketCode("NO");

// Common header of every packet. A client writes its client id as source and its server's id as
// destination, a server the other way round; builders leave both 0.
struct Packet
{
    uint32 code = 0;
    uint32 size = 0; // record size; for JM, ZM and BO the size without the body
    int32 sourceId = 0;
    int32 destinationId = 0;
};
static_assert(sizeof(Packet) == 16);

constexpr uint32 kPathBytes = 128;
constexpr uint32 kStringValueBytes = 256;
constexpr uint32 kCurveNameBytes = 32;
constexpr uint32 kListTextBytes = 1024;

constexpr uint16 kParamFlagDisabled = 1;
constexpr uint16 kParamFlagEditBegins = 2;

// The first 148 bytes of every parameter packet.
struct QXNET_API ParamPacket : Packet
{
    char path[kPathBytes];
    uint16 flags;
    uint16 padding;

    void setPath(const char* text);
    // The path up to its NUL, never past the field.
    std::string_view getPath() const;
};

struct QXNET_API ParamValuePacket : ParamPacket
{
    float value;
    // Code PV or PC (colour packets share the layout), size 152, everything else 0.
    void init(uint32 packetCode = kParamValue);
};
static_assert(sizeof(ParamValuePacket) == 152);

struct QXNET_API ParamColorPacket : ParamPacket
{
    uint32 color; // channel 0 in the low byte
    void init();
    static uint32 pack(uint8 c0, uint8 c1, uint8 c2, uint8 c3);
    static uint8 channel(uint32 color, int index);
};
static_assert(sizeof(ParamColorPacket) == 152);

struct QXNET_API ParamStringPacket : ParamPacket
{
    char string[kStringValueBytes];
    void init();
    void setString(const char* utf8);
    std::string_view getString() const;
};
static_assert(sizeof(ParamStringPacket) == 404);

struct QXNET_API ParamEditPacket : ParamPacket
{
    void init(bool begin);
    bool begins() const { return (flags & kParamFlagEditBegins) != 0; }
};
static_assert(sizeof(ParamEditPacket) == 148);

struct QXNET_API ParamRangePacket : ParamPacket
{
    float value;
    float minimum;
    float maximum;
    float mid;
    float defaultValue;
    char curveName[kCurveNameBytes];
    char formatterName[kCurveNameBytes];
    void init();
    void setCurveName(const char* name);     // cut to 31 bytes
    void setFormatterName(const char* name); // cut to 31 bytes
    std::string_view getCurveName() const;
    std::string_view getFormatterName() const;
};
static_assert(sizeof(ParamRangePacket) == 232);

struct QXNET_API ParamStrListPacket : ParamPacket
{
    float value;
    char list[kListTextBytes];
    void init();
    void setList(const char* utf8); // cut to 1023 bytes, possibly inside an entry
    std::string_view getList() const;
};
static_assert(sizeof(ParamStrListPacket) == 1176);

// JM and ZM: a message whose body (JSON text, or that text as one zlib stream) is held by
// reference. The size field is 24, the size of the record on the wire without the body.
struct QXNET_API BodyPacket : Packet
{
    const void* body;
    uint32 bodyLength;
    void init(bool compressed, const void* bytes, uint32 length);
};
constexpr uint32 kBodyPacketWireSize = 24;

// BO: like a message, plus a four-character subtype; size field 28.
struct QXNET_API BinaryPacket : Packet
{
    const void* body;
    uint32 bodyLength;
    uint32 subtype;
    void init(uint32 subtypeCode, const void* bytes, uint32 length);
};
constexpr uint32 kBinaryPacketWireSize = 28;

struct MeterMapEntry
{
    uint16 group;
    uint16 first;
    uint16 count;
};
static_assert(sizeof(MeterMapEntry) == 6);

constexpr uint32 kMeterHeaderSize = 76;
constexpr uint32 kMaxMeterValues = 1024;
constexpr uint32 kMaxMeterMapEntries = 8; // what fits between byte 26 and byte 76

// MB (8-bit values) and MS (16-bit values). The value block follows the 76-byte header; the
// record's size is 76 plus the value block.
struct QXNET_API MeterPacket : Packet
{
    uint32 meterType;
    uint16 reserved;
    uint16 count;
    uint8 mapCount;
    uint8 reserved2;
    MeterMapEntry map[kMaxMeterMapEntries];
    uint8 padding[2];

    static uint32 recordSize(bool sixteenBit, uint32 count);
    // Fills the 76-byte header of a record of recordSize(sixteenBit, count) bytes.
    void init(bool sixteenBit, uint32 meterType, uint32 count);
    uint8* valueBlock() { return reinterpret_cast<uint8*>(this) + kMeterHeaderSize; }
    const uint8* valueBlock() const { return reinterpret_cast<const uint8*>(this) + kMeterHeaderSize; }
    // Values the record really holds: the count, cut to what its size covers and to 1024.
    uint32 usableCount() const;
    // Decodes the usable values to 0..1 into values (room for maxValues); returns how many.
    uint32 decode(float* values, uint32 maxValues) const;
    // Map entries inside the header, at most 8.
    uint32 usableMapCount() const;
    // Entry index with its range cut to the usable values; false past the usable entries.
    bool getMapEntry(uint32 index, MeterMapEntry& entry) const;
};
static_assert(sizeof(MeterPacket) == kMeterHeaderSize);

// KA: the header alone.
struct QXNET_API KeepAlivePacket : Packet
{
    void init();
};

constexpr uint32 kFileTextBytes = 256;

struct QXNET_API FileRequestPacket : Packet
{
    uint32 transferId;
    uint32 command; // 'Retr', 'ZRtr', 'Stor', 'ZStr', 'List', 'Dele', 'Rena'
    char path[kFileTextBytes];
    char query[kFileTextBytes];
    void init(uint32 commandCode);
    void setPath(const char* utf8);
    void setQuery(const char* utf8);
    std::string_view getPath() const;
    std::string_view getQuery() const;
};
static_assert(sizeof(FileRequestPacket) == 536);

constexpr uint32 kFileBlockBytes = 4096;

enum FileStatus : uint16
{
    kFileLastBlock = 0,
    kFileMoreBlocks = 1,
    kFileError = 2,
    kFileRefusedSubscribed = 3,
    kFileRefusedNotSubscribed = 4
};

struct QXNET_API FileDataPacket : Packet
{
    uint32 transferId;
    uint32 offset;
    uint32 totalSize;
    uint16 status;
    uint16 length; // valid bytes of data; never read past kFileBlockBytes
    uint8 data[kFileBlockBytes];
    void init();
    uint32 usableLength() const;
};
static_assert(sizeof(FileDataPacket) == 4128);

// FA: ends a transfer from either side.
struct QXNET_API FileAbortPacket : Packet
{
    uint32 transferId;
    uint32 reason; // a FileStatus
    void init(uint32 transfer, uint32 why);
};
static_assert(sizeof(FileAbortPacket) == 24);

// Reads a fixed text field up to its NUL or its end, whichever comes first.
QXNET_API std::string_view readTextField(const char* field, std::size_t fieldBytes);
// Copies text into a fixed field, cut to fieldBytes - 1 bytes, and ends it with NUL.
QXNET_API void writeTextField(char* field, std::size_t fieldBytes, const char* text);

// The fixed record size of a code; 0 for codes whose records vary (meters, records with a body,
// codes this library does not know).
QXNET_API uint32 fixedRecordSize(uint32 code);

} // namespace Vantorin::QX
