// The write side of one session or byte channel: its frames in send order, under the outbox's
// own short lock. A sender writes straight to a TCP socket whose queue is empty; whatever the
// socket does not take waits at the front of the queue, ahead of every later frame, for the I/O
// thread. Frames for a channel always wait for the I/O thread, which writes them outside every
// lock. A frame is a record and its body as spans of the packet it keeps alive, written with one
// gathering write.
#pragma once

#include "platform/qxnet/packetcopy.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace Vantorin::QX
{

using Zyk::int64;

// How a sender's frame goes out. Reliable: written at once when nothing waits before it.
// Droppable: the same, but refused on a backlog. Bulk: reliable, and always left to the I/O
// thread, which gathers the waiting frames into one write: a run of frames sent back to back
// then costs a few writes instead of one each.
enum class SendMode
{
    kReliable,
    kDroppable,
    kBulk
};

// One frame to write: the length (and a body's record) in head, the rest in tail.
struct OutFrame
{
    uint8 head[PacketCopy::kFrameHeadBytes];
    std::size_t headBytes = 0;
    const uint8* tail = nullptr;
    std::size_t tailBytes = 0;
    std::shared_ptr<const PacketCopy> packet; // owns tail

    explicit OutFrame(std::shared_ptr<const PacketCopy> copy);
    std::size_t size() const { return headBytes + tailBytes; }
};

class Outbox
{
public:
    // fd is the session's socket, -1 for a channel; a socket that is still connecting is not
    // written until setConnected.
    Outbox(int fd, bool connected, int64 now, std::string host);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Any thread. False when the session is closing or closed, or when a droppable frame meets
    // more than kDroppableBacklogBytes unsent. wakeIo is set when the I/O thread has to write
    // what is left.
    bool send(OutFrame&& frame, SendMode mode, int64 now, bool& wakeIo);
    // Lets senders refuse further frames; true when nothing is left to write.
    bool closeWhenFlushed();

    // I/O thread. Writes what waits; false when the session must end (a write failed, or the
    // peer leaves more than kMaxBacklogBytes unread).
    bool flush(int64 now);
    void setConnected();
    // Closes the socket; nothing is written after.
    void close();
    bool hasQueued();
    bool isFlushedForClose();
    bool failed();
    int64 lastSent();

    // A channel's frames, taken to be written outside the lock and given back with what was
    // not written; frames sent in between stay behind them.
    std::deque<OutFrame> takeForChannel(std::size_t& offset);
    void giveBack(std::deque<OutFrame>&& left, std::size_t offset, std::size_t writtenBytes, int64 now);

    // Counters of the direct writes of all outboxes, for tests and diagnostics.
    struct Counts
    {
        std::size_t direct = 0;  // frames written whole by their sender
        std::size_t partial = 0; // frames a sender began and the I/O thread finished
    };
    static Counts counts();
    static void resetCounts();

    const std::string host;
    static constexpr std::size_t kDroppableBacklogBytes = 256 * 1024;
    static constexpr std::size_t kMaxBacklogBytes = 64u << 20;

private:
    std::mutex lock;
    int fd;
    bool connected;
    bool closing = false;
    bool broken = false;
    std::deque<OutFrame> frames;
    std::size_t offset = 0; // of the front frame, already written
    std::size_t bytes = 0;  // of all waiting frames, the written part of the front included
    int64 sent;

    // Writes from the front; the bytes written, or -1 when the socket failed.
    long writeQueued();
};

} // namespace Vantorin::QX
