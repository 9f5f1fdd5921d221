// The block rules of the remote file commands: a FileBlockSource cuts a local stream into the
// FD blocks of an upload, a FileBlockSink writes the blocks of a download into a local stream.
// Both hold a reference to their stream; FileRequestOperation owns them. Main thread (the
// network library calls its transfer listeners from periodic processing).
#pragma once

#include "platform/base/istream.h"
#include "platform/base/sharedptr.h"
#include "platform/qxnet/packet.h"

#include <memory>

namespace Zyk
{
class MemoryStream;
}

namespace Vantorin::QX
{

class FileBlockSource
{
public:
    // The size is the end of a seekable stream (which is then rewound), 0xFFFFFFFF when it
    // does not fit in 32 bits, and 0 (not given) for a stream that cannot seek.
    explicit FileBlockSource(Zyk::IStream& stream);

    // Fills the next block: up to kFileBlockBytes, offset, total size and status 1 while
    // bytes remain, 0 for the last; a read error gives status 2. Always true. The stream is read
    // up to kReadAheadBytes at a time (a file read for each 4 KiB block was more than half of
    // what sending a file cost); the blocks are those of reading it block by block.
    bool fill(FileDataPacket& block);
    uint32 getKnownSize() const { return knownSize; }
    Zyk::IStream& getStream() const { return *stream; }

    static constexpr uint32 kSizeTooLarge = 0xFFFFFFFF;
    static constexpr Zyk::int32 kReadAheadBytes = 64 * 1024;

private:
    Zyk::SharedPtr<Zyk::IStream> stream;
    uint32 knownSize = 0;
    uint32 sent = 0;
    std::unique_ptr<uint8[]> ahead; // read from the stream and not yet in a block
    Zyk::int32 aheadBytes = 0;
    Zyk::int32 aheadAt = 0;

    // Up to size bytes of the stream, as read would give them; -1 when the stream failed.
    Zyk::int32 read(uint8* into, Zyk::int32 size);
};

class FileBlockSink
{
public:
    explicit FileBlockSink(Zyk::IStream& stream);

    // Writes the data of a block of status 0 or 1; false when the stream does not take all of
    // it. Blocks of any other status are not written and answer true.
    bool take(const FileDataPacket& block);
    Zyk::IStream& getStream() const { return *stream; }

private:
    Zyk::SharedPtr<Zyk::IStream> stream;
    Zyk::MemoryStream* memory = nullptr; // the stream itself when it is a memory stream

    void reserveAhead(const FileDataPacket& block, Zyk::int32 length);
};

} // namespace Vantorin::QX
