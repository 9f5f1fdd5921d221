// MessageAttributes: one named message of the component-tree protocol ("Subscribe",
// "Synchronize", "InvokeCommand" ...): an attribute list whose "id" is the message name and whose
// "url" addresses the target component below the receiving root, plus the ids of the two peers.
// It travels as the body of a JM packet (JSON text) or a ZM packet (that text zlib-compressed);
// MessagePacket builds those, the packet constructor here reads them back.
//
// Seen through IMessage, the name is the message ID and the two peer ids are its arguments, so
// handlers dispatch protocol messages like any framework message and reach the keys through
// fromMessage.
//
// A message is built and consumed on one thread (the sender's, or the network library's
// delivering thread) and never shared. Decoding uses the calling thread's codec.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/flatattributes.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{
struct IStream;
}

namespace Vantorin::QX
{

struct Packet;

// What became of a body read from a peer or a stream. Every outcome but kBodyOk leaves the
// message (or the list being read into) as it was before the read: a received message is then
// empty and nameless, so no handler matches it.
enum MessageBodyStatus : Zyk::int32
{
    kBodyOk = 0,
    kBodyNotAMessage,    // the packet is no JM or ZM record, or its body reference is unusable
    kBodyTooLarge,       // JSON text (a JM body, a stream) longer than kMaxMessageJsonBytes, or
                         // with more than kMaxMessageEntries entries
    kBodyBadCompression, // a ZM body that is not one whole zlib stream inflating to at most
                         // kMaxMessageJsonBytes (damaged, truncated, trailing bytes, a bomb)
    kBodyNotJson,        // malformed or truncated JSON text, or invalid UTF-8
    kBodyNotAnObject,    // well-formed JSON whose root is not an object
    kBodyTooDeep         // objects and arrays nested beyond the archive's depth
};

// What went wrong, in words for a log line ("ok" for kBodyOk).
const char* bodyStatusText(MessageBodyStatus status);

// JSON text read from a peer larger than this is refused; the network library's inflate cap.
constexpr Zyk::uint32 kMaxMessageJsonBytes = 32u << 20;
// Entries of JSON text read from a peer: each object or array opened and each separating
// comma, outside strings. A few kilobytes of compressed text may inflate to millions of tiny
// array elements, each an object in memory; past this many the text is refused.
constexpr Zyk::uint32 kMaxMessageEntries = 1u << 16;

class MessageAttributes : public Zyk::Attributes, public Zyk::IMessage
{
    ZYK_DECLARE_CLASS(MessageAttributes, Attributes)

    // Sets "id" to the name as ASCII text; a null name sets nothing (the class's create form).
    explicit MessageAttributes(const char* name = nullptr);
    // Reads a received JM or ZM packet; see getBodyStatus for what a bad body gives. For a
    // message named recordedName (its "id" before its other members, as every sender here
    // writes it), the members that are objects or arrays are read into getRecord() instead of
    // the list: a whole tree arrives without an object per entry. A refused body records
    // nothing.
    explicit MessageAttributes(const Packet& packet, const char* recordedName = nullptr);
    // A copy of the list and both ids (an id that holds a reference shares it).
    MessageAttributes(const MessageAttributes& other);

    // The message name; "" when the message has none. Read once from "id", then cached.
    // getId is the protocol's message name; getID is the same text as the IMessage identifier.
    const char* getId() const;
    // The target component's path; empty addresses the receiving root itself.
    Zyk::String getUrl() const;
    void setUrl(const Zyk::String& url);

    Zyk::Variant getSenderId() const { return senderId; }
    Zyk::Variant getReceiverId() const { return receiverId; }
    void setSenderId(const Zyk::Variant& id) { senderId = id; }
    void setReceiverId(const Zyk::Variant& id) { receiverId = id; }

    // How the packet constructor fared; kBodyOk for messages built locally.
    MessageBodyStatus getBodyStatus() const { return bodyStatus; }
    // The members read flat (see the packet constructor); empty for any other message.
    const Zyk::FlatAttributes& getRecord() const { return recorded; }

    // The MessageAttributes behind a message of this module; null for any other message.
    static MessageAttributes* fromMessage(Zyk::IMessage* message);

    // Reads one JSON object from the stream into list (members replace entries of the same
    // key). Bounded like a message body; on any failure list is left untouched. The remote
    // file listings are read with it.
    static MessageBodyStatus loadFromJson(Zyk::Attributes& list, Zyk::IStream& stream);

    // Object
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Zyk::Object* clone() const override;

    // IMessage: the identifier (the message name that getId gives), two arguments: 0 the sender
    // id, any other index the receiver id.
    const Zyk::CString& getID() const override;
    Zyk::int32 getArgCount() const override { return 2; }
    const Zyk::Variant& getArg(Zyk::int32 index) const override;

private:
    Zyk::Variant senderId{Zyk::int32(0)};
    Zyk::Variant receiverId{Zyk::int32(0)};
    mutable Zyk::MutableCString idCache;
    MessageBodyStatus bodyStatus = kBodyOk;
    Zyk::FlatAttributes recorded;

    MessageBodyStatus decode(const Packet& packet, const char* recordedName);
};

} // namespace Vantorin::QX
