/*
 * Runs one poll loop that turns socket and channel input into arrivals and writes out what the
 * outboxes hold. Bytes go through each connection's reader into reading.found, and handOver turns
 * those finds into packets and queues them. The connections map and the read state are guarded by
 * lock, the outboxes map by outboxLock, which is taken inside lock and never the other way round.
 * A caller in waitForArrivals may do the reading in the loop's place, and both paths read and hand
 * over under lock, which keeps a session's records in order. Changes made by other threads reach a
 * sleeping loop through wakeFd.
 */
#include "platform/qxnet/socketio.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/discoverypacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
// The longest sleep with nothing due; what falls due sooner (an announcement, a ping, a hello's
// deadline, the end of an accept pause) shortens it, and everything else wakes the thread.
constexpr int64 kIdlePollMs = 1000;
// A channel gives poll no descriptor, so while one is attached run() sleeps at most this long
// before it asks the channel for input again.
constexpr int kChannelPollMs = 2;
// While a thread waits for arrivals it reads the sessions itself and the I/O thread leaves them
// out of its poll (one woken thread per packet, not two); it looks again this soon after.
constexpr int kWaiterPollMs = 5;

// Leaves -1 behind, so a second call on the same variable does nothing. The failure path of start
// relies on this when only some of the descriptors were opened.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

int64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SocketIo::SocketIo() = default;

// A std::thread that is still joinable ends the program when it is destroyed, so the thread is
// joined here. After an earlier stop this returns at once.
SocketIo::~SocketIo()
{
    stop();
}

// Returns false when already running, when the bind address does not parse, or when a socket
// cannot be set up. After a failed setup everything opened so far is closed again, so start may be
// called once more.
bool SocketIo::start(const INetworkManager::Settings& newSettings, uint16& tcpPort)
{
    if (running)
        return false;
    settings = newSettings;
    uint32 bindAddress = 0;
    if (!parseAddress(settings.bindAddress, bindAddress))
        return false;

    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    arrivalFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ok = wakeFd >= 0 && arrivalFd >= 0 && listenFd >= 0 && discovery.open(settings);
    int on = 1;
    if (ok)
    {
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Port 0 lets the kernel choose a free port. getsockname below reads the choice back into
        // local, and that is the port the caller receives.
        local.sin_port = 0;
        local.sin_addr.s_addr = bindAddress;
        socklen_t length = sizeof(local);
        ok = bind(listenFd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
             listen(listenFd, 16) == 0 &&
             getsockname(listenFd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
        tcpPort = ntohs(local.sin_port);
    }
    if (!ok)
    {
        closeFd(wakeFd);
        closeFd(arrivalFd);
        discovery.close();
        closeFd(listenFd);
        return false;
    }
    arrivals.setPollSignal(arrivalFd);
    // An earlier stop left this true. It must be false before the thread exists, or run() would
    // leave its loop at the first check.
    stopping = false;
    running = true;
    thread = std::thread([this] { run(); });
    return true;
}

void SocketIo::stop()
{
    if (!running)
        return;
    // Set before the wake: a thread woken first could still read false and go back to sleep for as
    // long as its poll timeout. The join then comes before any descriptor is closed, since the
    // loop polls them.
    stopping = true;
    wake();
    thread.join();
    running = false;
    std::lock_guard guard(lock);
    // A sender in sendFrame may hold its own reference to an outbox, so dropping the map entry
    // alone would not end it; each one is closed first.
    for (auto& [id, c] : connections)
        c.outbox->close();
    connections.clear();
    {
        std::lock_guard outboxGuard(outboxLock);
        outboxes.clear();
    }
    arrivals.setPollSignal(-1);
    closeFd(wakeFd);
    closeFd(arrivalFd);
    discovery.close();
    closeFd(listenFd);
    // The connections were cleared without closeConnection, which would have subtracted each
    // reader's bytes, so the total is reset by hand. For the same reason stop queues no
    // session-down arrivals.
    reading.bufferedBytes = 0;
    arrivals.clear();
}

// The eventfd adds up its writes, so several wakes before the next poll cost one pass. The result
// can be ignored: a write is refused only when the counter is full, and then the descriptor is
// readable anyway.
void SocketIo::wake()
{
    if (wakeFd >= 0)
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof(one));
    }
}

// The host must be a numeric IPv4 address, as inet_pton resolves no names. Returns 0 on failure,
// which is never a session id because ids count up from 1. A connection refused later is not seen
// here: it arrives as a kSessionDown record.
int32 SocketIo::openSession(const std::string& host, uint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!running || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return 0;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int on = 1;
    // Sends small frames at once instead of holding them back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (result != 0 && errno != EINPROGRESS)
    {
        ::close(fd);
        return 0;
    }
    std::lock_guard guard(lock);
    int32 id = nextSession++;
    Connection& c = addConnection(id, fd, result == 0, kConnectionClient, host, monotonicMs());
    // Still under the lock taken before addConnection, so the I/O thread cannot meet the new entry
    // before it is marked as connecting and try to read or flush it too early.
    c.connecting = result != 0;
    wake();
    return id;
}

// The caller holds lock. The returned reference stays valid while other sessions come and go,
// because std::map does not move its elements; it ends when this id is erased.
Connection& SocketIo::addConnection(int32 id, int fd, bool connected, int32 kind, const std::string& host,
                                    int64 now)
{
    Connection& c = connections[id];
    c.fd = fd;
    c.kind = kind;
    c.opened = c.lastArrival = now;
    c.outbox = std::make_shared<Outbox>(fd, connected, now, host);
    std::lock_guard guard(outboxLock);
    outboxes[id] = c.outbox;
    return c;
}

int32 SocketIo::attachChannel(IDataChannel* channel)
{
    if (!running || !channel)
        return 0;
    std::lock_guard guard(lock);
    int32 id = nextSession++;
    // A channel is never written by a sender: its calls may block.
    Connection& c = addConnection(id, -1, false, kConnectionExternal, "FireWire", monotonicMs());
    c.channel = channel;
    wake();
    return id;
}

bool SocketIo::sendFrame(int32 session, std::shared_ptr<const PacketCopy> packet, SendMode mode,
                         std::string& host)
{
    // The lock covers only the lookup. The shared pointer keeps the outbox alive through the send
    // even if the session is closed and erased in the meantime.
    std::shared_ptr<Outbox> outbox;
    {
        std::lock_guard guard(outboxLock);
        auto it = outboxes.find(session);
        if (it == outboxes.end())
            return false;
        outbox = it->second;
    }
    bool wakeIo = false;
    if (!outbox->send(OutFrame(std::move(packet)), mode, monotonicMs(), wakeIo))
        return false;
    if (wakeIo)
        wake();
    host = outbox->host;
    return true;
}

// With now false and work left, only the wish to close is recorded, and the I/O thread erases the
// session once its outbox reports that it is flushed for closing. A channel must not close its own
// session at once from inside its read or write: the wait below ends only after that call has
// returned.
void SocketIo::closeSession(int32 session, bool now)
{
    std::unique_lock guard(lock);
    auto it = connections.find(session);
    if (it == connections.end())
        return;
    bool flushed = it->second.outbox->closeWhenFlushed();
    if (!now && (!flushed || it->second.channelBusy))
    {
        wake();
        return;
    }
    if (it->second.channel)
    {
        // From here serveChannels starts no new calls into this channel and leaves the erasing to
        // this thread, which holds on to the session until the call in progress is over.
        it->second.closing = true;
        channelIdle.wait(guard,
                         [&]
                         {
                             auto found = connections.find(session);
                             return found == connections.end() || !found->second.channelBusy;
                         });
        // The wait let go of the lock, so the entry may have been erased and the old iterator may
        // be invalid; it is looked up again.
        it = connections.find(session);
        if (it == connections.end())
            return;
    }
    // No session-down arrival is queued, since the caller asked for the close.
    closeConnection(session, it->second, false, monotonicMs());
    connections.erase(it);
    wake();
}

int64 SocketIo::lastArrival(int32 session)
{
    std::lock_guard guard(lock);
    auto it = connections.find(session);
    if (it == connections.end())
        return -1;
    // A session held for its share is silent because this side stopped reading it.
    return it->second.held ? monotonicMs() : it->second.lastArrival;
}

void SocketIo::sendDatagram(std::vector<uint8>&& datagram)
{
    discovery.send(std::move(datagram));
    wake();
}

void SocketIo::setAnnouncements(std::vector<std::vector<uint8>>&& list)
{
    discovery.setAnnouncements(std::move(list));
    wake();
}

void SocketIo::takeArrivals(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget)
{
    // A session held for its share may be read again; no other taker needs the thread.
    if (arrivals.take(out, recordBudget, datagramBudget) && someHeld.exchange(false))
        wake();
}

bool SocketIo::waitForArrivals(int32 timeoutMs)
{
    // Without the I/O thread there are no sessions to read, so the wait is on the queue alone.
    if (!running)
        return arrivals.wait(timeoutMs);
    // Counted before the check: a push from now on also signals arrivalFd.
    arrivals.addPoller();
    // The deadline is fixed once, so pieces of a frame do not stretch the wait. With a timeout of
    // 50, a poll that returns after 20 ms with no whole record leaves 30 for the next one. A
    // timeout of 0 only checks the queue.
    int64 deadline = monotonicMs() + timeoutMs;
    bool ready = arrivals.hasAny();
    // Part of a long frame is no arrival yet: wait on for the rest.
    for (int64 left = timeoutMs; !ready && left > 0; left = deadline - monotonicMs())
    {
        readReady(int32(left));
        ready = arrivals.hasAny();
    }
    arrivals.removePoller();
    return ready;
}

bool SocketIo::readReady(int32 timeoutMs)
{
    std::vector<pollfd> fds;
    std::vector<int32> ids;
    // arrivalFd takes slot 0, so ids[i] belongs to fds[i + 1]. The poll itself runs without the
    // lock, which is why each id is looked up again afterwards.
    fds.push_back({arrivalFd, POLLIN, 0});
    {
        std::lock_guard guard(lock);
        for (auto& [id, c] : connections)
        {
            // The rest of a long frame is left to the I/O thread: two threads taking turns at
            // its pieces would only wake each other.
            if (c.channel || c.connecting || c.held || c.reader.inLongFrame() || c.readRoom(reading) == 0)
                continue;
            fds.push_back({c.fd, POLLIN, 0});
            ids.push_back(id);
        }
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return false;
    if (fds[0].revents & POLLIN)
    {
        // Reading resets the eventfd's counter; left as it is, it would make every later poll
        // return at once.
        uint64_t count;
        [[maybe_unused]] ssize_t got = ::read(arrivalFd, &count, sizeof(count));
    }
    std::lock_guard guard(lock);
    int64 now = monotonicMs();
    bool longFrame = false;
    for (std::size_t i = 0; i < ids.size(); i++)
    {
        // poll reports a hang-up or an error even though only POLLIN was asked for. Both go to
        // readSocket, whose false result ends the session.
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        auto it = connections.find(ids[i]);
        if (it == connections.end() || it->second.fd != fds[i + 1].fd)
            continue; // closed meanwhile
        if (!it->second.readSocket(it->first, reading, now))
        {
            closeConnection(it->first, it->second, true, now);
            connections.erase(it);
            continue;
        }
        longFrame = longFrame || it->second.reader.inLongFrame();
    }
    // Done before the lock is released: if the I/O thread read the same session in between, its
    // later records could be queued first.
    handOver();
    if (longFrame)
        wake(); // the rest of a long frame is the I/O thread's
    return true;
}

// Only records carry bytes and a share. The other finds, such as a session going down, pass
// through with their kind, session and time, in the place where they were found.
void SocketIo::handOver()
{
    if (reading.found.empty())
        return;
    for (Found& item : reading.found)
    {
        Arrival arrival;
        arrival.kind = item.kind;
        arrival.session = item.session;
        arrival.arrivalMs = item.arrivalMs;
        if (item.kind == Arrival::kRecord)
        {
            // The share counted the frame when it was cut; what is not queued leaves it.
            std::size_t wireBytes = item.record.size() + kFrameLengthBytes;
            auto packet = buffers->makePacket();
            // Pings end here as well and never reach the main thread. Both cases take back the
            // same three counts, the share's records and bytes and the queue's total, or the
            // session would seem to have unread records that nobody can take.
            if (!packet->adoptWire(std::move(item.record)) || packet->get()->code == kSessionPing)
            {
                item.share->records--;
                item.share->bytes -= wireBytes;
                arrivals.uncountQueued(wireBytes);
                continue; // a record that breaks the size rules is dropped; the session goes on
            }
            arrival.packet = std::move(packet);
            arrival.wireBytes = wireBytes;
            arrival.share = std::move(item.share);
        }
        batch.push_back(std::move(arrival));
    }
    reading.found.clear();
    arrivals.pushAll(batch);
}

// Each round builds the poll set afresh: slot 0 is wakeFd, 1 the discovery socket, 2 the listener,
// and the sessions follow, so ids[i] belongs to fds[i + 3]. Adding a fixed slot means changing
// that offset in serveConnections too.
void SocketIo::run()
{
    std::vector<pollfd> fds;
    std::vector<int32> ids;
    while (!stopping)
    {
        fds.clear();
        ids.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({discovery.fd(), short(discovery.hasOutgoing() ? POLLIN | POLLOUT : POLLIN), 0});
        int64 before = monotonicMs();
        fds.push_back({listenFd, short(before >= listenPausedUntil ? POLLIN : 0), 0});
        int64 timeout = std::min(kIdlePollMs, discovery.msUntilAnnouncement(before));
        if (before < listenPausedUntil)
            timeout = std::min(timeout, listenPausedUntil - before);
        bool waiterReads = arrivals.hasPollers();
        {
            std::lock_guard guard(lock);
            for (auto& [id, c] : connections)
            {
                if (c.channel)
                {
                    timeout = std::min<int64>(timeout, kChannelPollMs);
                    continue;
                }
                // Wakes in time for the next ping. With an interval of 5000 and the last send 4200
                // ms ago, the sleep is at most 800 ms.
                if (!c.connecting && !c.outbox->hasQueued())
                    timeout = std::min(timeout, c.outbox->lastSent() + settings.pingIntervalMs - before);
                // The extra millisecond matches the strict comparison in serveConnections. With a
                // limit of 3000 and a session opened at 10000, the thread wakes at 13001, when
                // 3001 > 3000 holds; at 13000 it would find nothing to close yet.
                if (c.kind == kConnectionServer && !c.greeted)
                    timeout = std::min(timeout, c.opened + settings.helloTimeoutMs + 1 - before);
                bool leftToWaiter = waiterReads && !c.reader.inLongFrame();
                if (leftToWaiter)
                    timeout = std::min<int64>(timeout, kWaiterPollMs);
                // A session that may not be read now must not ask for POLLIN: its unread input
                // would make poll return at once, round after round.
                short events = c.held || leftToWaiter || c.readRoom(reading) == 0 ? 0 : POLLIN;
                if (c.connecting || c.outbox->hasQueued())
                    events |= POLLOUT;
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
            }
        }
        // An overdue deadline gives a negative timeout, which poll would take as no limit at all,
        // so it is raised to 0.
        poll(fds.data(), fds.size(), int(std::max<int64>(timeout, 0)));
        if (fds[0].revents & POLLIN)
        {
            uint64_t count;
            // The counter is emptied before the work of this pass, so a wake that comes during the
            // pass makes the next poll return at once and is not lost.
            [[maybe_unused]] ssize_t got = ::read(wakeFd, &count, sizeof(count));
        }
        int64 now = monotonicMs();
        if (fds[1].revents & POLLIN)
            discovery.read(now);
        if (fds[2].revents & POLLIN)
            acceptSessions(now);

        {
            std::lock_guard guard(lock);
            serveConnections(fds, ids, now);
            handOver();
        }
        // Called after the lock is released, since serveChannels takes it itself and calls the
        // channels without it.
        serveChannels(now);
    }
    // Sends the datagrams queued before stop; the socket is closed only after the join.
    discovery.flush(monotonicMs());
}

void SocketIo::serveConnections(const std::vector<pollfd>& fds, const std::vector<int32>& ids, int64 now)
{
    // Sessions held for their share go on with the frames they hold once the main thread has
    // taken some; a session without its hello in time is closed.
    for (auto it = connections.begin(); it != connections.end();)
    {
        Connection& c = it->second;
        // A channel's failed outbox is left to serveChannels, hence the check on fd.
        bool alive =
            !(c.kind == kConnectionServer && !c.greeted && now - c.opened > settings.helloTimeoutMs) &&
            !(c.fd >= 0 && c.outbox->failed());
        if (alive && c.held)
        {
            c.held = false;
            alive = c.takeFrames(it->first, reading, now);
        }
        if (!alive)
        {
            closeConnection(it->first, c, true, now);
            it = connections.erase(it);
        }
        else
            ++it;
    }
    for (std::size_t i = 0; i < ids.size(); i++)
    {
        auto it = connections.find(ids[i]);
        // The session may have been closed or erased since the poll set was built; its revents
        // then no longer apply.
        if (it == connections.end() || it->second.fd != fds[i + 3].fd)
            continue;
        Connection& c = it->second;
        short revents = fds[i + 3].revents;
        bool alive = true;
        if (c.connecting && (revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            // A non-blocking connect reports its outcome through SO_ERROR once the socket turns
            // writable or fails: 0 means connected, anything else ends the session as down.
            int error = 0;
            socklen_t length = sizeof(error);
            getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            c.connecting = false;
            if (error != 0)
                alive = false;
            else
                c.outbox->setConnected();
        }
        if (alive && !c.connecting && (revents & (POLLIN | POLLHUP | POLLERR)))
            alive = c.readSocket(it->first, reading, now);
        // Flushed whether or not poll reported POLLOUT, so frames queued since the poll set was
        // built need not wait for another round.
        if (alive && !c.connecting)
            alive = c.outbox->flush(now);
        if (alive && c.outbox->isFlushedForClose())
        {
            // This completes a closeSession that had to wait for the queue, so nothing is
            // reported.
            closeConnection(it->first, c, false, now);
            connections.erase(it);
            continue;
        }
        if (!alive)
        {
            closeConnection(it->first, c, true, now);
            connections.erase(it);
        }
    }
    queuePings(now);
    discovery.flush(now);
}

// Accepts until accept4 fails, which in the usual case means that no connection is waiting. New
// sessions are not in this round's poll set and are first polled in the next one.
void SocketIo::acceptSessions(int64 now)
{
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            // Out of descriptors the listener stays readable: rest it instead of spinning.
            if (errno == EMFILE || errno == ENFILE)
                listenPausedUntil = now + settings.acceptPauseMs;
            return;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        {
            std::lock_guard guard(lock);
            int32 pending = 0;
            int32 accepted = 0;
            for (const auto& [other, c] : connections)
            {
                if (c.kind != kConnectionServer)
                    continue;
                accepted++;
                pending += !c.greeted;
            }
            // Two limits apply to accepted sessions: those still without a hello, and all of them
            // together. Sessions this side opened and channels count towards neither.
            if (pending >= settings.maxPendingSessions || accepted >= settings.maxSessions)
            {
                // Counted before the close, so whoever sees the session closed finds it counted.
                arrivals.count(&LoadStats::sessionsTurnedAway);
                ::close(fd);
                continue;
            }
            int32 id = nextSession++;
            Connection& c = addConnection(id, fd, true, kConnectionServer, addressText(from), now);
            // Starts the hello deadline for this session and makes it count as pending.
            c.greeted = false;
            // Queued before the lock is let go: a waiting thread may read the session's first
            // records at once, and they must come after it.
            Arrival arrival;
            arrival.kind = Arrival::kAccepted;
            arrival.session = id;
            arrival.arrivalMs = now;
            arrival.host = addressText(from);
            arrivals.push(std::move(arrival));
        }
    }
}

// Works in three steps: note under the lock what each channel may do, call the channels without
// it, then take it again to store the results. channelBusy is set throughout, and closeSession
// waits for it to clear before it erases a channel's session.
void SocketIo::serveChannels(int64 now)
{
    // What one channel does in this pass, taken under the lock and done without it.
    struct Work
    {
        int32 id = 0;
        IDataChannel* channel = nullptr;
        std::size_t room = 0;
        std::shared_ptr<Outbox> outbox;
        std::deque<OutFrame> out;
        std::size_t offset = 0;
        std::size_t inputStart = 0;
        std::size_t inputBytes = 0;
        std::size_t doneBytes = 0; // of whole frames written
        bool failed = false;
    };
    std::vector<Work> work;
    {
        std::lock_guard guard(lock);
        for (auto& [id, c] : connections)
        {
            if (!c.channel || c.closing)
                continue;
            c.channelBusy = true;
            Work& w = work.emplace_back();
            w.id = id;
            w.channel = c.channel;
            // A held session gives room 0, so nothing more is read from the channel, but its
            // queued frames are still written.
            w.room = c.held ? 0 : c.readRoom(reading);
            w.outbox = c.outbox;
            w.out = c.outbox->takeForChannel(w.offset);
        }
    }
    if (work.empty())
        return;
    channelInput.clear();
    for (Work& w : work)
    {
        // Kept as an index, not a pointer: all channels share this buffer, and it may move in
        // memory when it grows.
        w.inputStart = channelInput.size();
        w.room = std::min(w.room, kDirectFrameBytes);
        for (int reads = 0; reads < kReadsPerPass && w.room > 0 && w.channel->hasInput(0); reads++)
        {
            std::size_t at = channelInput.size();
            channelInput.resize(at + w.room);
            int32 got = w.channel->read(channelInput.data() + at, int32(w.room));
            // Limits the result to the range 0 to room, whatever the channel returns. With room
            // 100 and 30 bytes read, the buffer shrinks to 30 past the old end and the next read
            // gets at most 70.
            std::size_t bytes = got > 0 ? std::min(std::size_t(got), w.room) : 0;
            channelInput.resize(at + bytes);
            if (bytes == 0)
                break;
            w.room -= bytes;
        }
        w.inputBytes = channelInput.size() - w.inputStart;
        writeChannel(w.channel, w.out, w.offset, w.doneBytes, w.failed);
        // Frames not fully written return to the outbox with the offset reached in the first of
        // them, so the next pass goes on in the middle of that frame.
        w.outbox->giveBack(std::move(w.out), w.offset, w.doneBytes, now);
    }
    {
        std::lock_guard guard(lock);
        for (Work& w : work)
        {
            auto it = connections.find(w.id);
            if (it == connections.end())
                continue;
            Connection& c = it->second;
            c.channelBusy = false;
            bool alive = !w.failed && !c.outbox->failed();
            if (alive && w.inputBytes > 0)
            {
                c.reader.append(channelInput.data() + w.inputStart, w.inputBytes);
                // closeConnection subtracts what the reader still holds, so bytes must be added
                // here as they enter it, before takeFrames runs.
                reading.bufferedBytes += w.inputBytes;
                arrivals.noteMax(&LoadStats::bufferedBytes, reading.bufferedBytes);
                alive = c.takeFrames(w.id, reading, now);
            }
            if (c.closing)
                continue; // its closer erases it
            if (!alive || c.outbox->isFlushedForClose())
            {
                closeConnection(w.id, c, !alive, now);
                connections.erase(it);
            }
        }
        handOver();
    }
    // Wakes closers waiting in closeSession. channelBusy was cleared under the lock they check it
    // with, so none can miss the change.
    channelIdle.notify_all();
}

// Treats head and tail as one run of bytes indexed by offset. With a head of 12 and a size of 100,
// offset 5 writes head + 5 with 7 left; once those are out, offset 12 starts the tail with 88
// left. On failure the unfinished frame stays in out.
void SocketIo::writeChannel(IDataChannel* channel, std::deque<OutFrame>& out, std::size_t& offset,
                            std::size_t& doneBytes, bool& failed)
{
    while (!out.empty())
    {
        OutFrame& front = out.front();
        const uint8* at;
        std::size_t left;
        if (offset < front.headBytes)
        {
            at = front.head + offset;
            left = front.headBytes - offset;
        }
        else
        {
            at = front.tail + (offset - front.headBytes);
            left = front.size() - offset;
        }
        int32 written = left > 0 ? channel->write(at, int32(left)) : 0;
        if (written < 0)
        {
            failed = true;
            return;
        }
        if (written == 0 && left > 0)
            return;
        offset += std::size_t(written);
        if (offset < front.size())
        {
            if (std::size_t(written) < left)
                return; // the channel took part: it is full
            continue;   // the head is out, the tail follows
        }
        doneBytes += front.size();
        offset = 0;
        out.pop_front();
    }
}

// Does not call ::close on c.fd, because the outbox was given the descriptor in addConnection. A
// caller that passes report must run handOver under the same lock, as the report goes no further
// than reading.found here.
void SocketIo::closeConnection(int32 id, Connection& c, bool report, int64 now)
{
    c.outbox->close();
    c.fd = -1;
    {
        std::lock_guard guard(outboxLock);
        outboxes.erase(id);
    }
    reading.bufferedBytes -= c.reader.buffered();
    if (report)
        reading.found.push_back(
            {Arrival::kSessionDown, id, ByteBuffer(), now, nullptr}); // after the session's records
}

void SocketIo::queuePings(int64 now)
{
    // One ping record serves every session: frames share their packet. Never destroyed, since
    // a program may end without stop while this thread still runs.
    static const auto* ping = []
    {
        auto copy = std::make_shared<PacketCopy>();
        Packet record{kSessionPing, sizeof(Packet), 0, 0};
        copy->fromMemory(&record);
        return new std::shared_ptr<const PacketCopy>(std::move(copy));
    }();
    for (auto& [id, c] : connections)
    {
        // A queued frame will itself show the peer that this side is alive, so a ping is added
        // only when nothing is waiting.
        if (c.channel || c.connecting || now - c.outbox->lastSent() < settings.pingIntervalMs ||
            c.outbox->hasQueued())
            continue;
        bool wakeIo = false;
        // wakeIo is ignored because this already runs on the I/O thread, and a ping left in the
        // queue makes the next round ask for POLLOUT.
        c.outbox->send(OutFrame(*ping), SendMode::kReliable, now, wakeIo);
    }
}

} // namespace Vantorin::QX
