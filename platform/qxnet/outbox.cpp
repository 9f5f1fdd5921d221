/*
 * Frames going out on one socket are written at once by send when nothing is queued ahead of them,
 * and otherwise wait in a queue that flush empties as far as the socket allows. A lock guards the
 * queue, the byte count and the connection state, and offset tells how much of the front frame has
 * already gone out. A write error in send only marks the outbox broken; flush and failed then
 * report it.
 */
#include "platform/qxnet/outbox.h"

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
// Frames gathered into one write by the I/O thread.
constexpr std::size_t kFramesPerWrite = 64;

std::atomic<std::size_t> directFrames{0};
std::atomic<std::size_t> partialFrames{0};

// Gathers the frames from the front into parts, the first from offset on; returns the parts.
std::size_t gather(const std::deque<OutFrame>& frames, std::size_t offset, iovec* parts, std::size_t maxParts)
{
    std::size_t count = 0;
    for (const OutFrame& frame : frames)
    {
        // A frame needs up to two parts, head and tail, so gathering stops while both still fit.
        // Only the first frame is entered midway: with offset 10 and a head of 8 bytes, the head
        // is left out and the tail starts at its byte 2.
        if (count + 2 > maxParts)
            break;
        std::size_t skip = offset;
        offset = 0;
        if (skip < frame.headBytes)
            parts[count++] = {const_cast<uint8*>(frame.head + skip), frame.headBytes - skip};
        std::size_t tailSkip = skip > frame.headBytes ? skip - frame.headBytes : 0;
        if (tailSkip < frame.tailBytes)
            parts[count++] = {const_cast<uint8*>(frame.tail + tailSkip), frame.tailBytes - tailSkip};
    }
    return count;
}

// A nonblocking gathering write that raises no SIGPIPE: the bytes written, 0 when the socket
// takes nothing now, -1 when it failed.
long writeParts(int fd, iovec* parts, std::size_t count)
{
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;)
    {
        ssize_t written = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0)
            return long(written);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}
} // namespace

OutFrame::OutFrame(std::shared_ptr<const PacketCopy> copy) : packet(std::move(copy))
{
    headBytes = packet->frameHead(head);
    tail = packet->frameTail(tailBytes);
}

Outbox::Outbox(int socket, bool isConnected, int64 now, std::string peer)
    : host(std::move(peer)), fd(socket), connected(isConnected), sent(now)
{
}

Outbox::~Outbox()
{
    close();
}

bool Outbox::send(OutFrame&& frame, SendMode mode, int64 now, bool& wakeIo)
{
    wakeIo = false;
    std::lock_guard guard(lock);
    // A negative descriptor alone is no reason to refuse: before the connection is up, frames are
    // queued. close sets connected, which is what makes this test reject a closed outbox.
    if (closing || (fd < 0 && connected))
        return false;
    if (mode == SendMode::kDroppable && bytes > kDroppableBacklogBytes)
        return false;
    std::size_t written = 0;
    // Writing directly past queued frames would break their order, so the queue must be empty.
    // Bulk frames always take the queue.
    if (mode != SendMode::kBulk && frames.empty() && connected && fd >= 0 && !broken)
    {
        iovec parts[2];
        std::size_t count = 0;
        if (frame.headBytes > 0)
            parts[count++] = {frame.head, frame.headBytes};
        if (frame.tailBytes > 0)
            parts[count++] = {const_cast<uint8*>(frame.tail), frame.tailBytes};
        long result = writeParts(fd, parts, count);
        if (result < 0)
        {
            // The I/O thread ends the session and reports it.
            broken = true;
            wakeIo = true;
            return true;
        }
        written = std::size_t(result);
        if (written > 0)
            sent = now;
        if (written == frame.size())
        {
            directFrames++;
            return true;
        }
        partialFrames += written > 0;
    }
    // Taken before the push: only the first frame of an empty queue needs to wake the I/O thread.
    wakeIo = frames.empty();
    if (frames.empty())
        offset = written;
    // The whole frame is counted even if part of it went out: with 30 of 100 bytes written, offset
    // is 30 and bytes grows by 100, to be taken off when the frame is popped. A reliable or bulk
    // frame is queued whatever the backlog; flush and failed apply the limit.
    bytes += frame.size();
    frames.push_back(std::move(frame));
    return true;
}

bool Outbox::closeWhenFlushed()
{
    // True means nothing is left to wait for; otherwise isFlushedForClose turns true once the
    // queue drains. Either way send refuses new frames from here on.
    std::lock_guard guard(lock);
    closing = true;
    return frames.empty();
}

long Outbox::writeQueued()
{
    long total = 0;
    while (!frames.empty())
    {
        iovec parts[2 * kFramesPerWrite];
        std::size_t count = gather(frames, offset, parts, 2 * kFramesPerWrite);
        long written = writeParts(fd, parts, count);
        if (written < 0)
            return -1;
        if (written == 0)
            break;
        total += written;
        std::size_t left = std::size_t(written);
        // Spreads the written bytes over the frames. With frames of 50 and 80 bytes, offset 20 and
        // 70 written, the first takes its remaining 30 and is popped, and the second stays in
        // front with offset 40.
        while (left > 0)
        {
            std::size_t rest = frames.front().size() - offset;
            if (left < rest)
            {
                offset += left;
                break;
            }
            left -= rest;
            bytes -= frames.front().size();
            offset = 0;
            frames.pop_front();
        }
        if (!frames.empty() && offset > 0)
            break; // the socket took part of a frame: it is full
    }
    return total;
}

bool Outbox::flush(int64 now)
{
    std::lock_guard guard(lock);
    if (broken || bytes > kMaxBacklogBytes)
        return false;
    if (fd < 0 || !connected || frames.empty())
        return true;
    long written = writeQueued();
    if (written < 0)
        return false;
    if (written > 0)
        sent = now;
    return true;
}

void Outbox::setConnected()
{
    std::lock_guard guard(lock);
    connected = true;
}

void Outbox::close()
{
    std::lock_guard guard(lock);
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    connected = true; // a closed socket is never waited for again
    closing = true;
}

bool Outbox::hasQueued()
{
    std::lock_guard guard(lock);
    return !frames.empty();
}

bool Outbox::isFlushedForClose()
{
    std::lock_guard guard(lock);
    return closing && frames.empty();
}

bool Outbox::failed()
{
    std::lock_guard guard(lock);
    return broken || bytes > kMaxBacklogBytes;
}

int64 Outbox::lastSent()
{
    std::lock_guard guard(lock);
    return sent;
}

std::deque<OutFrame> Outbox::takeForChannel(std::size_t& frontOffset)
{
    std::lock_guard guard(lock);
    // bytes is left as it is, so the taken frames still count toward the backlog until giveBack
    // subtracts what was written.
    frontOffset = offset;
    offset = 0;
    std::deque<OutFrame> taken;
    taken.swap(frames);
    return taken;
}

void Outbox::giveBack(std::deque<OutFrame>&& left, std::size_t frontOffset, std::size_t writtenBytes,
                      int64 now)
{
    std::lock_guard guard(lock);
    // Going backwards while pushing to the front keeps the order: A, B return as A, B.
    for (auto frame = left.rbegin(); frame != left.rend(); ++frame)
        frames.push_front(std::move(*frame));
    offset = frontOffset;
    bytes -= writtenBytes;
    if (writtenBytes > 0 || frontOffset > 0)
        sent = now;
}

Outbox::Counts Outbox::counts()
{
    // The counters are shared by all outboxes and loaded one after the other, so the pair is no
    // exact snapshot while others send.
    return {directFrames.load(), partialFrames.load()};
}

void Outbox::resetCounts()
{
    directFrames = 0;
    partialFrames = 0;
}

} // namespace Vantorin::QX
