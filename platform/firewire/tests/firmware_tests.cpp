// The simulated mixer's firmware on its own: its frame codec on the golden vectors and a table
// of malformed frames, and its mailboxes as the driver's transactions meet them (a frame in
// bus order as the kit writes it, the outgoing mailbox emptied by each read, one token per
// drain, busy, a refused write that leaves everything as it was). The network library's
// frames over the stream are checked with a server that records what it is handed.
#include "platform/firewire/busorder.h"
#include "platform/firewire/firmware/firmwarenetwork.h"
#include "platform/firewire/firmware/mixerframecodec.h"
#include "platform/firewire/firmware/simulatedmixerfirmware.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/firewire/tests/goldenvectors.h"
#include "platform/qxnet/packetcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

using namespace Zyk::FireWire;
using Bytes = std::vector<Zyk::uint8>;
using Zyk::uint32;
using Zyk::uint8;
using Kind = MixerFrameCodec::Kind;

constexpr uint32 kBus = 0;
constexpr uint32 kMailboxQuadlets = 64;

TEST(MixerFrameCodec, TheGoldenFrameEncodesAndDecodesAndEveryLengthRoundTrips)
{
    const Bytes golden{0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7};
    const Bytes payload{1, 2, 3, 4};
    EXPECT_EQ(MixerFrameCodec::encode(payload.data(), payload.size()), golden);
    Bytes decoded;
    EXPECT_EQ(MixerFrameCodec::decode(golden.data(), golden.size(), decoded), Kind::data);
    EXPECT_EQ(decoded, payload);
    // As the host's buffer holds it: padded to whole quadlets, the pad ignored.
    EXPECT_EQ(MixerFrameCodec::decode(Golden::kFrameInHostMemory, sizeof Golden::kFrameInHostMemory, decoded),
              Kind::data);
    EXPECT_EQ(decoded, payload);
    EXPECT_EQ(MixerFrameCodec::decode(MixerFrameCodec::token().data(), 3, decoded), Kind::token);

    for (std::size_t length = 0; length <= MixerFrameCodec::kMaxPayloadBytes; length++)
    {
        Bytes bytes(length);
        for (std::size_t i = 0; i < length; i++)
            bytes[i] = uint8(i * 37 + length);
        const Bytes frame = MixerFrameCodec::encode(bytes.data(), bytes.size());
        ASSERT_EQ(frame.size(), 4 + (length + 3) / 4 * 5) << length;
        ASSERT_EQ(MixerFrameCodec::decode(frame.data(), frame.size(), decoded), Kind::data) << length;
        ASSERT_EQ(decoded, bytes) << length;
    }
}

TEST(MixerFrameCodec, MalformedFramesAreRefusedAndNothingIsReadPastThem)
{
    struct Case
    {
        const char* name;
        Bytes frame;
    };
    Bytes tooLong{0xF0, 0x40, 0x00};
    tooLong.insert(tooLong.end(), 51 * 5, 0x01);
    tooLong.push_back(0xF7);
    const Case cases[] = {
        {"empty", {}},
        {"only the start", {0xF0}},
        {"another tag", {0xF0, 0x41, 0xF7}},
        {"pad count 4", {0xF0, 0x40, 0x04, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7}},
        {"no end byte", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01}},
        {"a high byte other than the end", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x81, 0xF7}},
        {"a word cut short", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0xF7}},
        {"more pad than payload", {0xF0, 0x40, 0x03, 0xF7}},
        {"more words than a packet holds", tooLong},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy of exactly the frame's size, so the sanitizers see any read past it.
        std::vector<uint8> exact(c.frame);
        Bytes payload{9};
        EXPECT_EQ(MixerFrameCodec::decode(exact.data(), exact.size(), payload), Kind::refused);
        EXPECT_TRUE(payload.empty());
    }
}

// A server that keeps what the firmware's network hands it and answers each with a copy.
class EchoServer final : public Vantorin::QX::IEventHandler
{
public:
    explicit EchoServer(FirmwareNetwork& network) : network(network) {}
    std::vector<Vantorin::QX::Packet> heard;

    Zyk::tresult handleEvent(void*, const Vantorin::QX::Packet* packet) override
    {
        heard.push_back(*packet);
        Vantorin::QX::Packet reply{packet->code, packet->size, FirmwareNetwork::kFirmwareServerId,
                                   packet->sourceId};
        return network.send(&reply, 0);
    }

private:
    FirmwareNetwork& network;
};

class FirmwareTest : public ::testing::Test
{
protected:
    SimulatedDriver driver{SimulatedDriver::Delivery::stepped};
    SimulatedMixerFirmware firmware{driver, Golden::kMixerGuid};

    struct NoEvents final : IDriverEvents
    {
        void driverEvent(const DriverEvent&) override {}
    } events;

    void SetUp() override
    {
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, Golden::kMixerGuid);
        uint32 version = 0;
        ASSERT_EQ(driver.open(&events, &version), Zyk::kResultOk);
        firmware.keepReceivedStream(true);
    }

    // What a read of the outgoing mailbox gives, as frame bytes (host order).
    Bytes readMailbox()
    {
        uint32 quadlets[kMailboxQuadlets] = {};
        EXPECT_EQ(driver.readQuadlets(kBus, Golden::kMixerGuid,
                                      SimulatedMixerFirmware::kOutgoingMailboxOffset, quadlets,
                                      kMailboxQuadlets),
                  Zyk::kResultOk);
        Bytes bytes;
        for (uint32 q : quadlets)
            for (int b = 0; b < 4; b++)
                bytes.push_back(uint8(fromBusOrder(q) >> (8 * b)));
        return bytes;
    }
    Zyk::tresult writeFrame(const Bytes& frame)
    {
        std::vector<uint32> quadlets((frame.size() + 3) / 4);
        for (std::size_t i = 0; i < frame.size(); i++)
            quadlets[i / 4] |= uint32(frame[i]) << (8 * (i % 4));
        for (uint32& q : quadlets)
            q = toBusOrder(q);
        return driver.writeQuadlets(kBus, Golden::kMixerGuid, SimulatedMixerFirmware::kIncomingMailboxOffset,
                                    quadlets.data(), uint32(quadlets.size()));
    }
};

TEST_F(FirmwareTest, TheGoldenFrameInBusOrderIsTakenAsItsPayload)
{
    uint32 quadlets[3];
    std::memcpy(quadlets, Golden::kFrameOnBus, 8);
    const uint8 last[4] = {0x55, 0x55, 0x55, 0xF7}; // the end byte, reversed with the pad
    std::memcpy(&quadlets[2], last, 4);
    ASSERT_EQ(driver.writeQuadlets(kBus, Golden::kMixerGuid, SimulatedMixerFirmware::kIncomingMailboxOffset,
                                   quadlets, 3),
              Zyk::kResultOk);
    EXPECT_EQ(firmware.receivedStream(), (Bytes{1, 2, 3, 4}));
}

TEST_F(FirmwareTest, EachReadEmptiesTheMailboxAndADrainEndsWithOneToken)
{
    const Bytes sent(300, 0x5A);
    firmware.send(sent.data(), sent.size()); // 196 + 104 bytes
    struct Step
    {
        const char* name;
        uint8 first;
        uint8 third;
    };
    const Step drain[] = {{"first frame", 0xF0, 0x00},
                          {"second frame", 0xF0, 0x00},
                          {"token", 0xF0, 0xF7},
                          {"nothing", 0x00, 0x00},
                          {"next drain's token", 0xF0, 0xF7}};
    for (const Step& step : drain)
    {
        SCOPED_TRACE(step.name);
        const Bytes mailbox = readMailbox();
        EXPECT_EQ(mailbox[0], step.first);
        EXPECT_EQ(mailbox[2], step.third);
    }
    EXPECT_EQ(firmware.countPendingFrames(), 0u);

    firmware.setBusy(true);
    EXPECT_EQ(readMailbox()[0], MixerFrameCodec::kBusyByte);
    firmware.setBusy(false);
    firmware.setSendsTokens(false);
    EXPECT_EQ(readMailbox()[0], MixerFrameCodec::kNoFrameByte);
    EXPECT_EQ(readMailbox()[0], MixerFrameCodec::kNoFrameByte);
}

TEST_F(FirmwareTest, ARefusedWriteFailsTheTransactionAndTakesNothing)
{
    const Bytes one{1, 2, 3, 4};
    const Bytes two{5, 6, 7, 8};
    firmware.failWriteOfDataFrame(2);
    EXPECT_EQ(writeFrame(MixerFrameCodec::encode(one.data(), one.size())), Zyk::kResultOk);
    EXPECT_EQ(writeFrame(MixerFrameCodec::token()), Zyk::kResultOk);
    EXPECT_EQ(writeFrame(MixerFrameCodec::encode(two.data(), two.size())), kResultAccessFailed);
    EXPECT_EQ(firmware.receivedStream(), one);
    // Once: the host's next attempt lands.
    EXPECT_EQ(writeFrame(MixerFrameCodec::encode(two.data(), two.size())), Zyk::kResultOk);
    EXPECT_EQ(firmware.receivedStream(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(firmware.countReceivedTokens(), 1u);
    EXPECT_EQ(writeFrame({0xF0, 0x40, 0x04, 0xF7}), Zyk::kResultOk);
    EXPECT_EQ(firmware.countRefusedFrames(), 1u);
}

TEST_F(FirmwareTest, TheStreamCarriesTheLibrarysFramesToTheServerAndItsAnswersBack)
{
    FirmwareNetwork network(firmware);
    EchoServer server(network);
    Zyk::int32 id = 0;
    ASSERT_EQ(network.addServer(&id, &server, nullptr, Vantorin::QX::kServerLocalOnly), Zyk::kResultOk);
    EXPECT_EQ(id, FirmwareNetwork::kFirmwareServerId);

    // Two keep-alives from host client 7 to the host's server 40, the stream cut across frames
    // where the mailbox cuts it.
    Vantorin::QX::ByteBuffer stream;
    for (int i = 0; i < 2; i++)
    {
        Vantorin::QX::KeepAlivePacket alive;
        alive.init();
        alive.sourceId = 7;
        alive.destinationId = 40;
        Vantorin::QX::PacketCopy copy;
        ASSERT_TRUE(copy.fromMemory(&alive));
        copy.appendFrame(stream);
    }
    for (std::size_t at = 0; at < stream.size(); at += 5)
    {
        const std::size_t size = std::min<std::size_t>(5, stream.size() - at);
        ASSERT_EQ(writeFrame(MixerFrameCodec::encode(stream.data() + at, size)), Zyk::kResultOk);
    }
    ASSERT_EQ(server.heard.size(), 2u);
    EXPECT_EQ(server.heard[0].code, Vantorin::QX::kKeepAlive);
    EXPECT_EQ(server.heard[1].sourceId, 7);

    // The answers leave stamped with the host's id of the server, framed as the library frames.
    Vantorin::QX::FrameReader reader;
    for (Bytes mailbox = readMailbox(); mailbox[2] != MixerFrameCodec::kEndByte; mailbox = readMailbox())
    {
        Bytes payload;
        ASSERT_EQ(MixerFrameCodec::decode(mailbox.data(), mailbox.size(), payload), Kind::data);
        reader.append(payload.data(), payload.size());
    }
    for (int i = 0; i < 2; i++)
    {
        Vantorin::QX::ByteBuffer record;
        ASSERT_EQ(reader.next(record), Vantorin::QX::FrameReader::kFrame);
        Vantorin::QX::PacketCopy answer;
        ASSERT_TRUE(answer.adoptWire(std::move(record)));
        EXPECT_EQ(answer.get()->sourceId, 40);
        EXPECT_EQ(answer.get()->destinationId, 7);
    }
    EXPECT_EQ(network.countBrokenStreams(), 0u);
}

} // namespace
