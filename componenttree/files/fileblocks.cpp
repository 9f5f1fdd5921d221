#include "componenttree/files/fileblocks.h"

#include "framework/core/containers/memorystream.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

namespace
{
constexpr Zyk::int64 kReserveAtOnce = Zyk::int64(32) << 20;
} // namespace

FileBlockSource::FileBlockSource(Zyk::IStream& source) : stream(&source)
{
    if (!source.isSeekable())
        return;
    Zyk::int64 end = source.seek(0, Zyk::IStream::kSeekEnd);
    source.seek(0, Zyk::IStream::kSeekSet);
    knownSize = end < 0 ? 0 : end >= Zyk::int64(kSizeTooLarge) ? kSizeTooLarge : uint32(end);
}

Zyk::int32 FileBlockSource::read(uint8* into, Zyk::int32 size)
{
    if (aheadAt == aheadBytes)
    {
        if (!ahead)
            ahead = std::make_unique<uint8[]>(std::size_t(kReadAheadBytes));
        aheadAt = 0;
        aheadBytes = 0;
        Zyk::int32 got = stream->read(ahead.get(), kReadAheadBytes);
        if (got <= 0)
            return got < 0 ? -1 : 0;
        aheadBytes = std::min(got, kReadAheadBytes);
    }
    Zyk::int32 count = std::min(size, aheadBytes - aheadAt);
    std::memcpy(into, ahead.get() + aheadAt, std::size_t(count));
    aheadAt += count;
    return count;
}

bool FileBlockSource::fill(FileDataPacket& block)
{
    Zyk::int32 got = read(block.data, Zyk::int32(kFileBlockBytes));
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

FileBlockSink::FileBlockSink(Zyk::IStream& target)
    : stream(&target), memory(dynamic_cast<Zyk::MemoryStream*>(&target))
{
}

bool FileBlockSink::take(const FileDataPacket& block)
{
    if (block.status != kFileLastBlock && block.status != kFileMoreBlocks)
        return true;
    Zyk::int32 length = Zyk::int32(block.usableLength());
    if (length == 0)
        return true;
    reserveAhead(block, length);
    return stream->write(block.data, length) == length;
}

// A memory stream grows by its small grow step, and the C library moves a buffer of megabytes
// at each growth: a download of megabytes into one spent most of its time there. With the size
// the device announced, the buffer is grown ahead instead, to the announced end at once when that
// is at most kReserveAtOnce away (the capacity is then the one block-by-block growth ends with),
// else to twice what it holds, so that an announced size that never comes costs at most
// kReserveAtOnce or twice what came.
void FileBlockSink::reserveAhead(const FileDataPacket& block, Zyk::int32 length)
{
    if (!memory || block.totalSize == 0 || block.totalSize == FileBlockSource::kSizeTooLarge ||
        block.offset >= block.totalSize)
        return;
    Core::IO::MemoryStream& target = memory->getStream();
    Zyk::int64 needed = target.tell() + length;
    Zyk::int64 capacity = target.getBlock().getCapacity();
    if (needed <= capacity)
        return;
    Zyk::int64 announcedEnd = target.tell() + Zyk::int64(block.totalSize - block.offset);
    Zyk::int64 ahead = std::min(announcedEnd, std::max({needed, 2 * capacity, kReserveAtOnce}));
    if (ahead > needed)
        target.reserve(ahead); // when that fails, the write grows as it always does
}

} // namespace Vantorin::QX
