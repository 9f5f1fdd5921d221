#include "platform/qxnet/connection.h"

#include "platform/qxnet/discoverypacket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
// A read of a long frame goes straight into its own buffer and may take the rest of the frame.
constexpr std::size_t kReadChunkBytes = kFrameLengthBytes + kMaxFrameBytes;
constexpr std::size_t kHelloFrameBytes = kFrameLengthBytes + sizeof(HelloPacket);
} // namespace

std::size_t Connection::readRoom(const ReadContext& context) const
{
    std::size_t frameCap = greeted ? kFrameLengthBytes + kMaxFrameBytes : kHelloFrameBytes;
    std::size_t held = reader.buffered();
    std::size_t room = held < frameCap ? frameCap - held : 0;
    std::size_t cap = std::size_t(context.settings.maxBufferedBytes);
    std::size_t total = context.bufferedBytes < cap ? cap - context.bufferedBytes : 0;
    return std::min({room, total, kReadChunkBytes});
}

bool Connection::shareIsFull(const ReadContext& context, std::size_t nextBytes) const
{
    // A session with nothing queued may always queue one frame, however large.
    std::size_t records = share->records;
    if (records == 0)
        return false;
    return records + 1 > std::size_t(context.settings.sessionShareRecords) ||
           share->bytes + nextBytes > std::size_t(context.settings.sessionShareBytes) ||
           context.arrivals.queuedBytes() + nextBytes > std::size_t(context.settings.maxQueuedBytes);
}

bool Connection::readSocket(int32 id, ReadContext& context, int64 now)
{
    for (int reads = 0; reads < kReadsPerPass && !held;)
    {
        std::size_t room = readRoom(context);
        if (room == 0)
            return true;
        if (reader.wantsBuffer())
            reader.offerBuffer(context.buffers.take());
        uint8* space = reader.readSpace(room, room);
        if (!space)
            return false; // out of memory: the frame cannot be taken
        ssize_t got = ::read(fd, space, room);
        if (got > 0)
        {
            reader.commit(std::size_t(got));
            context.bufferedBytes += std::size_t(got);
            context.arrivals.noteMax(&LoadStats::bufferedBytes, context.bufferedBytes);
            if (!takeFrames(id, context, now))
                return false;
            ++reads;
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        if (errno == EINTR)
            continue;
        return false;
    }
    return true; // the rest waits for the next pass
}

bool Connection::takeFrames(int32 id, ReadContext& context, int64 now)
{
    for (;;)
    {
        uint32 length = 0;
        if (!reader.peekLength(length))
            return true;
        // Before its hello a session may send nothing but the hello's frame.
        if (!greeted && length != sizeof(HelloPacket))
            return false;
        std::size_t wireBytes = std::size_t(length) + kFrameLengthBytes;
        if (shareIsFull(context, wireBytes))
        {
            // Announced before the check is made again, so that a taker who freed room in
            // between either sees it and wakes this thread or left room the check sees.
            context.someHeld = true;
            if (shareIsFull(context, wireBytes))
            {
                held = true;
                return true;
            }
        }
        if (reader.wantsBuffer())
            reader.offerBuffer(context.buffers.take());
        std::size_t before = reader.buffered();
        ByteBuffer record;
        FrameReader::Result result = reader.next(record);
        if (result == FrameReader::kBroken)
            return false;
        if (result == FrameReader::kNeedMore)
            return true;
        context.bufferedBytes -= before - reader.buffered();
        if (!greeted)
        {
            uint32 code;
            std::memcpy(&code, record.data(), sizeof(code));
            if (code != kSessionHello)
                return false;
            greeted = true;
        }
        lastArrival = now;
        std::size_t records = ++share->records;
        std::size_t bytes = share->bytes += wireBytes;
        context.arrivals.countQueued(wireBytes);
        context.arrivals.noteQueued(records, bytes);
        context.found.push_back({Arrival::kRecord, id, std::move(record), now, share});
    }
}

} // namespace Vantorin::QX
