/*
 * Wraps one non-blocking IPv4 datagram socket, an outbox under a lock and a stored list of
 * announcements. After open has bound the socket and reset the timers, read drains it into the
 * arrival queue and flush empties the outbox to the discovery address. A query met in read is
 * answered only by raising announceNow, which flush picks up, so sending stays in one place.
 * msUntilAnnouncement and hasOutgoing tell the caller when flush has work.
 */
#include "platform/qxnet/datagramsocket.h"

#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/discoverypacket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vantorin::QX
{

namespace
{
// recvfrom cuts a longer datagram to this size. The largest discovery record, the listing with its
// 488 bytes, fits well within it.
constexpr std::size_t kMaxDatagramBytes = 2048;
} // namespace

bool parseAddress(const char* text, uint32& address)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    // The value stays in network byte order, which is why flush puts it into sin_addr without
    // htonl.
    address = parsed.s_addr;
    return true;
}

std::string addressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return text;
}

bool DatagramSocket::open(const INetworkManager::Settings& settings)
{
    // Reopening releases the old descriptor and drops what was queued for it, so datagrams must be
    // queued after open.
    close();
    if (!parseAddress(settings.discoveryAddress, broadcastAddress))
        return false;
    port = settings.discoveryPort;
    announceIntervalMs = settings.announceIntervalMs;
    queryAnswerIntervalMs = settings.queryAnswerIntervalMs;
    nextQueryAnswer = 0;
    {
        std::lock_guard guard(lock);
        nextAnnounce = 0;
    }
    socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    int on = 1;
    // Lets other sockets that set the same option share the discovery port on this host.
    setsockopt(socketFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Without this option the kernel refuses a sendto to a broadcast address.
    setsockopt(socketFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0)
    {
        close();
        return false;
    }
    return true;
}

void DatagramSocket::close()
{
    if (socketFd >= 0)
        ::close(socketFd);
    socketFd = -1;
    std::lock_guard guard(lock);
    outgoing.clear();
    announcements.clear();
    announceNow = false;
}

void DatagramSocket::send(std::vector<uint8>&& datagram)
{
    std::lock_guard guard(lock);
    outgoing.push_back(std::move(datagram));
}

void DatagramSocket::setAnnouncements(std::vector<std::vector<uint8>>&& datagrams)
{
    std::lock_guard guard(lock);
    announcements = std::move(datagrams);
    announceNow = true;
}

int64 DatagramSocket::msUntilAnnouncement(int64 now)
{
    std::lock_guard guard(lock);
    if (announcements.empty())
        return std::numeric_limits<int64>::max();
    return announceNow ? 0 : std::max<int64>(nextAnnounce - now, 0);
}

bool DatagramSocket::hasOutgoing()
{
    std::lock_guard guard(lock);
    return !outgoing.empty();
}

void DatagramSocket::read(int64 now)
{
    uint8 buffer[kMaxDatagramBytes];
    // Takes everything that waits. The non-blocking socket ends the loop with EAGAIN once it is
    // empty, and any other error ends it too.
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        ssize_t got =
            recvfrom(socketFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            return;
        auto packet = std::make_shared<PacketCopy>();
        if (!packet->fromWire(buffer, std::size_t(got)))
            continue;
        uint32 code = packet->get()->code;
        if (code != kDiscoveryAnnounce && code != kDiscoveryListing && code != kDiscoveryQuery &&
            code != kDiscoveryGone)
            continue;
        // With an answer interval of 1000 ms, queries at 5000, 5300 and 6000 raise the flag at
        // 5000 and 6000; the one at 5300 is queued as an arrival like the others but triggers no
        // announcement.
        if (code == kDiscoveryQuery && now >= nextQueryAnswer)
        {
            nextQueryAnswer = now + queryAnswerIntervalMs;
            {
                std::lock_guard guard(lock);
                announceNow = true;
            }
            arrivals.count(&LoadStats::queriesAnswered);
        }
        Arrival arrival;
        arrival.kind = Arrival::kDatagram;
        arrival.packet = std::move(packet);
        arrival.wireBytes = std::size_t(got);
        arrival.arrivalMs = now;
        arrival.host = addressText(from);
        arrivals.push(std::move(arrival));
    }
}

void DatagramSocket::flush(int64 now)
{
    std::lock_guard guard(lock);
    if (announceNow || now >= nextAnnounce)
    {
        // Copied, not moved, because the list is needed again at the next interval.
        for (const auto& datagram : announcements)
            outgoing.push_back(datagram);
        announceNow = false;
        nextAnnounce = now + announceIntervalMs;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = broadcastAddress;
    while (!outgoing.empty())
    {
        const auto& datagram = outgoing.front();
        ssize_t sent = sendto(socketFd, datagram.data(), datagram.size(), 0,
                              reinterpret_cast<sockaddr*>(&target), sizeof(target));
        // When the send buffer is full the datagram stays at the front for the next flush. Any
        // other failure falls through to pop_front, so one datagram that cannot be sent does not
        // block those behind it.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        auto copy = std::make_shared<PacketCopy>();
        if (sent > 0 && copy->fromWire(datagram.data(), datagram.size()))
            ActivityManager::instance().record(kConnectionDiscovery, true, copy, datagram.size(),
                                               std::string());
        outgoing.pop_front();
    }
}

} // namespace Vantorin::QX
