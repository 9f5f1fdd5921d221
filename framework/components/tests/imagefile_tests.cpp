// Image files through the graphics library: written as PNG and read back, standing for their
// image, and without an image or with bytes that are no image giving false and no image.
#include "framework/components/gui/imagefile.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/zykgui.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zyk;

namespace
{

// A decoded 6 x 4 image, as a theme would hand one out.
SharedPtr<IImage> makeImage()
{
    Bitmap bitmap(6, 4);
    std::vector<uint8> png;
    if (!bitmap.encodePng(png))
        return nullptr;
    auto stream = makeShared<MemoryStream>();
    stream->write(png.data(), int32(png.size()));
    stream->seek(0, IStream::kSeekSet);
    return SharedPtr<IImage>::adopt(GetGraphicsHelper().loadImage(*stream, "image/png"));
}

} // namespace

TEST(ImageFile, WritesItsImageAsPngReadsItBackAndStandsForItsImage)
{
    SharedPtr<IImage> image = makeImage();
    ASSERT_TRUE(image);
    for (const char* mimeType : {"image/png", "image/x-unknown"})
    {
        SCOPED_TRACE(mimeType);
        auto file = makeShared<ImageFile>(mimeType, image.get());
        FileType format;
        EXPECT_TRUE(file->getFormat(format));
        EXPECT_TRUE(format.getMimeType().isEmpty()); // the registry knows no image type

        void* part = nullptr;
        ASSERT_EQ(file->queryInterface(IImage::iid, &part), kResultOk);
        EXPECT_EQ(static_cast<IImage*>(part), image.get());
        static_cast<IImage*>(part)->release();

        auto stream = makeShared<MemoryStream>();
        ASSERT_TRUE(file->saveToStream(*stream));
        stream->seek(0, IStream::kSeekSet);
        auto copy = makeShared<ImageFile>();
        ASSERT_TRUE(copy->loadFromStream(*stream));
        ASSERT_TRUE(copy->getImage());
        EXPECT_EQ(copy->getImage()->getWidth(), 6);
        EXPECT_EQ(copy->getImage()->getHeight(), 4);
    }
}

TEST(ImageFile, WithoutAnImageOrWithBytesThatAreNoImageItAnswersFalseAndHoldsNone)
{
    auto empty = makeShared<ImageFile>();
    FileType format;
    EXPECT_FALSE(empty->getFormat(format));
    auto stream = makeShared<MemoryStream>();
    EXPECT_FALSE(empty->saveToStream(*stream));
    void* part = nullptr;
    EXPECT_NE(empty->queryInterface(IImage::iid, &part), kResultOk);

    auto file = makeShared<ImageFile>("image/png", makeImage().get());
    const char garbage[] = "not an image at all";
    stream->write(garbage, int32(sizeof(garbage)));
    stream->seek(0, IStream::kSeekSet);
    EXPECT_FALSE(file->loadFromStream(*stream));
    EXPECT_EQ(file->getImage(), nullptr);
}
