#include "componenttree/files/fileblocks.h"

#include <cstring>

namespace Vantorin::QX
{

FileBlockSource::FileBlockSource(Zyk::IStream& source) : stream(&source)
{
    if (!source.isSeekable())
        return;
    Zyk::int64 end = source.seek(0, Zyk::IStream::kSeekEnd);
    source.seek(0, Zyk::IStream::kSeekSet);
    knownSize = end < 0 ? 0 : end >= Zyk::int64(kSizeTooLarge) ? kSizeTooLarge : uint32(end);
}

bool FileBlockSource::fill(FileDataPacket& block)
{
    Zyk::int32 got = stream->read(block.data, Zyk::int32(kFileBlockBytes));
    if (got < 0)
    {
        block.status = kFileError;
        block.length = 0;
        return true;
    }
    block.length = uint16(got);
    block.offset = sent;
    block.totalSize = knownSize;
    sent += uint32(got);
    bool sizeReached = knownSize != 0 && knownSize != kSizeTooLarge && sent >= knownSize;
    block.status = got > 0 && !sizeReached ? kFileMoreBlocks : kFileLastBlock;
    return true;
}

bool FileBlockSink::take(const FileDataPacket& block)
{
    if (block.status != kFileLastBlock && block.status != kFileMoreBlocks)
        return true;
    Zyk::int32 length = Zyk::int32(block.usableLength());
    if (length == 0)
        return true;
    return stream->write(block.data, length) == length;
}

} // namespace Vantorin::QX
