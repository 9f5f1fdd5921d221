// One TCP session or attached byte channel as the I/O thread sees it: the read side (its frame
// reader, the hello rule, its share of the records waiting for the main thread) and its outbox.
// The read side is touched only under the I/O lock, by the I/O thread or by a thread that waits
// for arrivals; the outbox has its own lock.
#pragma once

#include "platform/qxnet/arrivalqueue.h"
#include "platform/qxnet/bufferpool.h"
#include "platform/qxnet/outbox.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/wireformat.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vantorin::QX
{

// Reads per connection and pass: a peer that sends without pause must not keep the thread (and
// the lock that the other threads need) from every other connection and from writing.
constexpr int kReadsPerPass = 4;

// What one pass over the connections found, in order: records and the sessions that ended.
struct Found
{
    Arrival::Kind kind;
    int32 session;
    ByteBuffer record;
    int64 arrivalMs;
    std::shared_ptr<Arrival::Share> share;
};

// What the read sides of all connections share; under the I/O lock.
struct ReadContext
{
    const INetworkManager::Settings& settings;
    ArrivalQueue& arrivals;
    BufferPool& buffers;
    std::atomic<bool>& someHeld;   // a session waits for the main thread to take records
    std::size_t bufferedBytes = 0; // partial frames of all connections
    std::vector<Found> found;
};

struct Connection
{
    int fd = -1;
    IDataChannel* channel = nullptr;
    bool connecting = false;
    bool greeted = true;      // an accepted session is not until its hello's frame came
    bool held = false;        // its share is full: frames wait in the reader, nothing is read
    bool channelBusy = false; // the I/O thread is calling the channel outside the lock
    bool closing = false;     // a closer waits for the channel: no further calls
    int64 opened = 0;
    std::shared_ptr<Arrival::Share> share = std::make_shared<Arrival::Share>();
    FrameReader reader;
    std::shared_ptr<Outbox> outbox;
    int64 lastArrival = 0;
    int32 kind = kConnectionServer;

    // Bytes the connection may read now: up to one frame (a hello before the hello), within
    // the cap of buffered bytes of all connections.
    std::size_t readRoom(const ReadContext& context) const;
    // Each returns false when the connection must end: the peer closed it, reading failed, the
    // peer sent a frame that cannot be read.
    bool readSocket(int32 id, ReadContext& context, int64 now);
    // Cuts the frames that are in, while the share has room; records go to context.found.
    bool takeFrames(int32 id, ReadContext& context, int64 now);

private:
    bool shareIsFull(const ReadContext& context, std::size_t nextBytes) const;
};

} // namespace Vantorin::QX
