// What the I/O thread hands to the main thread: checked records per session, discovery records,
// sessions accepted and ended. The main thread takes them within budgets, round the sessions so
// that a busy one cannot starve the others, each session's in order. Also keeps the high-water
// marks of the bounds. Any thread; its lock is never held while calling out.
#pragma once

#include "platform/qxnet/packetcopy.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantorin::QX
{

using Zyk::int64;

struct Arrival
{
    enum Kind
    {
        kRecord,     // a checked record on a session or channel
        kDatagram,   // a checked discovery record
        kAccepted,   // a new session from a peer
        kSessionDown // a session or channel ended
    };
    // What a session's records waiting for the main thread add up to; the I/O thread stops
    // reading a session whose share is full.
    struct Share
    {
        std::atomic<std::size_t> records{0};
        std::atomic<std::size_t> bytes{0};
    };
    Kind kind = kRecord;
    int32 session = 0;
    std::shared_ptr<PacketCopy> packet;
    std::shared_ptr<Share> share; // the session's, on records
    std::size_t wireBytes = 0;
    int64 arrivalMs = 0;
    std::string host;
};

// High-water marks of the bounds, for tests and diagnostics.
struct LoadStats
{
    std::size_t sessionRecords = 0;      // records of one session waiting at once
    std::size_t sessionBytes = 0;        // their bytes
    std::size_t queuedBytes = 0;         // bytes of all sessions waiting at once
    std::size_t bufferedBytes = 0;       // bytes of partial frames of all sessions at once
    std::size_t recordsTaken = 0;        // records taken by one takeArrivals
    std::size_t datagramsTaken = 0;      // discovery records taken by one takeArrivals
    std::size_t queriesHeard = 0;        // discovery queries read
    std::size_t queriesAnswered = 0;     // of those, the ones that made this process announce
    std::size_t listingsHeard = 0;       // discovery listings read
    std::size_t sessionsTurnedAway = 0;  // accepted and closed at once by a cap
    std::size_t datagramsQueued = 0;     // discovery records queued for the main thread
    std::size_t datagramsHandled = 0;    // of those, the ones taken
    std::size_t directWrites = 0;        // frames their sender wrote whole
    std::size_t partialDirectWrites = 0; // frames their sender began and the I/O thread finished
};

class ArrivalQueue
{
public:
    void push(Arrival&& arrival);
    void pushAll(std::vector<Arrival>& batch);
    // Takes at most recordBudget records, round the sessions one record at a time, each
    // session's in order, and at most datagramBudget discovery records. True when it took a
    // record (a session held for its share may be read again).
    bool take(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget);
    bool wait(int32 timeoutMs);
    bool hasAny() const;
    void clear();
    // A thread that waits in poll instead of wait: while it is counted, every push also writes
    // the event descriptor, which the waiter drains.
    void setPollSignal(int eventFd) { pollSignal = eventFd; }
    void addPoller() { pollers++; }
    void removePoller() { pollers--; }
    bool hasPollers() const { return pollers.load() > 0; }

    // Wire bytes of all sessions' records waiting.
    std::size_t queuedBytes() const { return queued.load(); }
    void countQueued(std::size_t wireBytes) { queued += wireBytes; }
    void uncountQueued(std::size_t wireBytes) { queued -= wireBytes; }

    LoadStats stats();
    void resetStats();
    // Raises a high-water mark.
    void noteMax(std::size_t LoadStats::*field, std::size_t value);
    void count(std::size_t LoadStats::*field, std::size_t by = 1);
    // Raises the marks of one session's queue and of all queues.
    void noteQueued(std::size_t sessionRecords, std::size_t sessionBytes);

private:
    mutable std::mutex lock;
    std::condition_variable signal;
    std::deque<Arrival> datagrams;
    std::map<int32, std::deque<Arrival>> sessions;
    int32 nextTurn = 0; // the session whose record goes first in the next take
    std::atomic<std::size_t> queued{0};
    LoadStats load; // under lock
    int pollSignal = -1;
    std::atomic<int> pollers{0};

    void notify();

    void queue(Arrival&& arrival); // under lock
    bool hasArrivals() const;      // under lock
};

} // namespace Vantorin::QX
