/*
 * Buffers arrivals in one deque for datagrams and one per session, all under a single mutex.
 * Pushing files an arrival by its kind and wakes the waiters once the mutex is free; taking drains
 * datagrams first and then goes round the sessions. A session's entry exists only while something
 * waits in it, which is what the emptiness tests rest on. The queued byte total is raised through
 * countQueued, not by a push, and lowered here as records are taken.
 */
#include "platform/qxnet/arrivalqueue.h"

#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/outbox.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
// Discovery records waiting for the main thread; past it they are dropped like any lost
// datagram (the announcements repeat).
constexpr std::size_t kMaxQueuedDatagrams = 4096;
} // namespace

void ArrivalQueue::push(Arrival&& arrival)
{
    {
        std::lock_guard guard(lock);
        queue(std::move(arrival));
    }
    notify();
}

void ArrivalQueue::notify()
{
    signal.notify_all();
    // A thread blocked in poll does not notice the condition variable, so it is woken through the
    // descriptor, which is -1 until setPollSignal provides one.
    if (pollers.load() > 0 && pollSignal >= 0)
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(pollSignal, &one, sizeof(one));
    }
}

void ArrivalQueue::pushAll(std::vector<Arrival>& batch)
{
    if (batch.empty())
        return;
    {
        // One lock and one wake-up serve the whole batch.
        std::lock_guard guard(lock);
        for (Arrival& arrival : batch)
            queue(std::move(arrival));
    }
    batch.clear();
    notify();
}

void ArrivalQueue::queue(Arrival&& arrival)
{
    if (arrival.kind == Arrival::kDatagram)
    {
        uint32 code = arrival.packet->get()->code;
        // The heard counts include datagrams that a full queue then drops; datagramsQueued does
        // not.
        load.queriesHeard += code == kDiscoveryQuery;
        load.listingsHeard += code == kDiscoveryListing;
        if (datagrams.size() < kMaxQueuedDatagrams)
        {
            load.datagramsQueued++;
            datagrams.push_back(std::move(arrival));
        }
        return;
    }
    sessions[arrival.session].push_back(std::move(arrival));
}

bool ArrivalQueue::take(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget)
{
    out.clear();
    std::size_t records = 0;
    std::size_t taken = 0;
    std::lock_guard guard(lock);
    for (; taken < datagramBudget && !datagrams.empty(); taken++)
    {
        out.push_back(std::move(datagrams.front()));
        datagrams.pop_front();
    }
    // Round the sessions, one record each per round; what is not a record (a session accepted
    // or ended) goes with its neighbours at no cost, so that order holds.
    bool progress = true;
    // With A1 A2 A3 waiting in session 1, B1 in session 2, nextTurn 0 and a budget of 3, the first
    // round takes A1 and B1, the second takes A2, and A3 stays. A round that takes no record ends
    // the loop, because whatever is left is then held back by the budget.
    while (progress && !sessions.empty())
    {
        progress = false;
        auto it = sessions.lower_bound(nextTurn);
        // The count is fixed before the round starts because sessions that run empty are erased on
        // the way.
        for (std::size_t visited = 0, count = sessions.size(); visited < count; visited++)
        {
            if (it == sessions.end())
                it = sessions.begin();
            std::deque<Arrival>& waiting = it->second;
            bool tookRecord = false;
            while (!waiting.empty())
            {
                Arrival& front = waiting.front();
                if (front.kind == Arrival::kRecord)
                {
                    if (tookRecord || records >= recordBudget)
                        break;
                    tookRecord = true;
                    records++;
                    // The counts are lowered before the move below, which takes the share pointer
                    // out of front.
                    front.share->records--;
                    front.share->bytes -= front.wireBytes;
                    queued -= front.wireBytes;
                }
                out.push_back(std::move(front));
                waiting.pop_front();
            }
            progress = progress || tookRecord;
            nextTurn = it->first + 1;
            it = waiting.empty() ? sessions.erase(it) : std::next(it);
        }
        if (records >= recordBudget)
            break;
    }
    load.recordsTaken = std::max(load.recordsTaken, records);
    load.datagramsTaken = std::max(load.datagramsTaken, taken);
    load.datagramsHandled += taken;
    return records > 0;
}

bool ArrivalQueue::hasAny() const
{
    std::lock_guard guard(lock);
    return hasArrivals();
}

bool ArrivalQueue::hasArrivals() const
{
    return !datagrams.empty() || !sessions.empty();
}

bool ArrivalQueue::wait(int32 timeoutMs)
{
    std::unique_lock guard(lock);
    // The predicate is tested before sleeping and after each wake-up, so arrivals already waiting
    // return true at once and a spurious wake-up does not end the wait.
    return signal.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return hasArrivals(); });
}

void ArrivalQueue::clear()
{
    std::lock_guard guard(lock);
    datagrams.clear();
    sessions.clear();
    queued = 0;
}

LoadStats ArrivalQueue::stats()
{
    // Fetched before locking, so that this queue's mutex is not held during the call.
    Outbox::Counts writes = Outbox::counts();
    std::lock_guard guard(lock);
    LoadStats copy = load;
    copy.directWrites = writes.direct;
    copy.partialDirectWrites = writes.partial;
    return copy;
}

void ArrivalQueue::resetStats()
{
    Outbox::resetCounts();
    std::lock_guard guard(lock);
    load = LoadStats();
}

void ArrivalQueue::noteMax(std::size_t LoadStats::*field, std::size_t value)
{
    std::lock_guard guard(lock);
    load.*field = std::max(load.*field, value);
}

void ArrivalQueue::noteQueued(std::size_t sessionRecords, std::size_t sessionBytes)
{
    std::lock_guard guard(lock);
    load.sessionRecords = std::max(load.sessionRecords, sessionRecords);
    load.sessionBytes = std::max(load.sessionBytes, sessionBytes);
    // The total is atomic because countQueued and uncountQueued change it without the mutex.
    load.queuedBytes = std::max(load.queuedBytes, queued.load());
}

void ArrivalQueue::count(std::size_t LoadStats::*field, std::size_t by)
{
    std::lock_guard guard(lock);
    load.*field += by;
}

} // namespace Vantorin::QX
