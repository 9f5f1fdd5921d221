/*
 * Writes values through a StreamAccessor into a stream in memory, compares the raw bytes, then
 * rewinds and reads them back. Lengths come first, since the strings further down carry one in
 * front of their characters. The later tests cut the data short or claim more than there is, and
 * look at both the return value and how far the stream moved.
 */
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "framework/module/streamaccessor.h"
#include "platform/zyktext/tests/teststream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using Zyk::Test::TestStream;

namespace
{

// Appends one char at a time, so zero bytes are kept, which a string built from a C literal would
// end at.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// Remembers the size of every read the typed operations ask for.
class RecordingAccessor final : public StreamAccessor
{
public:
    using StreamAccessor::StreamAccessor;
    std::vector<int32> reads;

    // Notes the size asked for, not the size that arrived, and then reads as usual.
    int32 read(void* buffer, int32 size) override
    {
        reads.push_back(size);
        return StreamAccessor::read(buffer, size);
    }
};

} // namespace

// A length is written in groups of seven bits, highest group first, with the top bit set on each
// byte that has another after it. 300 is 2 * 128 + 44, which gives 0x82 and 0x2C.
TEST(StreamAccessor, VariableLengthCountsByteForByte)
{
    struct Case
    {
        uint32 value;
        std::string encoded;
    };
    // Most values sit in pairs around the point where one more byte is needed, such as 127 and
    // 128. The last is 2^28 - 1, the most that four groups of seven bits can hold.
    const Case cases[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x81, 0x00})},
        {300, bytes({0x82, 0x2C})},
        {16383, bytes({0xFF, 0x7F})},
        {16384, bytes({0x81, 0x80, 0x00})},
        {2097151, bytes({0xFF, 0xFF, 0x7F})},
        {2097152, bytes({0x81, 0x80, 0x80, 0x00})},
        {268435455, bytes({0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases)
    {
        TestStream stream;
        StreamAccessor accessor(stream);
        ASSERT_TRUE(accessor.writeLength(c.value));
        EXPECT_EQ(stream.data, c.encoded) << c.value;
        stream.rewind();
        uint32 back = 0;
        ASSERT_TRUE(accessor.readLength(back));
        EXPECT_EQ(back, c.value);
        // The read took exactly the bytes of the length and none that might follow.
        EXPECT_EQ(stream.position, int64(c.encoded.size()));
    }

    // The fourth byte ends a count whatever its top bit says.
    TestStream five(bytes({0x81, 0x81, 0x81, 0x81, 0x82}));
    StreamAccessor reader(five);
    uint32 value = 0;
    ASSERT_TRUE(reader.readLength(value));
    // Each of the four bytes adds a 1 in its group: 2097152 + 16384 + 128 + 1. The fifth byte
    // stays unread.
    EXPECT_EQ(value, 2113665u);
    EXPECT_EQ(five.position, 4);

    // Both bytes announce another one, so the data ends in the middle of the length.
    TestStream cut(bytes({0x81, 0x80}));
    StreamAccessor cutReader(cut);
    EXPECT_FALSE(cutReader.readLength(value));

    TestStream tooLarge;
    StreamAccessor writer(tooLarge);
    // Refused before the first byte, so no half-written length is left in the stream.
    EXPECT_FALSE(writer.writeLength(BinaryAccessor::kMaxLength + 1));
    EXPECT_TRUE(tooLarge.data.empty());
}

TEST(StreamAccessor, NumbersInBothByteOrders)
{
    TestStream plain;
    StreamAccessor little(plain);
    ASSERT_TRUE(little.writeInt32(1));
    ASSERT_TRUE(little.writeInt16(0x0102));
    ASSERT_TRUE(little.writeFloat(1.0f));
    ASSERT_TRUE(little.writeDouble(1.0));
    ASSERT_TRUE(little.writeInt64(0x0102030405060708));
    ASSERT_TRUE(little.writeFourCC(FourCC("attr")));
    // Numbers have their lowest byte first, but the four characters of the code stay in reading
    // order, here and in the swapped stream.
    EXPECT_EQ(plain.data, bytes({1, 0,    0,    0, 2, 1, 0, 0, 0x80, 0x3F, 0, 0,    0,    0,    0,
                                 0, 0xF0, 0x3F, 8, 7, 6, 5, 4, 3,    2,    1, 0x61, 0x74, 0x74, 0x72}));

    TestStream swappedStream;
    StreamAccessor big(swappedStream, true);
    ASSERT_TRUE(big.writeInt32(1));
    ASSERT_TRUE(big.writeInt16(0x0102));
    ASSERT_TRUE(big.writeFloat(1.0f));
    ASSERT_TRUE(big.writeDouble(1.0));
    ASSERT_TRUE(big.writeInt64(0x0102030405060708));
    ASSERT_TRUE(big.writeFourCC(FourCC("attr")));
    EXPECT_EQ(swappedStream.data, bytes({0, 0, 0, 1, 1, 2, 0x3F, 0x80, 0, 0, 0x3F, 0xF0, 0,    0,    0,
                                         0, 0, 0, 1, 2, 3, 4,    5,    6, 7, 8,    0x61, 0x74, 0x74, 0x72}));

    for (TestStream* stream : {&plain, &swappedStream})
    {
        stream->rewind();
        // The reader must be given the same byte order as the writer; the data itself doesn't tell
        // which was used.
        StreamAccessor reader(*stream, stream == &swappedStream);
        int32 i32 = 0;
        int16 i16 = 0;
        int64 i64 = 0;
        double d = 0;
        uint32 code = 0;
        ASSERT_TRUE(reader.readInt32(i32));
        ASSERT_TRUE(reader.readInt16(i16));
        // The float is read as an integer to compare its bits: 1.0f is 0x3F800000.
        int32 floatBits = 0;
        ASSERT_TRUE(reader.readInt32(floatBits));
        ASSERT_TRUE(reader.readDouble(d));
        ASSERT_TRUE(reader.readInt64(i64));
        ASSERT_TRUE(reader.readFourCC(code));
        EXPECT_EQ(i32, 1);
        EXPECT_EQ(i16, 0x0102);
        EXPECT_EQ(floatBits, 0x3F800000);
        EXPECT_EQ(d, 1.0);
        EXPECT_EQ(i64, 0x0102030405060708);
        EXPECT_EQ(code, FourCC("attr"));
    }
}

TEST(StreamAccessor, AShortReadFailsAndConsumesWhatArrived)
{
    TestStream stream(bytes({1, 2, 3}));
    StreamAccessor accessor(stream);
    int32 value = 0;
    EXPECT_FALSE(accessor.readInt32(value));
    // The three bytes are gone: a failed read doesn't move the stream back.
    EXPECT_EQ(stream.position, 3);

    TestStream full;
    full.writeLimit = 2;
    StreamAccessor writer(full);
    EXPECT_FALSE(writer.writeInt32(1));
}

TEST(StreamAccessor, StringsKeepTheirFullLength)
{
    std::string utf8;
    for (int i = 0; i < 300; ++i)
        utf8 += "\xC3\xA9\xE2\x82\xAC"; // two characters, five bytes
    std::u16string units;
    for (int i = 0; i < 1000; ++i)
        units += char16_t(u'a' + i % 26);
    // A unit that doesn't fit in one byte, placed in the second piece of the read checked below.
    units[999] = u'\u20AC';

    TestStream stream;
    StreamAccessor writer(stream);
    ASSERT_TRUE(writer.writeCString(CString(utf8.c_str())));
    ASSERT_TRUE(writer.writeCString(CString()));
    ASSERT_TRUE(writer.writeString(String(units.c_str())));
    ASSERT_TRUE(writer.writeString(String()));
    // 1500 is 11 * 128 + 92, so the length takes two bytes, 0x8B and 0x5C.
    EXPECT_EQ(stream.data.substr(0, 2), bytes({0x8B, 0x5C})) << "1500 bytes";
    // Two length bytes and 1500 bytes, one byte for the empty string, two length bytes and 1000
    // units of two bytes, and one byte for the last empty string.
    EXPECT_EQ(stream.data.size(), 2u + 1500u + 1u + 2u + 2000u + 1u);

    stream.rewind();
    RecordingAccessor reader(stream);
    MutableCString text, empty;
    String unicode, none;
    ASSERT_TRUE(reader.readCString(text));
    ASSERT_TRUE(reader.readCString(empty));
    ASSERT_TRUE(reader.readString(unicode));
    ASSERT_TRUE(reader.readString(none));
    EXPECT_EQ(std::string(text.str()), utf8);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(std::u16string(unicode.getChars()), units);
    EXPECT_TRUE(none.isEmpty());
    // A 1,000-unit string arrives in two pieces, 512 and 488 units.
    std::vector<int32> unitReads(reader.reads.end() - 4, reader.reads.end() - 1);
    // The 1 is the second byte of the length. The read left off at the end is the length of the
    // empty string.
    EXPECT_EQ(unitReads, (std::vector<int32>{1, 1024, 976}));
}

TEST(StreamAccessor, CountsBeyondTheRemainingDataFailWithoutGrowing)
{
    // A count that claims 268 MB over three bytes of data.
    const std::string hostile = bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
    for (bool seekable : {true, false})
    {
        TestStream stream(hostile);
        stream.seekable = seekable;
        StreamAccessor accessor(stream);
        MutableCString text;
        EXPECT_FALSE(accessor.readCString(text));
        // A stream that can tell its size refuses before reading; any other gives up at the
        // first short piece, holding only what arrived.
        EXPECT_EQ(stream.position, seekable ? 4 : 7);
        // Empty even where three bytes did arrive: a failed read hands out no partial text.
        EXPECT_TRUE(text.isEmpty());

        stream.rewind();
        String unicode;
        EXPECT_FALSE(accessor.readString(unicode));
        EXPECT_TRUE(unicode.isEmpty());
    }
}
