// The UDP discovery socket of the I/O thread: reads the discovery records that peers broadcast
// and queues them for the main thread, sends what the main thread queued, and repeats this
// process's announcements every interval and when a query asks for them (once per interval at
// most: an answer is many times a query's size). Sending and the announcements may be set from
// any thread; reading and flushing belong to the I/O thread.
#pragma once

#include "platform/qxnet/arrivalqueue.h"
#include "platform/qxnet/qxnet.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct sockaddr_in;

namespace Vantorin::QX
{

// An IPv4 address in dotted form; false when text is not one.
bool parseAddress(const char* text, uint32& address);
std::string addressText(const sockaddr_in& address);

class DatagramSocket
{
public:
    explicit DatagramSocket(ArrivalQueue& arrivals) : arrivals(arrivals) {}
    ~DatagramSocket() { close(); }

    // Binds the discovery port; datagrams go to the discovery address.
    bool open(const INetworkManager::Settings& settings);
    void close();
    int fd() const { return socketFd; }

    void send(std::vector<uint8>&& datagram);
    void setAnnouncements(std::vector<std::vector<uint8>>&& datagrams);
    bool hasOutgoing();
    // How long the I/O thread may sleep before the announcements are due (0: now); a socket
    // without announcements has nothing due.
    int64 msUntilAnnouncement(int64 now);

    // I/O thread.
    void read(int64 now);
    // Sends what is queued, the announcements first when they are due.
    void flush(int64 now);

private:
    ArrivalQueue& arrivals;
    int socketFd = -1;
    uint32 broadcastAddress = 0;
    uint16 port = 0;
    int32 announceIntervalMs = 0;
    int32 queryAnswerIntervalMs = 0;
    int64 nextQueryAnswer = 0;

    std::mutex lock; // guards what follows
    std::deque<std::vector<uint8>> outgoing;
    std::vector<std::vector<uint8>> announcements;
    bool announceNow = false;
    int64 nextAnnounce = 0;
};

} // namespace Vantorin::QX
