// The library's I/O thread: the UDP discovery socket, the TCP listening socket, every TCP
// session and every attached byte channel. It reads frames, checks them, stamps each record with
// its arrival time and queues it for the main thread; it writes what the other threads queue,
// sends the discovery announcements on its own clock and pings idle sessions. Apart from
// start and stop, every operation may be called from any thread.
#pragma once

#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/wireformat.h"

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

using Zyk::int64;

// Milliseconds of a monotonic clock, shared by the I/O thread and the main thread.
int64 monotonicMs();

// What the I/O thread hands to the main thread.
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

class SocketIo
{
public:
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
    // False when the session is gone, or when a droppable frame meets a backlog.
    bool sendFrame(int32 session, std::vector<uint8>&& frame, bool droppable);
    // Closes after everything queued has been written (or at once with now). Closing a channel
    // at once returns only when no call into the channel is in progress; the channel is never
    // called after.
    void closeSession(int32 session, bool now);
    // Arrival time of the session's last frame (or its opening); -1 when it is gone.
    int64 lastArrival(int32 session);
    // Peer address of a session.
    std::string hostOf(int32 session);

    void sendDatagram(std::vector<uint8>&& datagram);
    // Datagrams that the thread sends every announce interval and when a query arrives.
    void setAnnouncements(std::vector<std::vector<uint8>>&& datagrams);

    // Takes at most recordBudget records, round the sessions one record at a time so that one
    // busy session cannot starve the others, each session's in order, and at most
    // datagramBudget discovery records.
    void takeArrivals(std::vector<Arrival>& out, std::size_t recordBudget, std::size_t datagramBudget);
    bool waitForArrivals(int32 timeoutMs);

    // High-water marks of the bounds, for tests and diagnostics.
    struct LoadStats
    {
        std::size_t sessionRecords = 0;     // records of one session waiting at once
        std::size_t sessionBytes = 0;       // their bytes
        std::size_t queuedBytes = 0;        // bytes of all sessions waiting at once
        std::size_t bufferedBytes = 0;      // bytes of partial frames of all sessions at once
        std::size_t recordsTaken = 0;       // records taken by one takeArrivals
        std::size_t datagramsTaken = 0;     // discovery records taken by one takeArrivals
        std::size_t queriesHeard = 0;       // discovery queries read
        std::size_t queriesAnswered = 0;    // of those, the ones that made this process announce
        std::size_t listingsHeard = 0;      // discovery listings read
        std::size_t sessionsTurnedAway = 0; // accepted and closed at once by a cap
        std::size_t datagramsQueued = 0;    // discovery records queued for the main thread
        std::size_t datagramsHandled = 0;   // of those, the ones taken
    };
    LoadStats loadStats();
    void resetLoadStats();

    static constexpr std::size_t kDroppableBacklogBytes = 256 * 1024;
    static constexpr std::size_t kMaxBacklogBytes = 64u << 20;

private:
    struct Connection
    {
        int fd = -1;
        IDataChannel* channel = nullptr;
        bool connecting = false;
        bool closeWhenFlushed = false;
        bool greeted = true;      // an accepted session is not until its hello's frame came
        bool held = false;        // its share is full: frames wait in the reader, nothing is read
        bool channelBusy = false; // the I/O thread is calling the channel outside the lock
        bool closing = false;     // a closer waits for the channel: no further calls
        int64 opened = 0;
        std::shared_ptr<Arrival::Share> share = std::make_shared<Arrival::Share>();
        FrameReader reader;
        std::deque<std::vector<uint8>> out;
        std::size_t outOffset = 0;
        std::size_t outBytes = 0;
        int64 lastArrival = 0;
        int64 lastSent = 0;
        std::string host;
        int32 kind = kConnectionServer;
    };

    INetworkManager::Settings settings;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
    int wakeFd = -1;
    int udpFd = -1;
    int listenFd = -1;
    uint32 broadcastAddress = 0;

    std::mutex lock;
    std::condition_variable channelIdle; // with lock: a channel's calls have ended
    std::map<int32, Connection> connections;
    int32 nextSession = 1;
    std::deque<std::vector<uint8>> datagrams;
    std::vector<std::vector<uint8>> announcements;
    bool announceNow = false;
    int64 nextAnnounce = 0;

    int64 listenPausedUntil = 0;
    int64 nextQueryAnswer = 0;
    std::size_t bufferedBytes = 0; // partial frames of all connections; under lock

    std::mutex arrivalLock;
    std::condition_variable arrivalSignal;
    std::deque<Arrival> datagramArrivals;
    std::map<int32, std::deque<Arrival>> sessionArrivals;
    int32 nextTurn = 0; // the session whose record goes first in the next takeArrivals
    std::atomic<std::size_t> queuedBytes{0};
    LoadStats stats; // under arrivalLock

    // What one pass over the connections found, in order: records as wire bytes in foundBytes,
    // and the sessions that ended. The thread's own; handed over once the lock is let go.
    struct Found
    {
        Arrival::Kind kind;
        int32 session;
        std::size_t offset;
        std::size_t bytes;
        int64 arrivalMs;
        std::shared_ptr<Arrival::Share> share;
    };
    std::vector<Found> found;
    std::vector<uint8> foundBytes;
    std::vector<uint8> channelInput; // what the channels gave in one pass, read without the lock

    void run();
    void wake();
    void pushArrival(Arrival&& arrival);
    void queueArrival(Arrival&& arrival); // under arrivalLock
    // Makes the packets of what a pass found and queues them for the main thread.
    void handOver();
    // Under the lock: reads, writes and closes the connections that poll reported.
    void serveConnections(const std::vector<pollfd>& fds, const std::vector<int32>& ids, int64 now);
    void readDatagrams(int64 now);
    void acceptSessions(int64 now);
    // Each returns false when the connection must end: the peer closed it, connect or I/O
    // failed, the peer sent a frame that cannot be read or did not take what we sent.
    bool readConnection(int32 id, Connection& c, int64 now);
    // Reads and writes every channel without the lock, so that a slow channel holds up no
    // sender and no closer; the lock is taken again to find each connection by id.
    void serveChannels(int64 now);
    bool takeFrames(int32 id, Connection& c, int64 now);
    // Bytes the connection may read now: up to one frame (a hello before the hello), within
    // the cap of buffered bytes of all connections.
    std::size_t readRoom(const Connection& c) const;
    bool shareIsFull(const Connection& c, std::size_t nextBytes) const;
    void noteMax(std::size_t LoadStats::*field, std::size_t value);
    bool hasArrivals() const; // under arrivalLock
    bool writeConnection(Connection& c, int64 now);
    void closeConnection(int32 id, Connection& c, bool report, int64 now);
    void sendPendingDatagrams(int64 now);
    void queuePings(int64 now);
};

} // namespace Vantorin::QX
