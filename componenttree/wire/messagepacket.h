// MessagePacket: the outgoing JM or ZM packet of one MessageAttributes. The record is the
// network library's BodyPacket (header and body reference); the packet owns the body it
// references, the message's JSON text or that text as one zlib stream, and frees it when it
// is destroyed.
//
// A packet lives for one send: build it, stamp the two ids, hand it to the network manager's
// send (which copies record and body before it returns), destroy it. Any thread; compression
// uses the calling thread's codec.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/qxnet/bytebuffer.h"
#include "platform/qxnet/packet.h"

namespace Zyk
{
class MemoryStream;
}

namespace Vantorin::QX
{

class MessageAttributes;

struct MessagePacket : BodyPacket
{
    // The ids come from the message's sender and receiver ids, read as 32-bit integers (a
    // float truncated toward zero, any other kind 0). When the message cannot be written as
    // JSON or compressed, the packet has no body and isValid is false: it must not be sent.
    MessagePacket(const MessageAttributes& message, bool compressed);
    ~MessagePacket();
    MessagePacket(const MessagePacket&) = delete;
    MessagePacket& operator=(const MessagePacket&) = delete;

    bool isValid() const { return valid; }

    // The code a message of this name travels as: ZM for "Synchronize" and the "UpdateMenu"
    // reply of a server, JM for every other message.
    static bool isSentCompressed(const char* messageId, bool fromServer);

private:
    Zyk::SharedPtr<Zyk::MemoryStream> text; // the JSON text, the JM body
    ByteBuffer deflated;                    // the ZM body
    bool valid = false;
};

} // namespace Vantorin::QX
