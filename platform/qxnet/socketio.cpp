#include "platform/qxnet/socketio.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/discoverypacket.h"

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
constexpr std::size_t kReadChunkBytes = 65536;
// Reads per connection and pass: a peer that sends without pause must not keep the thread (and
// the lock that the other threads need) from every other connection and from writing.
constexpr int kReadsPerPass = 4;
constexpr std::size_t kMaxDatagramBytes = 2048;
constexpr int kIdlePollMs = 50;
constexpr int kChannelPollMs = 2;
// Discovery records waiting for the main thread; past it they are dropped like any lost
// datagram (the announcements repeat).
constexpr std::size_t kMaxQueuedDatagrams = 4096;
constexpr std::size_t kHelloFrameBytes = kFrameLengthBytes + sizeof(HelloPacket);

bool parseAddress(const char* text, uint32& address)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

std::string addressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return text;
}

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

SocketIo::~SocketIo()
{
    stop();
}

bool SocketIo::start(const INetworkManager::Settings& newSettings, uint16& tcpPort)
{
    if (running)
        return false;
    settings = newSettings;
    uint32 bindAddress = 0;
    if (!parseAddress(settings.discoveryAddress, broadcastAddress) ||
        !parseAddress(settings.bindAddress, bindAddress))
        return false;

    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    udpFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ok = wakeFd >= 0 && udpFd >= 0 && listenFd >= 0;
    int on = 1;
    if (ok)
    {
        setsockopt(udpFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(udpFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(settings.discoveryPort);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        ok = bind(udpFd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) == 0;
    }
    if (ok)
    {
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in local{};
        local.sin_family = AF_INET;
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
        closeFd(udpFd);
        closeFd(listenFd);
        return false;
    }
    stopping = false;
    running = true;
    nextAnnounce = 0;
    thread = std::thread([this] { run(); });
    return true;
}

void SocketIo::stop()
{
    if (!running)
        return;
    stopping = true;
    wake();
    thread.join();
    running = false;
    std::lock_guard guard(lock);
    for (auto& [id, c] : connections)
        closeFd(c.fd);
    connections.clear();
    datagrams.clear();
    announcements.clear();
    closeFd(wakeFd);
    closeFd(udpFd);
    closeFd(listenFd);
    bufferedBytes = 0;
    std::lock_guard arrivalGuard(arrivalLock);
    datagramArrivals.clear();
    sessionArrivals.clear();
    queuedBytes = 0;
}

void SocketIo::wake()
{
    if (wakeFd >= 0)
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof(one));
    }
}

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
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (result != 0 && errno != EINPROGRESS)
    {
        ::close(fd);
        return 0;
    }
    std::lock_guard guard(lock);
    int32 id = nextSession++;
    Connection& c = connections[id];
    c.fd = fd;
    c.connecting = result != 0;
    c.host = host;
    c.kind = kConnectionClient;
    c.lastArrival = c.lastSent = monotonicMs();
    wake();
    return id;
}

int32 SocketIo::attachChannel(IDataChannel* channel)
{
    if (!running || !channel)
        return 0;
    std::lock_guard guard(lock);
    int32 id = nextSession++;
    Connection& c = connections[id];
    c.channel = channel;
    c.kind = kConnectionExternal;
    c.host = "FireWire";
    c.lastArrival = c.lastSent = monotonicMs();
    wake();
    return id;
}

bool SocketIo::sendFrame(int32 session, std::vector<uint8>&& frame, bool droppable)
{
    std::lock_guard guard(lock);
    auto it = connections.find(session);
    if (it == connections.end() || it->second.closeWhenFlushed)
        return false;
    Connection& c = it->second;
    if (droppable && c.outBytes > kDroppableBacklogBytes)
        return false;
    c.outBytes += frame.size();
    c.out.push_back(std::move(frame));
    wake();
    return true;
}

void SocketIo::closeSession(int32 session, bool now)
{
    std::unique_lock guard(lock);
    auto it = connections.find(session);
    if (it == connections.end())
        return;
    if (!now && (!it->second.out.empty() || it->second.channelBusy))
    {
        it->second.closeWhenFlushed = true;
        wake();
        return;
    }
    if (it->second.channel)
    {
        it->second.closing = true;
        channelIdle.wait(guard,
                         [&]
                         {
                             auto found = connections.find(session);
                             return found == connections.end() || !found->second.channelBusy;
                         });
        it = connections.find(session);
        if (it == connections.end())
            return;
    }
    closeFd(it->second.fd);
    bufferedBytes -= it->second.reader.buffered();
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

std::string SocketIo::hostOf(int32 session)
{
    std::lock_guard guard(lock);
    auto it = connections.find(session);
    return it == connections.end() ? std::string() : it->second.host;
}

void SocketIo::sendDatagram(std::vector<uint8>&& datagram)
{
    std::lock_guard guard(lock);
    datagrams.push_back(std::move(datagram));
    wake();
}

void SocketIo::setAnnouncements(std::vector<std::vector<uint8>>&& list)
{
    std::lock_guard guard(lock);
    announcements = std::move(list);
    announceNow = true;
    wake();
}

void SocketIo::takeArrivals(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget)
{
    out.clear();
    std::size_t records = 0;
    std::size_t datagrams = 0;
    {
        std::lock_guard guard(arrivalLock);
        for (; datagrams < datagramBudget && !datagramArrivals.empty(); datagrams++)
        {
            out.push_back(std::move(datagramArrivals.front()));
            datagramArrivals.pop_front();
        }
        // Round the sessions, one record each per round; what is not a record (a session
        // accepted or ended) goes with its neighbours at no cost, so that order holds.
        bool progress = true;
        while (progress && !sessionArrivals.empty())
        {
            progress = false;
            auto it = sessionArrivals.lower_bound(nextTurn);
            for (std::size_t visited = 0, count = sessionArrivals.size(); visited < count; visited++)
            {
                if (it == sessionArrivals.end())
                    it = sessionArrivals.begin();
                std::deque<Arrival>& queue = it->second;
                bool tookRecord = false;
                while (!queue.empty())
                {
                    Arrival& front = queue.front();
                    if (front.kind == Arrival::kRecord)
                    {
                        if (tookRecord || records >= recordBudget)
                            break;
                        tookRecord = true;
                        records++;
                        front.share->records--;
                        front.share->bytes -= front.wireBytes;
                        queuedBytes -= front.wireBytes;
                    }
                    out.push_back(std::move(front));
                    queue.pop_front();
                }
                progress = progress || tookRecord;
                nextTurn = it->first + 1;
                it = queue.empty() ? sessionArrivals.erase(it) : std::next(it);
            }
            if (records >= recordBudget)
                break;
        }
        stats.recordsTaken = std::max(stats.recordsTaken, records);
        stats.datagramsTaken = std::max(stats.datagramsTaken, datagrams);
        stats.datagramsHandled += datagrams;
    }
    if (records > 0)
        wake(); // a session held for its share may be read again
}

bool SocketIo::hasArrivals() const
{
    return !datagramArrivals.empty() || !sessionArrivals.empty();
}

bool SocketIo::waitForArrivals(int32 timeoutMs)
{
    std::unique_lock guard(arrivalLock);
    return arrivalSignal.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [this] { return hasArrivals(); });
}

SocketIo::LoadStats SocketIo::loadStats()
{
    std::lock_guard guard(arrivalLock);
    return stats;
}

void SocketIo::resetLoadStats()
{
    std::lock_guard guard(arrivalLock);
    stats = LoadStats();
}

void SocketIo::noteMax(std::size_t LoadStats::*field, std::size_t value)
{
    std::lock_guard guard(arrivalLock);
    stats.*field = std::max(stats.*field, value);
}

void SocketIo::pushArrival(Arrival&& arrival)
{
    {
        std::lock_guard guard(arrivalLock);
        queueArrival(std::move(arrival));
    }
    arrivalSignal.notify_all();
}

void SocketIo::queueArrival(Arrival&& arrival)
{
    if (arrival.kind == Arrival::kDatagram)
    {
        uint32 code = arrival.packet->get()->code;
        stats.queriesHeard += code == kDiscoveryQuery;
        stats.listingsHeard += code == kDiscoveryListing;
        if (datagramArrivals.size() < kMaxQueuedDatagrams)
        {
            stats.datagramsQueued++;
            datagramArrivals.push_back(std::move(arrival));
        }
        return;
    }
    sessionArrivals[arrival.session].push_back(std::move(arrival));
}

void SocketIo::handOver()
{
    if (found.empty())
        return;
    std::vector<Arrival> batch;
    batch.reserve(found.size());
    for (const Found& item : found)
    {
        Arrival arrival;
        arrival.kind = item.kind;
        arrival.session = item.session;
        arrival.arrivalMs = item.arrivalMs;
        if (item.kind == Arrival::kRecord)
        {
            // The share counted the frame when it was cut; what is not queued leaves it.
            std::size_t wireBytes = item.bytes + kFrameLengthBytes;
            auto packet = std::make_shared<PacketCopy>();
            if (!packet->fromWire(foundBytes.data() + item.offset, item.bytes) ||
                packet->get()->code == kSessionPing)
            {
                item.share->records--;
                item.share->bytes -= wireBytes;
                queuedBytes -= wireBytes;
                continue; // a record that breaks the size rules is dropped; the session goes on
            }
            arrival.packet = std::move(packet);
            arrival.wireBytes = wireBytes;
            arrival.share = item.share;
        }
        batch.push_back(std::move(arrival));
    }
    found.clear();
    foundBytes.clear();
    {
        std::lock_guard guard(arrivalLock);
        for (Arrival& arrival : batch)
            queueArrival(std::move(arrival));
    }
    arrivalSignal.notify_all();
}

void SocketIo::run()
{
    std::vector<pollfd> fds;
    std::vector<int32> ids;
    while (!stopping)
    {
        fds.clear();
        ids.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({udpFd, POLLIN, 0});
        int64 before = monotonicMs();
        fds.push_back({listenFd, short(before >= listenPausedUntil ? POLLIN : 0), 0});
        int timeout = kIdlePollMs;
        {
            std::lock_guard guard(lock);
            for (auto& [id, c] : connections)
            {
                if (c.channel)
                {
                    timeout = kChannelPollMs;
                    continue;
                }
                short events = c.held || readRoom(c) == 0 ? 0 : POLLIN;
                if (c.connecting || !c.out.empty())
                    events |= POLLOUT;
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
            }
            if (!datagrams.empty())
                fds[1].events |= POLLOUT;
        }
        poll(fds.data(), fds.size(), timeout);
        if (fds[0].revents & POLLIN)
        {
            uint64_t count;
            [[maybe_unused]] ssize_t got = ::read(wakeFd, &count, sizeof(count));
        }
        int64 now = monotonicMs();
        if (fds[1].revents & POLLIN)
            readDatagrams(now);
        if (fds[2].revents & POLLIN)
            acceptSessions(now);

        {
            std::lock_guard guard(lock);
            serveConnections(fds, ids, now);
        }
        serveChannels(now);
        // Packets are made and queued without the lock, which the senders need.
        handOver();
    }
    std::lock_guard guard(lock);
    sendPendingDatagrams(monotonicMs());
}

void SocketIo::serveConnections(const std::vector<pollfd>& fds, const std::vector<int32>& ids, int64 now)
{
    // Sessions held for their share go on with the frames they hold once the main thread has
    // taken some; a session without its hello in time is closed.
    for (auto it = connections.begin(); it != connections.end();)
    {
        Connection& c = it->second;
        bool alive = !(c.kind == kConnectionServer && !c.greeted && now - c.opened > settings.helloTimeoutMs);
        if (alive && c.held)
        {
            c.held = false;
            alive = takeFrames(it->first, c, now);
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
        if (it == connections.end() || it->second.fd != fds[i + 3].fd)
            continue;
        Connection& c = it->second;
        short revents = fds[i + 3].revents;
        bool alive = true;
        if (c.connecting && (revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            int error = 0;
            socklen_t length = sizeof(error);
            getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            c.connecting = false;
            if (error != 0)
                alive = false;
        }
        if (alive && !c.connecting && (revents & (POLLIN | POLLHUP | POLLERR)))
            alive = readConnection(it->first, c, now);
        if (alive && !c.connecting && !c.out.empty())
            alive = writeConnection(c, now);
        if (alive && c.closeWhenFlushed && c.out.empty())
        {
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
    sendPendingDatagrams(now);
}

void SocketIo::readDatagrams(int64 now)
{
    uint8 buffer[kMaxDatagramBytes];
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        ssize_t got = recvfrom(udpFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            return;
        auto packet = std::make_shared<PacketCopy>();
        if (!packet->fromWire(buffer, std::size_t(got)))
            continue;
        uint32 code = packet->get()->code;
        if (code != kDiscoveryAnnounce && code != kDiscoveryListing && code != kDiscoveryQuery &&
            code != kDiscoveryGone)
            continue;
        if (code == kDiscoveryQuery)
        {
            // Each answer is many times the query's size: answer once per interval at most.
            bool answer = now >= nextQueryAnswer;
            if (answer)
            {
                nextQueryAnswer = now + settings.queryAnswerIntervalMs;
                std::lock_guard guard(lock);
                announceNow = true;
            }
            std::lock_guard guard(arrivalLock);
            stats.queriesAnswered += answer;
        }
        Arrival arrival;
        arrival.kind = Arrival::kDatagram;
        arrival.packet = std::move(packet);
        arrival.wireBytes = std::size_t(got);
        arrival.arrivalMs = now;
        arrival.host = addressText(from);
        pushArrival(std::move(arrival));
    }
}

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
        int32 id;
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
            if (pending >= settings.maxPendingSessions || accepted >= settings.maxSessions)
            {
                ::close(fd);
                std::lock_guard arrivalGuard(arrivalLock);
                stats.sessionsTurnedAway++;
                continue;
            }
            id = nextSession++;
            Connection& c = connections[id];
            c.fd = fd;
            c.host = addressText(from);
            c.kind = kConnectionServer;
            c.greeted = false;
            c.opened = c.lastArrival = c.lastSent = now;
        }
        Arrival arrival;
        arrival.kind = Arrival::kAccepted;
        arrival.session = id;
        arrival.arrivalMs = now;
        arrival.host = addressText(from);
        pushArrival(std::move(arrival));
    }
}

std::size_t SocketIo::readRoom(const Connection& c) const
{
    std::size_t frameCap = c.greeted ? kFrameLengthBytes + kMaxFrameBytes : kHelloFrameBytes;
    std::size_t held = c.reader.buffered();
    std::size_t room = held < frameCap ? frameCap - held : 0;
    std::size_t cap = std::size_t(settings.maxBufferedBytes);
    std::size_t total = bufferedBytes < cap ? cap - bufferedBytes : 0;
    return std::min({room, total, kReadChunkBytes});
}

bool SocketIo::readConnection(int32 id, Connection& c, int64 now)
{
    uint8 buffer[kReadChunkBytes];
    for (int reads = 0; reads < kReadsPerPass && !c.held;)
    {
        std::size_t room = readRoom(c);
        if (room == 0)
            return true;
        ssize_t got = ::read(c.fd, buffer, room);
        if (got > 0)
        {
            c.reader.append(buffer, std::size_t(got));
            bufferedBytes += std::size_t(got);
            noteMax(&LoadStats::bufferedBytes, bufferedBytes);
            if (!takeFrames(id, c, now))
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

void SocketIo::serveChannels(int64 now)
{
    // What one channel does in this pass, taken under the lock and done without it.
    struct Work
    {
        int32 id;
        IDataChannel* channel;
        std::size_t room;
        std::deque<std::vector<uint8>> out;
        std::size_t offset;
        std::size_t inputStart = 0;
        std::size_t inputBytes = 0;
        std::size_t doneBytes = 0; // of whole frames written
        bool wrote = false;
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
            work.push_back({id, c.channel, c.held ? 0 : readRoom(c), std::move(c.out), c.outOffset});
            c.out.clear();
            c.outOffset = 0;
        }
    }
    if (work.empty())
        return;
    channelInput.clear();
    for (Work& w : work)
    {
        w.inputStart = channelInput.size();
        for (int reads = 0; reads < kReadsPerPass && w.room > 0 && w.channel->hasInput(0); reads++)
        {
            std::size_t at = channelInput.size();
            channelInput.resize(at + w.room);
            int32 got = w.channel->read(channelInput.data() + at, int32(w.room));
            std::size_t bytes = got > 0 ? std::min(std::size_t(got), w.room) : 0;
            channelInput.resize(at + bytes);
            if (bytes == 0)
                break;
            w.room -= bytes;
        }
        w.inputBytes = channelInput.size() - w.inputStart;
        while (!w.out.empty())
        {
            std::vector<uint8>& front = w.out.front();
            int32 written = w.channel->write(front.data() + w.offset, int32(front.size() - w.offset));
            if (written < 0)
            {
                w.failed = true;
                break;
            }
            if (written == 0)
                break;
            w.wrote = true;
            w.offset += std::size_t(written);
            if (w.offset < front.size())
                break;
            w.doneBytes += front.size();
            w.offset = 0;
            w.out.pop_front();
        }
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
            // Frames queued meanwhile go behind those not yet written.
            for (auto frameLeft = w.out.rbegin(); frameLeft != w.out.rend(); ++frameLeft)
                c.out.push_front(std::move(*frameLeft));
            c.outOffset = w.offset;
            c.outBytes -= w.doneBytes;
            if (w.wrote)
                c.lastSent = now;
            bool alive = !w.failed && c.outBytes <= kMaxBacklogBytes;
            if (alive && w.inputBytes > 0)
            {
                c.reader.append(channelInput.data() + w.inputStart, w.inputBytes);
                bufferedBytes += w.inputBytes;
                noteMax(&LoadStats::bufferedBytes, bufferedBytes);
                alive = takeFrames(w.id, c, now);
            }
            if (c.closing)
                continue; // its closer erases it
            if (!alive || (c.closeWhenFlushed && c.out.empty()))
            {
                closeConnection(w.id, c, !alive, now);
                connections.erase(it);
            }
        }
    }
    channelIdle.notify_all();
}

bool SocketIo::shareIsFull(const Connection& c, std::size_t nextBytes) const
{
    // A session with nothing queued may always queue one frame, however large.
    std::size_t records = c.share->records;
    if (records == 0)
        return false;
    return records + 1 > std::size_t(settings.sessionShareRecords) ||
           c.share->bytes + nextBytes > std::size_t(settings.sessionShareBytes) ||
           queuedBytes + nextBytes > std::size_t(settings.maxQueuedBytes);
}

bool SocketIo::takeFrames(int32 id, Connection& c, int64 now)
{
    for (;;)
    {
        uint32 length = 0;
        if (!c.reader.peekLength(length))
            return true;
        // Before its hello a session may send nothing but the hello's frame.
        if (!c.greeted && length != sizeof(HelloPacket))
            return false;
        std::size_t wireBytes = std::size_t(length) + kFrameLengthBytes;
        if (shareIsFull(c, wireBytes))
        {
            c.held = true;
            return true;
        }
        std::size_t before = c.reader.buffered();
        std::size_t offset = foundBytes.size();
        FrameReader::Result result = c.reader.appendNext(foundBytes);
        if (result == FrameReader::kBroken)
            return false;
        if (result == FrameReader::kNeedMore)
            return true;
        bufferedBytes -= before - c.reader.buffered();
        if (!c.greeted)
        {
            uint32 code;
            std::memcpy(&code, foundBytes.data() + offset, sizeof(code));
            if (code != kSessionHello)
                return false;
            c.greeted = true;
        }
        c.lastArrival = now;
        std::size_t records = ++c.share->records;
        std::size_t bytes = c.share->bytes += wireBytes;
        std::size_t total = queuedBytes += wireBytes;
        {
            std::lock_guard guard(arrivalLock);
            stats.sessionRecords = std::max(stats.sessionRecords, records);
            stats.sessionBytes = std::max(stats.sessionBytes, bytes);
            stats.queuedBytes = std::max(stats.queuedBytes, total);
        }
        found.push_back({Arrival::kRecord, id, offset, foundBytes.size() - offset, now, c.share});
    }
}

bool SocketIo::writeConnection(Connection& c, int64 now)
{
    if (c.outBytes > kMaxBacklogBytes)
        return false;
    while (!c.out.empty())
    {
        std::vector<uint8>& front = c.out.front();
        std::size_t remaining = front.size() - c.outOffset;
        ssize_t written;
        if (c.channel)
            written = c.channel->write(front.data() + c.outOffset, int32(remaining));
        else
            written = ::send(c.fd, front.data() + c.outOffset, remaining, MSG_NOSIGNAL);
        if (written < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; // else it failed
        c.lastSent = now;
        c.outOffset += std::size_t(written);
        if (c.outOffset < front.size())
            return true;
        c.outBytes -= front.size();
        c.outOffset = 0;
        c.out.pop_front();
    }
    return true;
}

void SocketIo::closeConnection(int32 id, Connection& c, bool report, int64 now)
{
    closeFd(c.fd);
    bufferedBytes -= c.reader.buffered();
    if (report)
        found.push_back({Arrival::kSessionDown, id, 0, 0, now, nullptr}); // after the session's records
}

void SocketIo::queuePings(int64 now)
{
    for (auto& [id, c] : connections)
    {
        if (c.channel || c.connecting || !c.out.empty() || now - c.lastSent < settings.pingIntervalMs)
            continue;
        Packet ping{kSessionPing, sizeof(Packet), 0, 0};
        std::vector<uint8> frame;
        appendFrameLength(frame, sizeof(ping));
        const uint8* bytes = reinterpret_cast<const uint8*>(&ping);
        frame.insert(frame.end(), bytes, bytes + sizeof(ping));
        c.outBytes += frame.size();
        c.out.push_back(std::move(frame));
        writeConnection(c, now);
    }
}

void SocketIo::sendPendingDatagrams(int64 now)
{
    if (announceNow || now >= nextAnnounce)
    {
        for (const auto& datagram : announcements)
            datagrams.push_back(datagram);
        announceNow = false;
        nextAnnounce = now + settings.announceIntervalMs;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(settings.discoveryPort);
    target.sin_addr.s_addr = broadcastAddress;
    while (!datagrams.empty())
    {
        const auto& datagram = datagrams.front();
        ssize_t sent = sendto(udpFd, datagram.data(), datagram.size(), 0,
                              reinterpret_cast<sockaddr*>(&target), sizeof(target));
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        auto copy = std::make_shared<PacketCopy>();
        if (sent > 0 && copy->fromWire(datagram.data(), datagram.size()))
            ActivityManager::instance().record(kConnectionDiscovery, true, copy, datagram.size(),
                                               std::string());
        datagrams.pop_front();
    }
}

} // namespace Vantorin::QX
