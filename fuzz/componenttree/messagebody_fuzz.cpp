// Message bodies from peers: the JSON text of a JM packet or the zlib stream of a ZM packet, read
// by MessageAttributes. A body that reads as a message is sent again, as JM and as ZM, and reads
// back to the same name, target URL and peer ids, and from then on to the same bytes; a body that
// does not read leaves an empty, nameless message.
//
// Input: the low bit of the first byte selects ZM, the rest is the body. The same entry replays
// the corpus in componenttree_tests.
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "platform/qxnet/packet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzMessageBody
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Vantorin::QX;

constexpr int32 kSenderId = 7;
constexpr int32 kReceiverId = -9;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

SharedPtr<MessageAttributes> receive(const Packet& packet)
{
    return SharedPtr<MessageAttributes>::adopt(new MessageAttributes(packet));
}

void checkSentAgain(const MessageAttributes& message, bool compressed)
{
    MessagePacket packet(message, compressed);
    check(packet.isValid());
    check(int32(packet.sourceId) == kSenderId && int32(packet.destinationId) == kReceiverId);
    SharedPtr<MessageAttributes> back = receive(packet);
    check(back->getBodyStatus() == kBodyOk);
    check(std::strcmp(back->getId(), message.getId()) == 0);
    check(back->getUrl() == message.getUrl());
    check(back->getSenderId().asInt() == kSenderId && back->getReceiverId().asInt() == kReceiverId);
    // What was read back is sent as the very same bytes.
    MessagePacket again(*back, compressed);
    check(again.isValid() && again.bodyLength == packet.bodyLength);
    check(std::memcmp(again.body, packet.body, packet.bodyLength) == 0);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    BodyPacket packet;
    packet.init((data[0] & 1) != 0, data + 1, uint32(size - 1));
    packet.sourceId = kSenderId;
    packet.destinationId = kReceiverId;
    SharedPtr<MessageAttributes> message = receive(packet);
    if (message->getBodyStatus() != kBodyOk)
    {
        check(message->isEmpty());
        check(*message->getId() == 0);
        return 0;
    }
    checkSentAgain(*message, false);
    checkSentAgain(*message, true);
    return 0;
}
