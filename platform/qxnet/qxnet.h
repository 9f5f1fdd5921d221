// The device network library's interface: the network manager (discovery, servers, clients,
// sending, byte channels, error reports), the file-transfer manager, the activity manager and the
// report function. The three managers are process-wide objects that live as long as the process;
// they are not reference counted.
//
// Threads: send may be called from any thread. Every callback of the library (network
// listeners, event handlers, error reporters, transfer listeners, activity listeners) runs on
// the thread that calls processPeriodic, the main thread. Everything else is called on the
// main thread too. The wire protocol is described in platform/qxnet/PROTOCOL.md.
#pragma once

#include "platform/base/export.h"
#include "platform/qxnet/packet.h"

namespace Vantorin::QX
{

using Zyk::tresult;
using Zyk::uint64;

// Result codes beside the base ones.
constexpr tresult kResultNotStarted = 2001; // the manager is not running
constexpr tresult kResultUnknownId = 2002;  // no server or client with that id
constexpr tresult kResultBadPacket = 2003;  // a record whose size or body does not fit its code

// Error codes handed to the error reporters.
constexpr int32 kErrorConnectivity = 1002; // a session to a server was lost, or came back
constexpr int32 kErrorRefused = 1003;      // a server refused a session

// Interface types in the low four bits of ServerDescriptor::flags.
constexpr uint32 kInterfaceNetwork = 0;
constexpr uint32 kInterfaceFireWire = 1;
constexpr uint32 kInterfaceUSB = 2;
constexpr uint32 kInterfaceThunderbolt = 3;

// addServer's flag: announce the server on the network (0) or only inside this process (1).
constexpr int32 kServerAnnounced = 0;
constexpr int32 kServerLocalOnly = 1;

// send's flag: 0 delivers reliably; 1 marks a packet that may be dropped when the session
// toward its receiver has a backlog (streamed data that a newer packet replaces); 2 delivers
// reliably one of a run of packets sent back to back (a file's blocks): the library writes it
// together with the packets around it, in one write for many, instead of each one at once.
constexpr int32 kSendReliable = 0;
constexpr int32 kSendDroppable = 1;
constexpr int32 kSendBulk = 2;

// ServerInfo::infoFlags: the server lives in this process.
constexpr uint32 kInfoFlagLocal = 1;

// Describes a server: passed to addServer and with every serverAvailable. The texts belong to
// the caller (addServer copies them) or to the library (valid during the callback).
struct ServerDescriptor
{
    uint32 size = 24;
    const char* title = nullptr;        // name, optionally "/" and a version
    const char* type = nullptr;         // "AUD", "VQE"
    const char* modelClassId = nullptr; // braced UID text, or null
    const char* identifier = nullptr;
    uint32 flags = 0; // bits 0-3: interface type
};

constexpr uint32 kServerInfoSize = 140;
constexpr uint32 kServerInfoTextBytes = 64;

struct ServerInfo
{
    uint32 size = kServerInfoSize;
    uint32 infoFlags = 0;
    char name[kServerInfoTextBytes] = {};
    char hostName[kServerInfoTextBytes] = {};
    uint16 serverKey = 0;
    uint16 padding = 0;
};
static_assert(sizeof(ServerInfo) == kServerInfoSize);

// Passed with every error callback; text names the server (its ServerInfo name) and key is its
// serverKey. The text is valid during the callback.
struct NetworkErrorReport
{
    int32 reserved = 0;
    int32 code = 0;
    const char* text = nullptr;
    uint16 key = 0;
};

// Connection kinds of the activity counters.
enum ConnectionKind : int32
{
    kConnectionDiscovery = 0, // UDP
    kConnectionServer = 1,    // TCP sessions this process serves
    kConnectionClient = 2,    // TCP sessions this process opened
    kConnectionExternal = 3,  // attached byte channels (FireWire)
    kConnectionKinds = 4
};

struct NetworkStatistics
{
    uint32 reserved[2] = {};
    struct Counters
    {
        uint64 bytesReceived = 0;
        uint64 bytesSent = 0;
        uint64 eventsReceived = 0;
        uint64 eventsSent = 0;
    } kinds[kConnectionKinds];
};

// Receives the packets addressed to a server or client id.
struct IEventHandler
{
    // context belongs to the library: pass it on to the file-transfer manager or to a channel
    // sink; it is valid during the call only.
    virtual tresult handleEvent(void* context, const Packet* packet) = 0;

protected:
    ~IEventHandler() = default;
};

struct INetworkListener
{
    virtual void serverAvailable(int32 serverId, const ServerDescriptor* descriptor) = 0;
    virtual void serverUnavailable(int32 serverId) = 0;

protected:
    ~INetworkListener() = default;
};

struct INetworkErrorReporter
{
    virtual void reportError(const NetworkErrorReport* report) = 0;

protected:
    ~INetworkErrorReporter() = default;
};

// A byte stream that carries a server's traffic (the FireWire mailbox). Its operations may be
// called from any thread and lock for themselves.
struct IDataChannel
{
    virtual bool hasInput(int32 unused) = 0;
    virtual int32 peek(void* buffer, int32 size) = 0;
    virtual int32 read(void* buffer, int32 size) = 0;
    virtual bool isOpen(int32 unused) = 0;
    virtual int32 write(const void* buffer, int32 size) = 0;
    virtual bool reserved(int32 unused) = 0;

protected:
    ~IDataChannel() = default;
};

// Handed out by attachChannel. The server's event handler passes the context of every packet
// it receives to forward, which writes the packet onto the channel.
struct IChannelSink
{
    virtual tresult forward(void* context) = 0;

protected:
    ~IChannelSink() = default;
};

struct INetworkManager
{
    virtual tresult start() = 0;
    virtual tresult stop() = 0;
    // ASCII, called before start; names this process in discovery and in ServerInfo.
    virtual void setLocalName(const char* name) = 0;
    virtual tresult addListener(INetworkListener* listener) = 0;
    virtual tresult removeListener(INetworkListener* listener) = 0;
    // Copies the descriptor's texts. flags: kServerAnnounced or kServerLocalOnly.
    virtual tresult addServer(int32* outId, IEventHandler* handler, const ServerDescriptor* descriptor,
                              int32 flags) = 0;
    virtual tresult removeServer(IEventHandler* handler) = 0;
    virtual tresult removeServer(int32 serverId) = 0;
    virtual tresult addClient(int32* outId, IEventHandler* handler) = 0;
    virtual tresult removeClient(IEventHandler* handler) = 0;
    // Delivers by destination id; copies the record and its body before it returns.
    virtual tresult send(const Packet* packet, int32 flags) = 0;
    // The server's packets reach the client while on.
    virtual tresult setClientConnection(int32 clientId, int32 serverId, bool on, bool wasSubscribed) = 0;
    // Delivers everything queued (packets, discovery, errors, transfers), then checks time-outs.
    virtual void processPeriodic() = 0;
    virtual tresult getServerInfo(ServerInfo* info, int32 serverId) = 0;
    // The server's traffic runs over the channel; flags is 1.
    virtual tresult attachChannel(IChannelSink** outSink, IDataChannel* channel, int32 serverId,
                                  int32 flags) = 0;
    virtual tresult detachChannel(IDataChannel* channel) = 0;
    virtual tresult rescan(int32 flags) = 0;
    virtual tresult addErrorReporter(INetworkErrorReporter* reporter) = 0;
    virtual tresult removeErrorReporter(INetworkErrorReporter* reporter) = 0;
    // Test aid: drops every session this process opened, as if the network had failed.
    virtual void simulateErrors() = 0;

    struct Settings
    {
        const char* discoveryAddress = "255.255.255.255"; // broadcast address of the discovery
        uint16 discoveryPort = 47290;
        const char* bindAddress = "0.0.0.0"; // where this process accepts sessions
        int32 announceIntervalMs = 1000;
        int32 serverSilenceMs = 3500; // a server not announced for this long is gone
        int32 pingIntervalMs = 1000;
        int32 sessionSilenceMs = 4000; // a session silent for this long is lost
        int32 reconnectIntervalMs = 1000;
        int32 transferSilenceMs = 10000;
        // Bounds against a peer that floods; PROTOCOL.md gives the reasons.
        int32 maxRemoteInstances = 64;      // other processes whose servers are kept
        int32 maxServersPerInstance = 64;   // servers kept of one other process
        int32 datagramsPerCall = 256;       // discovery records handled by one processPeriodic
        int32 queryAnswerIntervalMs = 500;  // queries are answered at most once per interval
        int32 helloTimeoutMs = 2000;        // a session without its hello by then is closed
        int32 maxPendingSessions = 16;      // accepted sessions that have not sent their hello
        int32 maxSessions = 256;            // accepted sessions in all
        int32 acceptPauseMs = 200;          // the listener rests this long when descriptors run out
        int32 sessionShareRecords = 4096;   // records of one session waiting for processPeriodic
        int32 sessionShareBytes = 16 << 20; // their bytes
        int32 maxQueuedBytes = 64 << 20;    // bytes of all sessions waiting for processPeriodic
        int32 maxBufferedBytes = 64 << 20;  // bytes of partial frames of all sessions
        int32 recordsPerCall = 4096;        // records delivered by one processPeriodic
    };
    // Takes effect at the next start; copies the texts.
    virtual void setSettings(const Settings& settings) = 0;
    // Blocks until the library has something for processPeriodic or the time passes; for code
    // that waits for the network on the main thread. True when something is pending. Meanwhile
    // the calling thread reads the sessions that have input itself; nothing is delivered here.
    virtual bool waitForEvents(int32 timeoutMs) = 0;

protected:
    ~INetworkManager() = default;
};

struct IFileTransferListener
{
    // Upload: fill the next block (data, length, offset, total size, status).
    virtual bool fillBlock(FileDataPacket* block) = 0;
    // Download: take a received block; false aborts the transfer.
    virtual bool takeBlock(const FileDataPacket* block) = 0;
    // Called once when the transfer ends, also after a cancel.
    virtual void finished() = 0;

protected:
    ~IFileTransferListener() = default;
};

constexpr int32 kTransferToDevice = 0;
constexpr int32 kTransferFromDevice = 1;

struct IFileTransferManager
{
    virtual tresult handlePacket(void* context, const Packet* packet) = 0;
    // Copies the request; its source id is the requesting client, its destination the server.
    virtual tresult startTransfer(const FileRequestPacket* request, IFileTransferListener* listener,
                                  int32 direction) = 0;
    virtual tresult cancelTransfer(IFileTransferListener* listener) = 0;
    virtual tresult clientGone(int32 clientId, bool timedOut) = 0;

protected:
    ~IFileTransferManager() = default;
};

// Told of every packet this process's library sends and receives: on sessions and channels, in
// discovery, and between a client and a server of this process (both ends, without a host).
struct INetworkActivityListener
{
    virtual void packetSent(int32 kind, const Packet* packet, int32 size, const char* host) = 0;
    virtual void packetReceived(int32 kind, const Packet* packet, int32 size, const char* host) = 0;

protected:
    ~INetworkActivityListener() = default;
};

struct INetworkActivityManager
{
    // A snapshot taken by this call, valid until the next.
    virtual const NetworkStatistics* getStatistics() = 0;
    virtual void reset() = 0;
    virtual tresult addListener(INetworkActivityListener* listener) = 0;
    virtual tresult removeListener(INetworkActivityListener* listener) = 0;

protected:
    ~INetworkActivityManager() = default;
};

// Receives the library's log lines: the first argument is the level passed to QXReportMessage.
using ReportFunction = void (*)(int32 level, const char* text);

} // namespace Vantorin::QX

QXNET_API Vantorin::QX::INetworkManager* QXGetNetworkManager();
QXNET_API Vantorin::QX::IFileTransferManager* QXGetFileTransferManager();
QXNET_API Vantorin::QX::INetworkActivityManager* QXGetNetworkActivityManager();
// Texts from peers go in as arguments of "%s", never as the format.
QXNET_API void QXReportMessage(Vantorin::QX::int32 level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
QXNET_API void QXSetReportFunction(Vantorin::QX::ReportFunction function);
