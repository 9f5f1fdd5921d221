// The records of discovery (DA, DL, DQ, NO) and of a TCP session's set-up and liveness (QH, QW,
// QN, QP), as the library builds them. Layouts are in PROTOCOL.md. Any thread.
#pragma once

#include "platform/base/uidbytes.h"
#include "platform/qxnet/packet.h"

namespace Vantorin::QX
{

constexpr uint32 kSessionHello = PacketCode("QH");
constexpr uint32 kSessionWelcome = PacketCode("QW");
constexpr uint32 kSessionRefused = PacketCode("QN");
constexpr uint32 kSessionPing = PacketCode("QP");

constexpr uint32 kSessionVersion = 1;
constexpr uint32 kDiscoveryTextBytes = 64;

struct QXNET_API AnnouncePacket : Packet
{
    uint16 tcpPort;
    uint16 serverCount;
    Zyk::UIDBytes instance;
    char name[kDiscoveryTextBytes];
    char category[kDiscoveryTextBytes];
    char processId[kDiscoveryTextBytes];
    char host[kDiscoveryTextBytes];
    void init();
};
static_assert(sizeof(AnnouncePacket) == 292);

struct QXNET_API ListingPacket : Packet
{
    int32 serverId;
    Zyk::UIDBytes instance;
    uint16 tcpPort;
    uint16 reserved;
    uint32 descriptorFlags;
    uint32 reserved2;
    char title[128];
    char type[16];
    char modelClassId[40];
    char identifier[128];
    char name[kDiscoveryTextBytes];
    char host[kDiscoveryTextBytes];
    void init();
};
static_assert(sizeof(ListingPacket) == 488);

// DQ (query) and NO (gone; server id 0 for all of the instance's servers).
struct QXNET_API InstancePacket : Packet
{
    int32 serverId;
    Zyk::UIDBytes instance;
    void init(uint32 packetCode);
};
static_assert(sizeof(InstancePacket) == 36);

struct QXNET_API HelloPacket : Packet
{
    uint32 version;
    uint32 reserved;
    void init();
};
static_assert(sizeof(HelloPacket) == 24);

struct QXNET_API RefusedPacket : Packet
{
    uint32 reason;
    void init(uint32 why);
};
static_assert(sizeof(RefusedPacket) == 20);

// Fixed sizes of these codes; 0 for others.
QXNET_API uint32 libraryRecordSize(uint32 code);

} // namespace Vantorin::QX
