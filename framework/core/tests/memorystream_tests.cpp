/*
 * Checks that a memory stream is one object whichever interface it is reached through, with one
 * buffer and one position.
 */
#include "framework/core/containers/memorystream.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zyk;

TEST(MemoryStreamObject, IsOneStreamUnderBothInterfaces)
{
    auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
    UnknownPtr<IStream> plain(static_cast<IMemoryStream*>(stream.get()));
    UnknownPtr<IMemoryStream> memory(static_cast<IMemoryStream*>(stream.get()));
    ASSERT_TRUE(bool(plain));
    ASSERT_TRUE(bool(memory));
    EXPECT_EQ(static_cast<IStream*>(memory.get()), plain.get());
    EXPECT_FALSE(bool(UnknownPtr<IObject>(plain.get())));

    EXPECT_TRUE(plain->isSeekable());
    EXPECT_EQ(plain->write("mixer", 5), 5);
    EXPECT_EQ(stream->getStream().getBlock().getCapacity(), MemoryStream::kDefaultGrowStep);
    EXPECT_EQ(memory->getDataSize(), 5);
    EXPECT_EQ(std::memcmp(memory->getDataPointer(), "mixer", 5), 0);

    // Two back from the end of five bytes is position 3, so the eight-byte read gets only "er" and
    // returns 2. The zeroed buffer supplies the terminator that the text comparison needs.
    EXPECT_EQ(plain->seek(-2, IStream::kSeekEnd), 3);
    char tail[8] = {};
    EXPECT_EQ(plain->read(tail, sizeof tail), 2);
    EXPECT_STREQ(tail, "er");
    EXPECT_EQ(plain->tell(), 5);
}
