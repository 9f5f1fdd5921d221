// The bytes of the mixer's outgoing mailbox, as the host's poll hands them to the input queue.
// A frame is decoded without reading past the bytes given; one that decodes carries at most a
// packet's payload and re-encodes to a frame that decodes to the same payload; whatever the
// queue took, the endpoint reads back exactly.
//
// Input: the mailbox bytes. The same entry replays the corpus in korviadevice_mailbox_tests.
#include "hwaccess/korviadevice/family/mailboxchannel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzMailboxFrame
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Vantorin::QX;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that the sanitizers see any read past the frame.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(frame.get(), data, size);

    MailboxPacket packet;
    const bool decoded = MailboxFrame::decode(frame.get(), size, packet);
    if (decoded)
    {
        check(packet.length >= 0 && packet.length <= MailboxPacket::kDataBytes);
        uint8_t again[MailboxFrame::kMaxFrameBytes];
        const int32 length = MailboxFrame::encode(packet.data, packet.length, again);
        check(length >= 4 && length <= MailboxFrame::kMaxFrameBytes);
        MailboxPacket second;
        check(MailboxFrame::decode(again, std::size_t(length), second));
        check(second.length == packet.length &&
              std::memcmp(second.data, packet.data, std::size_t(packet.length)) == 0);
    }

    PacketQueue input;
    PacketQueue output;
    DiceEndPoint endPoint(input, output);
    input.pushFrame(frame.get(), size);
    uint8_t read[MailboxPacket::kDataBytes + 1];
    const int32 count = endPoint.read(read, int32(sizeof(read)));
    check(count == (decoded ? packet.length : 0));
    check(std::memcmp(read, packet.data, std::size_t(count)) == 0);
    return 0;
}
