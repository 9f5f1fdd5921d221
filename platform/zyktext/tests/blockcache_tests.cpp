#include "platform/zyktext/blockcache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace Zyk;

namespace
{

class Node
{
public:
    ZYK_CACHED_BLOCKS

    explicit Node(int64_t seed)
    {
        for (int64_t& v : values)
            v = seed++;
    }
    virtual ~Node() = default;

    int64_t sum() const
    {
        int64_t total = 0;
        for (int64_t v : values)
            total += v;
        return total;
    }

    int64_t values[6];
};

// A subclass of another size: its blocks are kept apart from its base's.
class WiderNode final : public Node
{
public:
    explicit WiderNode(int64_t seed) : Node(seed) { extra[0] = extra[15] = seed; }
    int64_t extra[16];
};

// Past the largest size kept: made and freed by the global operators.
class HugeNode final : public Node
{
public:
    explicit HugeNode(int64_t seed) : Node(seed) { extra[0] = extra[99] = seed; }
    int64_t extra[100];
};

} // namespace

TEST(BlockCache, ObjectsOfOneSizeReuseTheBlocksTheThreadFreed)
{
    std::vector<Node*> made;
    for (int64_t i = 0; i < 100; ++i)
        made.push_back(new Node(i));
    std::vector<const void*> freed;
    for (Node* node : made)
    {
        freed.push_back(node);
        delete node;
    }
    // Last freed, first reused: the new objects take the old blocks and are whole.
    for (int64_t i = 0; i < 100; ++i)
    {
        auto* node = new Node(i * 10);
        EXPECT_EQ(static_cast<const void*>(node), freed[size_t(99 - i)]);
        EXPECT_EQ(node->sum(), 6 * i * 10 + 15);
        made[size_t(i)] = node;
    }
    for (Node* node : made)
        delete node;
}

TEST(BlockCache, EachSizeKeepsItsOwnBlocksAndOtherThreadsTheirs)
{
    // Deleted through its base, a wider object's block goes to the list of its own size: the
    // base's next object does not take it, the next wider one does.
    Node* wide = new WiderNode(7);
    const void* wideBlock = wide;
    delete wide;
    auto* narrow = new Node(1);
    EXPECT_NE(static_cast<const void*>(narrow), wideBlock);
    auto* wideAgain = new WiderNode(8);
    EXPECT_EQ(static_cast<const void*>(wideAgain), wideBlock);
    EXPECT_EQ(wideAgain->sum(), 6 * 8 + 15);
    EXPECT_EQ(wideAgain->extra[15], 8);
    delete wideAgain;
    delete narrow;
    static_assert(sizeof(HugeNode) > BlockCache::kMaxBytes);
    Node* huge = new HugeNode(9);
    EXPECT_EQ(static_cast<HugeNode*>(huge)->extra[99], 9);
    delete huge;

    // Blocks made here and freed by a thread that then ends are given back with it (the leak
    // checker of the sanitizer build sees any that were not).
    std::vector<Node*> made;
    for (int64_t i = 0; i < 50; ++i)
        made.push_back(new Node(i));
    std::thread(
        [&]
        {
            for (Node* node : made)
                delete node;
            auto* reused = new Node(1);
            EXPECT_EQ(static_cast<const void*>(reused), static_cast<const void*>(made.back()));
            delete reused;
        })
        .join();
}

#if defined(__SANITIZE_ADDRESS__)
// A kept block is poisoned but for its link, which takes the place of the object's type: reading
// an object after its delete is still caught, by the poison or by the type check.
TEST(BlockCacheDeathTest, ReadingADeletedObjectIsCaught)
{
    EXPECT_DEATH(
        {
            auto* node = new Node(3);
            delete node;
            volatile int64_t read = node->values[2];
            (void)read;
        },
        "use-after-poison|heap-use-after-free|does not point to an object of type");
}
#endif
