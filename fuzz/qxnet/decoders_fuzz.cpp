// Fuzz target for what qxnet reads from peers: the frame reader, the size rules of every
// record, the in-memory copies made from the wire, the readers of each record kind and the
// inflation of compressed message bodies. The same entry replays the corpus in the test suite.
#include "platform/qxnet/discoverypacket.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/wireformat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Vantorin::QX;

namespace
{
// Small enough that a fuzzer finds the cap quickly.
constexpr std::size_t kFuzzInflateCap = 1u << 16;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readRecord(const PacketCopy& copy)
{
    const Packet* packet = copy.get();
    switch (packet->code)
    {
    case kParamValue:
    case kParamColor:
    case kParamEdit:
        check(static_cast<const ParamPacket*>(packet)->getPath().size() <= kPathBytes);
        break;
    case kParamString:
        check(static_cast<const ParamStringPacket*>(packet)->getString().size() <= kStringValueBytes);
        break;
    case kParamRange:
        check(static_cast<const ParamRangePacket*>(packet)->getCurveName().size() <= kCurveNameBytes);
        check(static_cast<const ParamRangePacket*>(packet)->getFormatterName().size() <= kCurveNameBytes);
        break;
    case kParamStrList:
        check(static_cast<const ParamStrListPacket*>(packet)->getList().size() <= kListTextBytes);
        break;
    case kMeter8:
    case kMeter16:
    {
        const auto* meter = static_cast<const MeterPacket*>(packet);
        static float values[kMaxMeterValues];
        uint32 n = meter->decode(values, kMaxMeterValues);
        for (uint32 i = 0; i < n; i++)
            check(values[i] >= 0.f && values[i] <= 1.0001f);
        MeterMapEntry entry;
        for (uint32 i = 0; meter->getMapEntry(i, entry); i++)
            check(entry.count == 0 || uint32(entry.first) + entry.count <= n);
        break;
    }
    case kFileRequest:
        check(static_cast<const FileRequestPacket*>(packet)->getPath().size() <= kFileTextBytes);
        break;
    case kFileData:
        check(static_cast<const FileDataPacket*>(packet)->usableLength() <= kFileBlockBytes);
        break;
    case kZipMessage:
    {
        const auto* body = static_cast<const BodyPacket*>(packet);
        ByteBuffer inflated;
        MessageCodec::forCurrentThread().inflate(body->body, body->bodyLength, inflated, kFuzzInflateCap);
        check(inflated.size() <= kFuzzInflateCap);
        break;
    }
    default:
        break;
    }
}

void roundTrip(const uint8* data, std::size_t size)
{
    PacketCopy copy;
    if (!copy.fromWire(data, size))
        return;
    readRecord(copy);
    ByteBuffer back;
    copy.appendWire(back);
    check(back.size() == size);
    PacketCopy again;
    check(again.fromWire(back.data(), back.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // As a datagram: one record without a frame.
    roundTrip(data, size);
    // As a session's byte stream, fed in two pieces.
    FrameReader reader;
    std::size_t half = size / 2;
    reader.append(data, half);
    ByteBuffer record;
    for (int pass = 0; pass < 2; pass++)
    {
        for (;;)
        {
            FrameReader::Result result = reader.next(record);
            if (result != FrameReader::kFrame)
                break;
            check(record.size() >= sizeof(Packet) && record.size() <= kMaxFrameBytes);
            roundTrip(record.data(), record.size());
        }
        if (pass == 0)
            reader.append(data + half, size - half);
    }
    return 0;
}
