/*
 * Checks the element pools through their counters, bucket list and free list, and the named pools
 * and the transform pair through their accessors. The helpers copy the linked free list into an
 * array of addresses, which is then compared with addresses computed from each bucket's block. The
 * named-pool test expects no element in use, so nothing may hold one when it runs.
 */
#include "hwaccess/korviadevice/core/loadtimeobjects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using Core::Portable::getNamedPool;
using Core::Portable::getTransformPair;
using Core::Portable::NamedMemoryPool;

namespace
{

// A link lies inside the free element itself, so its address is the element's address. The order
// from head to tail is kept, because expectBucketOnFreeList checks positions.
std::vector<const std::byte*> freeElements(const NamedMemoryPool& pool)
{
    std::vector<const std::byte*> elements;
    for (auto* link = pool.getFreeList(); link != nullptr; link = link->next)
        elements.push_back(reinterpret_cast<const std::byte*>(link));
    return elements;
}

// The bucket pushes its elements in address order, so from `first` on the free list runs down
// through its block, one spacing apart.
void expectBucketOnFreeList(const NamedMemoryPool& pool, const NamedMemoryPool::Bucket& bucket,
                            const std::vector<const std::byte*>& elements, std::size_t first)
{
    auto* block = static_cast<const std::byte*>(bucket.block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << pool.getName();
    // Stops before the loop could index past the end of a short list. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_LE(first + std::size_t(bucket.count), elements.size()) << pool.getName();
    for (std::size_t k = 0; k < std::size_t(bucket.count); ++k)
    {
        // With 3 elements spaced 16 apart, the offsets expected are 32, 16 and 0.
        const std::size_t expected = (std::size_t(bucket.count) - 1 - k) * pool.getElementSpacing();
        ASSERT_EQ(elements[first + k], block + expected) << pool.getName() << ": free element " << first + k;
    }
}

} // namespace

TEST(NamedPools, EachOwnsOneBlockOfItsElementsSpacedBySixteenByteRoundedSize)
{
    struct Row
    {
        std::string name;
        int32_t elementSize, count;
        std::size_t spacing;
    };
    // The last column is the size rounded up to a multiple of 16: 72 gives 80, 24 gives 32, and 32
    // stays.
    const Row rows[] = {
        {"Attribute2", 72, 10000, 80},     {"AttributeValue2", 24, 1000, 32}, {"Attributes2", 24, 1000, 32},
        {"AttributeQueue2", 24, 1000, 32}, {"SmallStringPool", 32, 1000, 32},
    };
    ASSERT_EQ(std::size(rows), Core::Portable::kNamedPools.size());
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        const NamedMemoryPool& pool = getNamedPool(i);
        EXPECT_EQ(pool.getName(), row.name);
        EXPECT_EQ(pool.getElementSize(), row.elementSize) << row.name;
        EXPECT_EQ(pool.getElementSpacing(), row.spacing) << row.name;
        EXPECT_EQ(pool.getTotal(), row.count) << row.name;
        EXPECT_EQ(pool.getUsed(), 0) << row.name;
        ASSERT_EQ(pool.getBuckets().size(), 1u) << row.name;
        const auto& bucket = pool.getBuckets().front();
        EXPECT_EQ(bucket.count, row.count) << row.name;
        const auto elements = freeElements(pool);
        EXPECT_EQ(elements.size(), std::size_t(row.count)) << row.name;
        expectBucketOnFreeList(pool, bucket, elements, 0);
    }
}

TEST(TransformPair, IsMadeOnTheLoadingThreadAtLevelFour)
{
    const auto& pair = getTransformPair();
    // Test bodies run on the thread that runs the test program's tests, so the pair must have been
    // made on that same thread.
    EXPECT_EQ(pair.loadingThread, std::this_thread::get_id());
    EXPECT_EQ(pair.ratio, 0.5f);
    EXPECT_EQ(pair.compressor.getLevel(), 4);
}

TEST(MemoryPool, BucketsAddUpAndFlushFreesThemAll)
{
    NamedMemoryPool pool(8, "test");
    EXPECT_EQ(pool.getElementSpacing(), 16u);
    ASSERT_TRUE(pool.addBucket(3));
    ASSERT_TRUE(pool.addBucket(2));
    EXPECT_EQ(pool.getTotal(), 5);
    ASSERT_EQ(pool.getBuckets().size(), 2u);
    EXPECT_EQ(pool.getBuckets().front().count, 3);
    EXPECT_EQ(pool.getBuckets().back().count, 2);
    // The second block's elements were pushed last, so the list runs through it first.
    const auto elements = freeElements(pool);
    EXPECT_EQ(elements.size(), 5u);
    // The newer bucket's two elements take positions 0 and 1, so the older bucket's three start at
    // position 2.
    expectBucketOnFreeList(pool, pool.getBuckets().back(), elements, 0);
    expectBucketOnFreeList(pool, pool.getBuckets().front(), elements, 2);

    pool.flush();
    EXPECT_EQ(pool.getTotal(), 0);
    EXPECT_TRUE(pool.getBuckets().empty());
    EXPECT_EQ(pool.getFreeList(), nullptr);
}

TEST(MemoryPool, BucketThatCannotBeMadeLeavesThePoolEmpty)
{
    struct Row
    {
        int32_t elementSize, count;
    };
    // The last needs 2^41 bytes, beyond what a pool may ask of the allocator.
    for (const Row& row : {Row{72, 0}, Row{72, -1}, Row{0, 10}, Row{1024, INT32_MAX}})
    {
        NamedMemoryPool pool(row.elementSize, "refused");
        EXPECT_FALSE(pool.addBucket(row.count)) << row.elementSize << " x " << row.count;
        EXPECT_EQ(pool.getTotal(), 0);
        EXPECT_TRUE(pool.getBuckets().empty());
        EXPECT_EQ(pool.getFreeList(), nullptr);
    }
}
