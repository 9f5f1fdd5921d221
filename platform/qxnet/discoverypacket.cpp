/*
 * Builds the library's own records and knows their fixed sizes. Each init goes through
 * clearRecord, which sets code and size, and a few then set a version or reason; ids and text are
 * left to the caller.
 */
#include "platform/qxnet/discoverypacket.h"

#include <cstring>

namespace Vantorin::QX
{

namespace
{
template <class T>
void clearRecord(T& record, uint32 code)
{
    // This wipes the base fields too, ids included, so callers fill them in after init. T has to
    // be the concrete record: an AnnouncePacket gets size 292.
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
    record.code = code;
    record.size = sizeof(T);
}
} // namespace

void AnnouncePacket::init()
{
    clearRecord(*this, kDiscoveryAnnounce);
}

void ListingPacket::init()
{
    clearRecord(*this, kDiscoveryListing);
}

void InstancePacket::init(uint32 packetCode)
{
    clearRecord(*this, packetCode);
}

void HelloPacket::init()
{
    clearRecord(*this, kSessionHello);
    version = kSessionVersion;
}

void RefusedPacket::init(uint32 why)
{
    clearRecord(*this, kSessionRefused);
    reason = why;
}

uint32 libraryRecordSize(uint32 code)
{
    switch (code)
    {
    case kDiscoveryAnnounce:
        return sizeof(AnnouncePacket);
    case kDiscoveryListing:
        return sizeof(ListingPacket);
    case kDiscoveryQuery:
    case kDiscoveryGone:
        return sizeof(InstancePacket);
    case kSessionHello:
        return sizeof(HelloPacket);
    case kSessionWelcome:
    case kSessionPing:
        return sizeof(Packet);
    case kSessionRefused:
        return sizeof(RefusedPacket);
    default:
        return 0;
    }
}

} // namespace Vantorin::QX
