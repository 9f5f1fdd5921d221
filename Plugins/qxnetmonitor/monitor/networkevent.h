// NetworkEvent: one packet that the device network library sent or received, as the activity
// monitor captured it on the library's thread: when, from or to which host, on which connection
// kind, the size the library reported, and a private copy of the packet. The copy is bounded by
// the packet's real size (the smaller of its header's size and the reported size), so a header
// that claims more than the packet holds is never read past; a message packet (JM, ZM) keeps a
// copy of its body instead of the pointer it travelled with, so the sender may free it at once.
//
// Made on any thread, then handed to the GUI thread whole; never shared while it changes.
#pragma once

#include "platform/qxnet/packet.h"

#include <memory>
#include <string>
#include <vector>

namespace Vantorin::QX
{

struct NetworkEvent
{
    enum Direction : int32
    {
        kSent = 0,
        kReceived = 1,
    };

    // Host texts longer than this are cut.
    static constexpr std::size_t kMaxHostChars = 31;
    // A record is copied up to this many bytes: more than any field the rows show.
    static constexpr uint32 kMaxRecordBytes = 8192;
    // A message body is copied up to this many bytes; its text is read within them.
    static constexpr uint32 kMaxBodyBytes = 1u << 20;

    Zyk::int64 time = 0; // system ticks, ms
    std::string host;
    int32 direction = kSent;
    int32 kind = 0;            // the connection kind
    int32 size = 0;            // as the library reported it
    std::vector<uint8> record; // at least the 16-byte header
    std::vector<uint8> body;   // JM and ZM only

    // Copies packet (which must hold its 16-byte header) within its real size; host may be
    // null.
    static std::unique_ptr<NetworkEvent> capture(int32 kind, const Packet* packet, int32 size,
                                                 const char* host, int32 direction, Zyk::int64 time);

    uint32 getCode() const;
};

} // namespace Vantorin::QX
