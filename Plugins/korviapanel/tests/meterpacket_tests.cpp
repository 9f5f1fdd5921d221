// Meter packets as a mixer sends them, decoded by the panel: 8-bit and 16-bit readings scaled
// to 0..1 with their map, and packets whose fields do not fit the bytes that arrived refused
// whole, without a read past them (the sanitizers watch the exact-length copies).
#include "Plugins/korviapanel/mixer/meterpacket.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;

namespace
{

// Decodes a copy of exactly the record's bytes (cut to length when given).
bool decode(const MeterRecord& record, MeterBlock& block, std::size_t length = std::string::npos)
{
    // With no length given, npos is larger than any record, so the minimum is the whole record; a
    // shorter length drops bytes from the end.
    const std::size_t size = std::min(length, record.bytes.size());
    // An empty copy still gets one byte of storage, while decode is told the true size of 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy_n(record.bytes.begin(), size, copy.get());
    return block.decode(copy.get(), size);
}

struct ScaleCase
{
    const char* name;
    bool sixteenBit;
    uint16_t raw;
    float expected;
};

// The divisor is the largest raw value, not the next power of two: 51 / 255 = 0.2, and 32768 /
// 65535 = 0.50000763, where 32768 / 65536 would give 0.5 and miss the 1e-6 tolerance.
const ScaleCase kScaleCases[] = {
    {"8-bit full scale", false, 255, 1.0f}, {"8-bit silence", false, 0, 0.0f},
    {"8-bit middle", false, 51, 0.2f},      {"16-bit full scale", true, 65535, 1.0f},
    {"16-bit silence", true, 0, 0.0f},      {"16-bit half", true, 32768, 0.50000763f},
};

} // namespace

TEST(MeterPacket, ReadingsScaleToTheUnitRange)
{
    for (const ScaleCase& c : kScaleCases)
    {
        SCOPED_TRACE(c.name);
        // The reading under test comes second, after a 7, so a decoder that steps by the wrong
        // width for the format reads the wrong bytes.
        MeterRecord record(c.sixteenBit, "levl", {{0, 0, 2}}, {7, c.raw});
        auto block = std::make_unique<MeterBlock>();
        ASSERT_TRUE(decode(record, *block));
        EXPECT_NEAR(block->values[1], c.expected, 1e-6f);
    }
}

TEST(MeterPacket, TheTypeCountAndMapComeThroughAsSent)
{
    // A map entry is group, first value, count. The second one covers values 1 and 2, and 1 + 2 =
    // 3 just reaches the value count.
    MeterRecord record(true, "fdrs", {{7, 0, 1}, {107, 1, 2}}, {1, 2, 3});
    auto block = std::make_unique<MeterBlock>();
    ASSERT_TRUE(decode(record, *block));
    EXPECT_EQ(block->meterType, Zyk::FourCC("fdrs"));
    EXPECT_EQ(block->valueCount, 3u);
    ASSERT_EQ(block->mapCount, 2u);
    EXPECT_EQ(block->map[1].group, 107);
    EXPECT_EQ(block->map[1].first, 1);
    EXPECT_EQ(block->map[1].count, 2);
}

TEST(MeterPacket, AnEmptyPacketDecodesToNothing)
{
    // A refused packet has zero counts too, so only the true result tells a valid empty packet
    // from a bad one.
    MeterRecord record(false, "levl", {}, {});
    auto block = std::make_unique<MeterBlock>();
    EXPECT_TRUE(decode(record, *block));
    EXPECT_EQ(block->valueCount, 0u);
    EXPECT_EQ(block->mapCount, 0u);
}

TEST(MeterPacket, PacketsWhoseFieldsDoNotFitAreRefusedWhole)
{
    struct Case
    {
        const char* name;
        bool sixteenBit;
        // Changes a well-formed record after it is built, so its fields can contradict the bytes.
        std::function<void(MeterRecord&)> spoil;
        std::size_t length; // npos: the whole record
    };
    const std::size_t whole = std::string::npos;
    const Case cases[] = {
        {"a count past the values that arrived", false, [](MeterRecord& r) { r.setCount(5); }, whole},
        {"a huge count", true, [](MeterRecord& r) { r.setCount(65535); }, whole},
        {"a count past the buffer though the bytes are there", false,
         [](MeterRecord& r)
         {
             // Supplies all 1100 one-byte values, so the check against the arrived bytes passes
             // and only the limit of kMaxValues can refuse the packet.
             r.bytes.resize(MeterBlock::kValuesOffset + 1100);
             r.setCount(1100);
         },
         whole},
        {"more map entries than the header holds", false, [](MeterRecord& r) { r.setMapCount(9); }, whole},
        {"the largest map entry count", false, [](MeterRecord& r) { r.setMapCount(255); }, whole},
        {"a range past the count", false, [](MeterRecord& r) { r.put16(MeterBlock::kMapOffset + 4, 5); },
         whole},
        {"a first value past the count", true, [](MeterRecord& r) { r.put16(MeterBlock::kMapOffset + 2, 4); },
         whole},
        {"a range that wraps 16 bits", false,
         [](MeterRecord& r)
         {
             // 2 + 65535 is 65537, which is 1 in 16 bits and would pass as within the four values;
             // the sum has to be made in a wider type.
             r.put16(MeterBlock::kMapOffset + 2, 2);
             r.put16(MeterBlock::kMapOffset + 4, 65535);
         },
         whole},
        {"a header cut short", false, [](MeterRecord&) {}, MeterBlock::kValuesOffset - 1},
        {"16-bit values cut in half", true, [](MeterRecord&) {}, MeterBlock::kValuesOffset + 7},
        {"nothing at all", false, [](MeterRecord&) {}, 0},
        {"another packet code", false, [](MeterRecord& r) { r.bytes[0] = 'V'; }, whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sound as built: four values and one range from 0 to 4. The case's change or its cut
        // length is then the sole reason for the refusal.
        MeterRecord record(c.sixteenBit, "levl", {{0, 0, 4}}, {10, 20, 30, 40});
        c.spoil(record);
        auto block = std::make_unique<MeterBlock>();
        EXPECT_FALSE(decode(record, *block, c.length));
        EXPECT_EQ(block->valueCount, 0u);
        EXPECT_EQ(block->mapCount, 0u);
    }
}

TEST(MeterPacket, TheFullBufferAndTheLastMapEntryFit)
{
    std::vector<uint16_t> values(MeterBlock::kMaxValues, 255);
    // Eight entries fill the map, one fewer than the 9 refused above. Seven of them share value 0,
    // as ranges may overlap, and the last starts at 1024.
    MeterRecord record(
        false, "levl",
        {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 1024, 1}}, values);
    auto block = std::make_unique<MeterBlock>();
    ASSERT_TRUE(decode(record, *block));
    EXPECT_EQ(block->valueCount, MeterBlock::kMaxValues);
    EXPECT_EQ(block->mapCount, MeterBlock::kMaxMapEntries);
    // The last slot must hold the scaled 255, which a copy stopping one value short would miss.
    EXPECT_FLOAT_EQ(block->values[MeterBlock::kMaxValues - 1], 1.0f);
}
