// The library's I/O thread: the UDP discovery socket, the TCP listening socket, every TCP
// session and every attached byte channel. It reads frames, checks them, stamps each record with
// its arrival time and queues it for the main thread; it writes what senders left in the
// sessions' outboxes, sends the discovery announcements on its own clock and pings idle
// sessions. A sender writes to a TCP session itself when nothing waits there (see Outbox).
// Apart from start and stop, every operation may be called from any thread.
#pragma once

#include "platform/qxnet/connection.h"
#include "platform/qxnet/datagramsocket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pollfd;

namespace Vantorin::QX
{

// Milliseconds of a monotonic clock, shared by the I/O thread and the main thread.
int64 monotonicMs();

class SocketIo
{
public:
    using LoadStats = Vantorin::QX::LoadStats;

    SocketIo();
    ~SocketIo();

    // Opens the sockets and starts the thread; fills the TCP port that peers connect to.
    bool start(const INetworkManager::Settings& settings, uint16& tcpPort);
    // Stops the thread after sending the queued datagrams, and closes everything.
    void stop();
    bool isRunning() const { return running.load(); }

    // Client side: a new session to host:port; frames queue until it is connected.
    int32 openSession(const std::string& host, uint16 port);
    // A byte channel as a session of kind external.
    int32 attachChannel(IDataChannel* channel);
    // Sends the packet's frame on the session, in send order with the frames sent before it;
    // host receives the session's peer address. False when the session is gone or closing, or
    // when a droppable frame meets a backlog.
    bool sendFrame(int32 session, std::shared_ptr<const PacketCopy> packet, SendMode mode, std::string& host);
    // Closes after everything queued has been written (or at once with now). Closing a channel
    // at once returns only when no call into the channel is in progress; the channel is never
    // called after.
    void closeSession(int32 session, bool now);
    // Arrival time of the session's last frame (or its opening); -1 when it is gone.
    int64 lastArrival(int32 session);

    void sendDatagram(std::vector<uint8>&& datagram);
    // Datagrams that the thread sends every announce interval and when a query arrives.
    void setAnnouncements(std::vector<std::vector<uint8>>&& datagrams);

    // Takes at most recordBudget records, round the sessions one record at a time so that one
    // busy session cannot starve the others, each session's in order, and at most
    // datagramBudget discovery records.
    void takeArrivals(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget);
    // Waits for arrivals; meanwhile the waiting thread reads the sessions that have input itself
    // (under the lock, as the I/O thread would), so that a reply it waits for takes no hop
    // through the I/O thread.
    bool waitForArrivals(int32 timeoutMs);

    LoadStats loadStats() { return arrivals.stats(); }
    void resetLoadStats() { arrivals.resetStats(); }

private:
    INetworkManager::Settings settings;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
    int wakeFd = -1;
    int arrivalFd = -1; // signalled on arrivals while a thread waits in waitForArrivals
    int listenFd = -1;

    std::mutex lock;
    std::condition_variable channelIdle; // with lock: a channel's calls have ended
    std::map<int32, Connection> connections;
    int32 nextSession = 1;

    int64 listenPausedUntil = 0;
    std::atomic<bool> someHeld{false}; // a session waits for the main thread to take records

    // The sessions' outboxes by id, under their own short lock so that a sender never waits
    // for the I/O thread's pass over the connections.
    std::mutex outboxLock;
    std::map<int32, std::shared_ptr<Outbox>> outboxes;

    ArrivalQueue arrivals;
    DatagramSocket discovery{arrivals};
    std::shared_ptr<BufferPool> buffers = std::make_shared<BufferPool>();
    ReadContext reading{settings, arrivals, *buffers, someHeld, 0, {}}; // under the lock

    std::vector<Arrival> batch;
    std::vector<uint8> channelInput; // what the channels gave in one pass, read without the lock

    void run();
    void wake();
    // Adds a connection and its outbox; under the lock.
    Connection& addConnection(int32 id, int fd, bool connected, int32 kind, const std::string& host,
                              int64 now);
    // Under the lock: makes the packets of what a pass found and queues them for the main
    // thread, so that the records of a session queue in the order they were read.
    void handOver();
    // Polls the sessions and arrivalFd; reads the sessions that have input. True when the poll
    // saw anything.
    bool readReady(int32 timeoutMs);
    // Under the lock: reads, writes and closes the connections that poll reported.
    void serveConnections(const std::vector<pollfd>& fds, const std::vector<int32>& ids, int64 now);
    void acceptSessions(int64 now);
    // Reads and writes every channel without the lock, so that a slow channel holds up no
    // sender and no closer; the lock is taken again to find each connection by id.
    void serveChannels(int64 now);
    // Writes frames onto a channel from offset on, outside every lock: what was written leaves
    // out (doneBytes counts whole frames), offset is where the front frame stopped.
    static void writeChannel(IDataChannel* channel, std::deque<OutFrame>& out, std::size_t& offset,
                             std::size_t& doneBytes, bool& failed);
    // Under the lock; the caller erases it from connections.
    void closeConnection(int32 id, Connection& c, bool report, int64 now);
    void queuePings(int64 now);
};

} // namespace Vantorin::QX
