/*
 * Checks how a memory stream and the block beneath it grow, refuse requests and clamp positions.
 * The stream cases write, reserve, seek or resize, then read capacity, size and position back,
 * because a return value alone would not show a wrong growth or a moved position. A stream built
 * with a step owns memory that can grow by that step, while one built over a caller's buffer, or
 * with step 0, must refuse to grow. The last case drives the block alone through copying,
 * borrowing, handing over and resizing.
 */
#include "framework/core/portable/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using Core::IO::MemoryBlock;
using Core::IO::MemoryStream;

namespace
{

std::vector<char> bytes(int32_t n, char fill = 'x')
{
    return std::vector<char>(std::size_t(n), fill);
}

} // namespace

TEST(MemoryStream, GrowsToTheNextWholeStepBeyondWhatIsNeeded)
{
    // Two writes made one after the other, and the capacity expected after both.
    struct Row
    {
        int32_t first, second;
        int64_t capacity;
    };
    // The capacity is the first multiple of 1024 strictly above the end: 1023 bytes give 1024, but
    // exactly 1024 give 2048, and 1000 + 100 = 1100 also give 2048. Writing nothing allocates
    // nothing.
    for (const Row& row :
         {Row{1, 0, 1024}, Row{1024, 0, 2048}, Row{1023, 0, 1024}, Row{1000, 100, 2048}, Row{0, 0, 0}})
    {
        MemoryStream stream(1024);
        auto data = bytes(row.first + row.second);
        EXPECT_EQ(stream.write(data.data(), row.first), row.first);
        EXPECT_EQ(stream.write(data.data(), row.second), row.second);
        EXPECT_EQ(stream.getBlock().getCapacity(), row.capacity) << row.first << "+" << row.second;
        EXPECT_EQ(stream.getSize(), row.first + row.second);
        EXPECT_EQ(stream.tell(), row.first + row.second);
    }
}

TEST(MemoryStream, ReservingLeavesTheCapacityOfOneWriteToTheEndAndSmallerWritesThenStayInPlace)
{
    // The ends lie on both sides of a step boundary. The expected capacity comes from a real write
    // of the same length, so the two paths are held to one rule.
    for (int32_t end : {1, 1023, 1024, 5000, 40960})
    {
        MemoryStream written(1024);
        auto data = bytes(end);
        written.write(data.data(), end);

        MemoryStream reserved(1024);
        ASSERT_TRUE(reserved.reserve(end)) << end;
        EXPECT_EQ(reserved.getBlock().getCapacity(), written.getBlock().getCapacity()) << end;
        EXPECT_EQ(reserved.getSize(), 0) << "reserving writes nothing";
        // Taken after reserving, so an unchanged address at the end shows that none of the small
        // writes moved the block.
        const void* before = reserved.getBlock().getData();
        // The last piece is cut to what is left: for 1023 bytes, ten pieces of 100 and one of 23.
        for (int32_t at = 0; at < end; at += 100)
            EXPECT_EQ(reserved.write(data.data() + at, std::min(100, end - at)), std::min(100, end - at));
        EXPECT_EQ(reserved.getBlock().getData(), before) << end;
        EXPECT_EQ(reserved.getBlock().getCapacity(), written.getBlock().getCapacity()) << end;
        EXPECT_EQ(std::memcmp(reserved.getBlock().getData(), data.data(), std::size_t(end)), 0);
    }
}

TEST(MemoryStream, ReservingNeverShrinksAndFailsWhereAWriteWould)
{
    MemoryStream stream(1024);
    ASSERT_TRUE(stream.reserve(5000));
    // The 5000 bytes reserved above gave five steps, 5120, and a smaller request must leave them.
    EXPECT_TRUE(stream.reserve(10));
    EXPECT_EQ(stream.getBlock().getCapacity(), 5120);
    EXPECT_FALSE(stream.reserve(MemoryBlock::kMaxBytes + 1));
    EXPECT_EQ(stream.getBlock().getCapacity(), 5120);

    char buffer[10] = {};
    MemoryStream caller(buffer, sizeof buffer);
    // Ten bytes are already there, so this needs no growth; the eleventh would.
    EXPECT_TRUE(caller.reserve(10));
    EXPECT_FALSE(caller.reserve(11));
    MemoryStream fixed(0);
    EXPECT_FALSE(fixed.reserve(1));
    EXPECT_EQ(fixed.getBlock().getCapacity(), 0);
}

TEST(MemoryStream, NeverGrowsCallerMemory)
{
    char buffer[10] = {};
    MemoryStream stream(buffer, sizeof buffer);
    // Caller memory counts as content from the start, with the position at 0, so the ten bytes
    // below overwrite it rather than append.
    EXPECT_EQ(stream.getSize(), 10);
    auto ten = bytes(10, 'a');
    EXPECT_EQ(stream.write(ten.data(), 10), 10);
    // A write that does not fit is refused whole with -1, not cut short, and the position stays at
    // 10.
    EXPECT_EQ(stream.write("b", 1), -1);
    EXPECT_EQ(stream.tell(), 10);
    EXPECT_EQ(std::memcmp(buffer, ten.data(), 10), 0);
    EXPECT_FALSE(stream.getBlock().isOwned());

    MemoryStream fixed(0);
    EXPECT_EQ(fixed.write("b", 1), -1);
    // Writing zero bytes needs no room and succeeds even without memory; a null source or a
    // negative count gives -1.
    EXPECT_EQ(fixed.write("b", 0), 0);
    EXPECT_EQ(fixed.write(nullptr, 1), -1);
    EXPECT_EQ(fixed.write("b", -1), -1);
}

TEST(MemoryStream, GrowthThatCannotBeHeldFailsAndChangesNothing)
{
    // One byte already needs a whole step, so each of these must fail. The last step is 2^62,
    // which overflows a signed 64-bit value when doubled.
    for (int64_t step : {MemoryBlock::kMaxBytes + 1, INT64_MAX, INT64_MAX / 2 + 1})
    {
        MemoryStream stream(step);
        EXPECT_EQ(stream.write("a", 1), -1) << step;
        EXPECT_EQ(stream.getBlock().getCapacity(), 0);
        EXPECT_EQ(stream.getSize(), 0);
        EXPECT_EQ(stream.tell(), 0);
    }
}

TEST(MemoryStream, SeekClampsToTheContentWithFull64BitOffsets)
{
    MemoryStream stream(16);
    auto data = bytes(20);
    stream.write(data.data(), 20);
    stream.seek(8, MemoryStream::kSeekSet);
    struct Row
    {
        int64_t offset;
        int32_t mode;
        int64_t expected;
    };
    // Mode 0 counts from the start, 1 from the position, 2 from the end. The rows share one stream
    // and depend on their order: the step of 2 starts at the 15 left by the row before it and
    // gives 17. INT64_MAX added to a position of 20 would overflow, so the clamp has to come
    // without that sum.
    const Row rows[] = {
        {-5, 0, 0},         {5, 2, 20},
        {-5, 2, 15},        {3, 7, 15},                      // an unknown mode leaves the position
        {2, 1, 17},         {(int64_t(1) << 32) + 3, 0, 20}, // not 3: the high bits count
        {INT64_MAX, 1, 20}, {INT64_MIN, 1, 0},
        {INT64_MIN, 2, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(stream.seek(row.offset, row.mode), row.expected) << row.offset << " mode " << row.mode;
}

TEST(MemoryStream, SetSizeStaysWithinTheCapacity)
{
    MemoryStream stream(1024);
    auto data = bytes(200);
    stream.write(data.data(), 200);
    stream.seek(100, MemoryStream::kSeekSet);
    // The position, 100, is pulled back with the size, while the memory is kept.
    EXPECT_TRUE(stream.setSize(0));
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.getBlock().getCapacity(), 1024);
    // The size may rise up to the capacity without a write, but setting it never allocates, so
    // 1025 is refused and the size stays at 1024.
    EXPECT_TRUE(stream.setSize(1024));
    EXPECT_FALSE(stream.setSize(1025));
    EXPECT_FALSE(stream.setSize(-1));
    EXPECT_EQ(stream.getSize(), 1024);
}

TEST(MemoryStream, ReadStopsAtTheEnd)
{
    MemoryStream stream(64);
    auto data = bytes(50, 'r');
    stream.write(data.data(), 50);
    stream.seek(20, MemoryStream::kSeekSet);
    auto into = bytes(100, 0);
    // From position 20 only 30 of the 50 bytes remain.
    EXPECT_EQ(stream.read(into.data(), 100), 30);
    EXPECT_EQ(stream.tell(), 50);
    EXPECT_EQ(into[29], 'r');
    // Still the fill value, so the read touched nothing beyond the bytes it reported.
    EXPECT_EQ(into[30], 0);
    EXPECT_EQ(stream.read(into.data(), 100), 0);
    EXPECT_EQ(stream.read(into.data(), -1), 0);
}

TEST(MemoryBlock, OwnsCopiesAndTakesOver)
{
    char source[4] = {'a', 'b', 'c', 'd'};
    MemoryBlock copy(source, 4, true);
    EXPECT_TRUE(copy.isOwned());
    EXPECT_NE(copy.getData(), static_cast<void*>(source));
    EXPECT_EQ(std::memcmp(copy.getData(), source, 4), 0);

    // Borrowed memory cannot be reallocated, so resizing fails and the pointer stays.
    MemoryBlock borrowed(source, 4, false);
    EXPECT_FALSE(borrowed.isOwned());
    EXPECT_FALSE(borrowed.resize(8));
    EXPECT_EQ(borrowed.getData(), static_cast<void*>(source));

    // With a null source there is nothing to borrow: the block counts as owned and its capacity is
    // 0, not the 4 passed in.
    MemoryBlock empty(nullptr, 4, false);
    EXPECT_TRUE(empty.isOwned());
    EXPECT_EQ(empty.getCapacity(), 0);

    // Taking over moves the memory and leaves the source null and not owning, so only one block
    // releases it.
    MemoryBlock target;
    target.take(copy);
    EXPECT_EQ(target.getCapacity(), 4);
    EXPECT_EQ(copy.getData(), nullptr);
    EXPECT_FALSE(copy.isOwned());
    EXPECT_TRUE(target.resize(0));
    EXPECT_EQ(target.getData(), nullptr);

    // A large reserve makes even one byte fail; with a reserve of 1, seven bytes give a capacity
    // of exactly 7.
    target.setReserve(MemoryBlock::kMaxBytes);
    EXPECT_FALSE(target.resize(1));
    target.setReserve(1);
    EXPECT_TRUE(target.resize(7));
    EXPECT_EQ(target.getCapacity(), 7);
    EXPECT_FALSE(target.resize(MemoryBlock::kMaxBytes + 1));
    EXPECT_FALSE(target.resize(-1));
    EXPECT_EQ(target.getCapacity(), 7);
}
