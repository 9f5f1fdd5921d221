// Records built by their builders, byte for byte, and their readers on hostile contents.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/remotevalue.h"
#include "platform/qxnet/tests/framebytes.h"
#include "platform/qxnet/wireformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Vantorin::QX;
using Bytes = std::vector<uint8>;

namespace
{

// Expected bytes: all zero but for the little-endian fields placed at their offsets.
struct Golden
{
    Bytes bytes;
    explicit Golden(std::size_t size) : bytes(size, 0) {}
    // The setters return the object so that a record can be written as one chain. They do not
    // check the offset: the size given to the constructor must cover every field placed.
    Golden& u16(std::size_t at, uint16 v)
    {
        bytes[at] = uint8(v);
        bytes[at + 1] = uint8(v >> 8);
        return *this;
    }
    Golden& u32(std::size_t at, uint32 v)
    {
        // Lowest byte first, whatever the host's own order: 0x5056 becomes 56 50 00 00.
        for (int i = 0; i < 4; i++)
            bytes[at + i] = uint8(v >> (8 * i));
        return *this;
    }
    Golden& f32(std::size_t at, float v)
    {
        // The float's bit pattern goes out as an integer: 0.75f is 0x3F400000 and gives the bytes
        // 00 00 40 3F.
        uint32 raw;
        std::memcpy(&raw, &v, 4);
        return u32(at, raw);
    }
    // Writes no ending NUL; the zeros already there end the text.
    Golden& text(std::size_t at, const std::string& t)
    {
        std::memcpy(bytes.data() + at, t.data(), t.size());
        return *this;
    }
    Golden& raw(std::size_t at, const Bytes& b)
    {
        std::memcpy(bytes.data() + at, b.data(), b.size());
        return *this;
    }
    // The 16 bytes that open each record: code, size, source id and destination id, four bytes
    // apiece.
    Golden& header(uint32 code, uint32 size, uint32 source = 0, uint32 destination = 0)
    {
        return u32(0, code).u32(4, size).u32(8, source).u32(12, destination);
    }
};

// Takes the object's whole memory, unused bytes included. A builder that leaves a byte unset would
// therefore fail against the zeros of Golden.
template <class T>
Bytes bytesOf(const T& record, std::size_t size = sizeof(T))
{
    const uint8* p = reinterpret_cast<const uint8*>(&record);
    return Bytes(p, p + size);
}

// For records with a body, whose memory form holds a pointer and cannot be compared byte for byte.
// The result is the record followed by its body; the false leaves out the frame's length prefix.
Bytes wireOf(const Packet* packet)
{
    PacketCopy copy;
    EXPECT_TRUE(copy.fromMemory(packet));
    Bytes out;
    QxTest::appendFrameTo(copy, out, false);
    return out;
}

struct GoldenCase
{
    const char* name;
    std::function<Bytes()> build;
    std::function<Bytes()> expected;
};

const Bytes kBody = {'{', '"', 'i', 'd', '"', ':', '1', '}'};

} // namespace

// Each case builds a record and compares it with zeros plus the listed fields, so a value in an
// unexpected place fails as surely as a missing one.
TEST(PacketRecords, BuildersWriteTheGoldenBytes)
{
    const GoldenCase cases[] = {
        {"ParamValue",
         []
         {
             ParamValuePacket p;
             p.init();
             p.setPath("line/ch1/volume");
             p.value = 0.75f;
             p.sourceId = 3;
             p.destinationId = 7;
             return bytesOf(p);
         },
         []
         { return Golden(152).header(0x5056, 152, 3, 7).text(16, "line/ch1/volume").f32(148, 0.75f).bytes; }},
        {"ParamString",
         []
         {
             ParamStringPacket p;
             p.init();
             p.setPath("line/ch1/name");
             // Two bytes of UTF-8 for one letter; they must come through unchanged.
             p.setString("Kick \xC3\xA4");
             return bytesOf(p);
         },
         [] {
             return Golden(404)
                 .header(0x5053, 404)
                 .text(16, "line/ch1/name")
                 .text(148, "Kick \xC3\xA4")
                 .bytes;
         }},
        {"ParamColor",
         []
         {
             ParamColorPacket p;
             p.init();
             p.setPath("line/ch1/color");
             p.flags = kParamFlagDisabled;
             // The first channel lands in the lowest byte: 0x11, 0x22, 0x33, 0xFF give the word
             // 0xFF332211, which lies in memory as 11 22 33 FF.
             p.color = ParamColorPacket::pack(0x11, 0x22, 0x33, 0xFF);
             return bytesOf(p);
         },
         []
         {
             return Golden(152)
                 .header(0x5043, 152)
                 .text(16, "line/ch1/color")
                 .u16(144, 1)
                 .u32(148, 0xFF332211)
                 .bytes;
         }},
        {"ParamEdit",
         []
         {
             ParamEditPacket p;
             // The argument shows up in the flags word at byte 144 as the value 2.
             p.init(true);
             p.setPath("a/b");
             return bytesOf(p);
         },
         [] { return Golden(148).header(0x5045, 148).text(16, "a/b").u16(144, 2).bytes; }},
        {"ParamRange",
         []
         {
             ParamRangePacket p;
             p.init();
             p.setPath("eq/freq");
             p.value = 0.5f;
             p.minimum = 20.f;
             p.maximum = 20000.f;
             p.mid = 1000.f;
             p.defaultValue = 100.f;
             p.setCurveName("freq");
             p.setFormatterName("Hz");
             return bytesOf(p);
         },
         []
         {
             return Golden(232)
                 .header(0x5052, 232)
                 .text(16, "eq/freq")
                 .f32(148, 0.5f)
                 .f32(152, 20.f)
                 .f32(156, 20000.f)
                 .f32(160, 1000.f)
                 .f32(164, 100.f)
                 .text(168, "freq")
                 .text(200, "Hz")
                 .bytes;
         }},
        {"ParamStrList",
         []
         {
             ParamStrListPacket p;
             p.init();
             p.setPath("fx/type");
             p.value = 1.f;
             p.setList("Hall\nRoom\nPlate");
             return bytesOf(p);
         },
         []
         {
             return Golden(1176)
                 .header(0x504C, 1176)
                 .text(16, "fx/type")
                 .f32(148, 1.f)
                 .text(152, "Hall\nRoom\nPlate")
                 .bytes;
         }},
        {"Message on the wire",
         []
         {
             BodyPacket p;
             // The size field stays at 24 although 32 bytes travel: it covers the record, and the
             // word at byte 20 gives the 8 bytes of body after it. The word at byte 16 goes out as
             // zero.
             p.init(false, kBody.data(), uint32(kBody.size()));
             p.sourceId = 5;
             p.destinationId = 9;
             return wireOf(&p);
         },
         []
         {
             return Golden(24 + kBody.size())
                 .header(0x4A4D, 24, 5, 9)
                 .u32(20, uint32(kBody.size()))
                 .raw(24, kBody)
                 .bytes;
         }},
        {"Z-Message on the wire",
         []
         {
             BodyPacket p;
             // The flag changes the code and nothing else. The bytes are sent as given, so the
             // caller has to have compressed them.
             p.init(true, kBody.data(), 3);
             return wireOf(&p);
         },
         [] {
             return Golden(27)
                 .header(0x5A4D, 24)
                 .u32(20, 3)
                 .raw(24, Bytes(kBody.begin(), kBody.begin() + 3))
                 .bytes;
         }},
        {"Binary on the wire",
         []
         {
             BinaryPacket p;
             p.init(Zyk::FourCC("perm"), kBody.data(), uint32(kBody.size()));
             return wireOf(&p);
         },
         []
         {
             return Golden(28 + kBody.size())
                 .header(0x424F, 28)
                 .u32(20, uint32(kBody.size()))
                 .u32(24, Zyk::FourCC("perm"))
                 .raw(28, kBody)
                 .bytes;
         }},
        {"Meter8",
         []
         {
             // A meter record has no fixed size, so it is laid into storage of the caller's.
             // Values start at byte 76, and three 8-bit ones make 76 + 3 = 79 bytes; the storage
             // must be at least that long and aligned for the record.
             alignas(8) uint8 storage[80] = {};
             auto* p = reinterpret_cast<MeterPacket*>(storage);
             p->init(false, Zyk::FourCC("fdrs"), 3);
             p->mapCount = 1;
             p->map[0] = {2, 0, 3};
             p->valueBlock()[0] = 0;
             p->valueBlock()[1] = 255;
             p->valueBlock()[2] = 51;
             return Bytes(storage, storage + p->size);
         },
         []
         {
             return Golden(79)
                 .header(0x4D42, 79)
                 .u32(16, Zyk::FourCC("fdrs"))
                 .u16(22, 3)
                 .raw(24, {1})
                 .u16(26, 2)
                 .u16(28, 0)
                 .u16(30, 3)
                 .raw(76, {0, 255, 51})
                 .bytes;
         }},
        {"Meter16",
         []
         {
             alignas(8) uint8 storage[80] = {};
             auto* p = reinterpret_cast<MeterPacket*>(storage);
             // Two 16-bit values take four bytes, so the size is 76 + 4 = 80 and fills the storage
             // exactly.
             p->init(true, Zyk::FourCC("inpt"), 2);
             uint16 values[2] = {65535, 1};
             std::memcpy(p->valueBlock(), values, sizeof(values));
             return Bytes(storage, storage + p->size);
         },
         []
         {
             return Golden(80)
                 .header(0x4D53, 80)
                 .u32(16, Zyk::FourCC("inpt"))
                 .u16(22, 2)
                 .u16(76, 65535)
                 .u16(78, 1)
                 .bytes;
         }},
        {"KeepAlive",
         []
         {
             KeepAlivePacket p;
             p.init();
             return bytesOf(p);
         },
         [] { return Golden(16).header(0x4B41, 16).bytes; }},
        {"FileRequest",
         []
         {
             FileRequestPacket p;
             p.init(Zyk::FourCC("Rena"));
             p.setPath("presets/a");
             p.setQuery("b");
             return bytesOf(p);
         },
         []
         {
             return Golden(536)
                 .header(0x4652, 536)
                 .u32(20, Zyk::FourCC("Rena"))
                 .text(24, "presets/a")
                 .text(280, "b")
                 .bytes;
         }},
        {"FileData",
         []
         {
             FileDataPacket p;
             p.init();
             p.transferId = 4;
             p.offset = 4096;
             p.totalSize = 5000;
             // kFileLastBlock is 0, so the status has no entry in the expected bytes.
             p.status = kFileLastBlock;
             p.length = 3;
             p.data[0] = 'x';
             p.data[1] = 'y';
             p.data[2] = 'z';
             return bytesOf(p);
         },
         []
         {
             return Golden(4128)
                 .header(0x4644, 4128)
                 .u32(16, 4)
                 .u32(20, 4096)
                 .u32(24, 5000)
                 .u16(30, 3)
                 .text(32, "xyz")
                 .bytes;
         }},
        {"FileAbort",
         []
         {
             FileAbortPacket p;
             p.init(4, kFileError);
             return bytesOf(p);
         },
         [] { return Golden(24).header(0x4641, 24).u32(16, 4).u32(20, 2).bytes; }},
    };
    for (const GoldenCase& c : cases)
        EXPECT_EQ(c.build(), c.expected()) << c.name;
}

TEST(PacketRecords, TextFieldsAreCutAndReadWithinTheirField)
{
    ParamRangePacket range;
    range.init();
    // The field has 32 bytes: 40 characters are cut to 31 and the last byte stays a NUL.
    range.setCurveName(std::string(40, 'c').c_str());
    EXPECT_EQ(range.getCurveName(), std::string(31, 'c'));
    EXPECT_EQ(range.curveName[31], 0);

    ParamStrListPacket list;
    list.init();
    std::string entries;
    // Stops at 184 entries, 1104 bytes, which is more than the 1024-byte field takes. The cut at
    // 1023 falls inside an entry: 170 whole ones use 1020 bytes and three letters follow.
    while (entries.size() < 1100)
        entries += "Entry\n";
    list.setList(entries.c_str());
    EXPECT_EQ(list.getList().size(), 1023u);

    // A peer's field without any NUL is read up to the field's end and no further.
    ParamStringPacket hostile;
    hostile.init();
    std::memset(hostile.path, 'p', sizeof(hostile.path));
    std::memset(hostile.string, 's', sizeof(hostile.string));
    EXPECT_EQ(hostile.getPath().size(), kPathBytes);
    EXPECT_EQ(hostile.getString().size(), kStringValueBytes);
}

TEST(PacketRecords, MeterReadersClampToWhatTheRecordHolds)
{
    alignas(8) uint8 storage[76 + 4] = {};
    auto* meter = reinterpret_cast<MeterPacket*>(storage);
    meter->init(true, 0, 2);
    uint16 full = 65535;
    std::memcpy(meter->valueBlock(), &full, 2);
    // The size set by init() stays at 80, so the readers can work out that (80 - 76) / 2 = 2
    // values are present, whatever count claims.
    meter->count = 60000;  // claims far more than it holds
    meter->mapCount = 200; // more entries than fit before byte 76
    // The second number is the first value's index and the third the count. Starting at 1 with two
    // values present leaves 2 - 1 = 1 of the 500; starting at 9 lies past the end and leaves 0.
    meter->map[0] = {1, 1, 500};
    meter->map[1] = {2, 9, 4};

    float values[kMaxMeterValues];
    ASSERT_EQ(meter->decode(values, kMaxMeterValues), 2u);
    EXPECT_NEAR(values[0], 1.0f, 1e-6);
    EXPECT_EQ(meter->usableMapCount(), kMaxMeterMapEntries);
    MeterMapEntry entry;
    ASSERT_TRUE(meter->getMapEntry(0, entry));
    EXPECT_EQ(entry.count, 1); // cut to the values present
    ASSERT_TRUE(meter->getMapEntry(1, entry));
    EXPECT_EQ(entry.count, 0);
    // Eight entries of 6 bytes from byte 26 end at 74, and a ninth would run into the values at
    // 76. Index 8 is refused although mapCount says 200.
    EXPECT_FALSE(meter->getMapEntry(8, entry));

    alignas(8) uint8 small[76 + 1] = {};
    auto* meter8 = reinterpret_cast<MeterPacket*>(small);
    meter8->init(false, 0, 1);
    meter8->valueBlock()[0] = 255;
    ASSERT_EQ(meter8->decode(values, kMaxMeterValues), 1u);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
}

TEST(PacketRecords, ColourChannelsPackLowByteFirst)
{
    uint32 packed = ParamColorPacket::pack(1, 2, 3, 4);
    EXPECT_EQ(packed, 0x04030201u);
    // Channel i is the byte at bit 8 * i, so channel 2 of 0x04030201 is 3.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ParamColorPacket::channel(packed, i), i + 1);
}

namespace
{
double squareRoot(void*, double x)
{
    return std::sqrt(x);
}
double square(void*, double x)
{
    return x * x;
}
} // namespace

TEST(RemoteValue, MapsThroughFlagsAndCurve)
{
    // The first function leads to the wire value and the second back again. They must be inverses
    // of each other on 0 to 1, or the round trip below would not close.
    RemoteValueCurve concave{squareRoot, square, nullptr};
    struct Case
    {
        const char* name;
        uint32 flags;
        const RemoteValueCurve* curve;
        double normalized;
        double wire;
    };
    // Bipolar values apply the curve to the distance from the centre: 0.625 is 0.25 of the way up,
    // its root is 0.5, and 0.5 + 0.5 / 2 = 0.75. Below the centre the same is mirrored, 0.375 to
    // 0.25. Reversal comes after the curve: 0.25 gives 0.5 and then 1 - 0.5 = 0.5, while the other
    // order would give about 0.866.
    const Case cases[] = {
        {"plain", 0, nullptr, 0.75, 0.75},
        {"reversed", kRemoteFlagReversed, nullptr, 0.25, 0.75},
        {"bipolar above centre", kRemoteFlagBipolar, nullptr, 0.75, 0.75},
        {"bipolar below centre", kRemoteFlagBipolar, nullptr, 0.25, 0.25},
        {"bipolar with curve", kRemoteFlagBipolar, &concave, 0.625, 0.75},
        {"bipolar with curve below centre", kRemoteFlagBipolar, &concave, 0.375, 0.25},
        {"bipolar reversed", kRemoteFlagBipolar | kRemoteFlagReversed, nullptr, 0.75, 0.25},
        {"plain with curve", 0, &concave, 0.25, 0.5},
        {"reversed with curve", kRemoteFlagReversed, &concave, 0.25, 0.5},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(toRemoteValue(c.normalized, c.flags, c.curve), c.wire, 1e-12) << c.name;
        EXPECT_NEAR(fromRemoteValue(c.wire, c.flags, c.curve), c.normalized, 1e-12) << c.name;
    }
}

TEST(WireFormat, SizeRulesHoldOnTheWireForm)
{
    auto wireOfHeader = [](uint32 code, uint32 size, std::size_t bytes)
    {
        Bytes b(bytes, 0);
        // At least 28 bytes, so that the header can be written even for the case with 12; the copy
        // below then takes no more than the case has room for.
        Golden g(std::max<std::size_t>(bytes, 28));
        g.header(code, size);
        std::memcpy(b.data(), g.bytes.data(), std::min<std::size_t>(bytes, 16));
        return b;
    };
    struct Case
    {
        const char* name;
        uint32 code;
        uint32 size;
        std::size_t bytes;
        bool valid;
    };
    // A known code must have its own size, and the bytes present must match the size field
    // exactly. An unknown code passes when those two agree, so that newer peers' records can be
    // skipped whole. Anything shorter than the 16-byte header fails.
    const Case cases[] = {
        {"PV exact", kParamValue, 152, 152, true},
        {"PV short size field", kParamValue, 148, 148, false},
        {"PV more bytes than size", kParamValue, 152, 160, false},
        {"KA exact", kKeepAlive, 16, 16, true},
        {"FD exact", kFileData, 4128, 4128, true},
        {"FD short", kFileData, 4128, 4000, false},
        {"meter header alone", kMeter8, 76, 76, true},
        {"meter too small", kMeter8, 60, 60, false},
        {"unknown code", PacketCode("TC"), 40, 40, true},
        {"unknown code size mismatch", PacketCode("TC"), 40, 44, false},
        {"upper bits set", 0x10000u | kParamValue, 152, 152, false},
        {"below a header", kKeepAlive, 16, 12, false},
        {"DL exact", kDiscoveryListing, 488, 488, true},
    };
    for (const Case& c : cases)
    {
        Bytes b = wireOfHeader(c.code, c.size, c.bytes);
        EXPECT_EQ(checkWireRecord(b.data(), b.size()) != 0, c.valid) << c.name;
    }

    // A body record's length word must account for exactly the bytes after it.
    Bytes message = Golden(24 + 5).header(kJsonMessage, 24).u32(20, 5).bytes;
    // The result is the record's size without the body, 24 of the 29 bytes; 0 means refused.
    EXPECT_EQ(checkWireRecord(message.data(), message.size()), 24u);
    Bytes lying = Golden(24 + 5).header(kJsonMessage, 24).u32(20, 500).bytes;
    EXPECT_EQ(checkWireRecord(lying.data(), lying.size()), 0u);
}

TEST(WireFormat, ReceivedBodyRecordsPointAtTheirOwnCopy)
{
    // The word at byte 16 is filled by the peer here. It must not end up as the body's address:
    // after fromWire() the body pointer has to lead to the copy's own four bytes, which live as
    // long as the copy does.
    Bytes wire = Golden(28 + 4)
                     .header(kBinary, 28, 1, 2)
                     .u32(16, 0xDEADBEEF)
                     .u32(20, 4)
                     .u32(24, 7)
                     .text(28, "abcd")
                     .bytes;
    PacketCopy copy;
    ASSERT_TRUE(copy.fromWire(wire.data(), wire.size()));
    const auto* binary = static_cast<const BinaryPacket*>(copy.get());
    EXPECT_EQ(binary->size, 28u);
    EXPECT_EQ(binary->subtype, 7u);
    ASSERT_EQ(binary->bodyLength, 4u);
    EXPECT_EQ(std::memcmp(binary->body, "abcd", 4), 0);
    Bytes back;
    QxTest::appendFrameTo(copy, back, false);
    wire[16] = wire[17] = wire[18] = wire[19] = 0; // the address word never travels
    EXPECT_EQ(back, wire);
}

// A long frame is read straight into a buffer of its own, which is handed out as the record
// without a copy; the buffer grows with the bytes that arrived (a bounded reservation ahead of
// them) and never past the announced length, and a read never takes more than the frame's rest.
TEST(WireFormat, ALongFrameIsReadIntoItsOwnBufferWithinTheAnnouncedLength)
{
    // One byte above the limit for frames read directly, one in the middle, and the largest length
    // allowed.
    for (uint32 length : {uint32(kDirectFrameBytes + 1), uint32(1u << 20), kMaxFrameBytes})
    {
        FrameReader reader;
        Bytes start(4 + 100, 0);
        std::memcpy(start.data(), &length, 4);
        // Codes are stored low byte first, so a keep-alive lies in memory as "AK". Written as "KA"
        // the bytes give 0x414B, another code, and the fixed size of 16 does not apply.
        std::memcpy(start.data() + 4, "KA", 2); // a code this library does not know
        uint32 size = length;
        std::memcpy(start.data() + 8, &size, 4);
        reader.append(start.data(), start.size());

        std::size_t room = 0;
        // Asks for far more than the frame needs; room comes back limited to what is missing of
        // it. Nothing is committed, so the next call starts from the same place.
        uint8* first = reader.readSpace(std::size_t(64) << 20, room);
        ASSERT_NE(first, nullptr) << length;
        EXPECT_GT(room, 0u);
        EXPECT_LE(room, length - 100u) << "no more than the rest of the frame";
        std::size_t filled = 100;
        uint8* base = first - filled; // where the frame's bytes are, until its buffer grows
        while (filled < length)
        {
            uint8* space = reader.readSpace(std::size_t(256) << 10, room);
            ASSERT_NE(space, nullptr);
            // The buffer may have moved while growing, so its start is worked out again from the
            // space returned: the frame's bytes lie in one piece and the space follows them.
            base = space - filled;
            // The reservation may at most double what has arrived or run ahead of it by
            // kFrameAheadBytes, whichever is more, so a sender has to deliver bytes before memory
            // is set aside for them.
            EXPECT_LE(reader.frameReserved(), std::max(2 * filled, filled + kFrameAheadBytes));
            EXPECT_LE(reader.frameReserved(), std::size_t(length));
            std::memset(space, 0x5A, room);
            reader.commit(room);
            filled += room;
            // Counts the 4-byte length as well, until next() hands the frame out.
            EXPECT_EQ(reader.buffered(), 4 + filled);
        }
        ByteBuffer record;
        ASSERT_EQ(reader.next(record), FrameReader::kFrame) << length;
        EXPECT_EQ(record.data(), base) << "handed out without a copy";
        EXPECT_EQ(record.size(), length);
        EXPECT_LE(record.capacity(), std::size_t(length));
        EXPECT_EQ(reader.buffered(), 0u);
    }

    // Announced 8 MiB, 100 bytes came: far less than the announced length is reserved.
    FrameReader hostile;
    Bytes start(4 + 100, 0);
    uint32 length = kMaxFrameBytes;
    std::memcpy(start.data(), &length, 4);
    hostile.append(start.data(), start.size());
    std::size_t room = 0;
    ASSERT_NE(hostile.readSpace(16, room), nullptr);
    ByteBuffer nothing;
    EXPECT_EQ(hostile.next(nothing), FrameReader::kNeedMore);
    EXPECT_EQ(hostile.buffered(), 4u + 100u);
    EXPECT_LE(hostile.frameReserved(), 100 + kFrameAheadBytes);
}

TEST(WireFormat, FrameReaderSplitsAndRefusesOversizedFrames)
{
    KeepAlivePacket ka;
    ka.init();
    PacketCopy copy;
    ASSERT_TRUE(copy.fromMemory(&ka));
    Bytes stream;
    QxTest::appendFrameTo(copy, stream);
    QxTest::appendFrameTo(copy, stream);

    FrameReader reader;
    ByteBuffer record;
    // Byte by byte: a frame comes out only when whole.
    int frames = 0;
    for (uint8 b : stream)
    {
        reader.append(&b, 1);
        // Runs until no whole frame is left, which also holds when one append completes several.
        // Here each frame has 4 + 16 = 20 bytes, so one comes out after byte 20 and one after byte
        // 40.
        while (reader.next(record) == FrameReader::kFrame)
        {
            EXPECT_EQ(record.size(), 16u);
            frames++;
        }
    }
    EXPECT_EQ(frames, 2);

    // One above the maximum, one below the 16-byte header, and the largest value the field can
    // hold. The four length bytes are enough to refuse the stream.
    for (uint32 length : {kMaxFrameBytes + 1, 15u, 0xFFFFFFFFu})
    {
        FrameReader hostile;
        hostile.append(&length, 4);
        EXPECT_EQ(hostile.next(record), FrameReader::kBroken) << length;
    }
}
