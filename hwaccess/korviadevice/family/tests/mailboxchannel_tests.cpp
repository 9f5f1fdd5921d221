// The mixer's mailbox channel against a scripted mailbox: the frame codec's golden and
// malformed frames, the endpoint's queues, the token pacing of a poll, a refused write that
// must not lose its frame, and the online deadline on a fake clock. Then the mixer family on
// the stepped simulated bus with the simulated firmware behind the mailboxes: the stream in
// both directions, and a write the firmware refuses; the device network library's own thread
// reading and writing the channel while the main thread polls the mixer; and a mixer whose
// mailbox never empties.
#include "hwaccess/korviadevice/family/korvia.h"
#include "hwaccess/korviadevice/family/korviamanager.h"
#include "hwaccess/korviadevice/family/mailboxchannel.h"
#include "platform/firewire/busorder.h"
#include "platform/firewire/firmware/firmwarenetwork.h"
#include "platform/firewire/firmware/mixerframecodec.h"
#include "platform/firewire/firmware/simulatedmixerfirmware.h"
#include "platform/firewire/simulateddriver.h"
#include "platform/qxnet/reportlevel.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"

#include "fuzz/corpusreplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

extern "C" int ZykFuzzMailboxFrame(const uint8_t* data, std::size_t size);

namespace
{

using namespace Vantorin::QX;
using Bytes = std::vector<uint8>;

Bytes encoded(const Bytes& payload)
{
    // The buffer starts at the largest frame size because encode() writes into it and returns the
    // length; the vector is then cut to that. The payload must fit in one frame, which carries at
    // most 196 bytes here.
    Bytes frame(MailboxFrame::kMaxFrameBytes);
    frame.resize(std::size_t(MailboxFrame::encode(payload.data(), int32(payload.size()), frame.data())));
    return frame;
}

TEST(MailboxFrameCodec, GoldenFramesEncodeAsTheMixerExpectsAndDecodeBack)
{
    // A frame is two start bytes, a pad count, five bytes for each four-byte word and an end byte.
    // Four bytes give 3 + 5 + 1 = 9; five bytes are padded by 3 to two words and give 3 + 10 + 1 =
    // 14; 196 bytes are 49 words and give 3 + 245 + 1 = 249.
    struct Case
    {
        const char* name;
        Bytes payload;
        std::size_t frameBytes;
        uint8 padCount;
    };
    Bytes full(196);
    for (std::size_t i = 0; i < full.size(); i++)
        full[i] = uint8(i * 7 + 3);
    const Case cases[] = {
        {"one word", {1, 2, 3, 4}, 9, 0},
        {"five bytes", {0xFF, 0x80, 0x7F, 0x00, 0xAA}, 14, 3},
        {"a full write chunk", full, 249, 0},
        {"four bytes of a 200-byte write", {9, 8, 7, 6}, 9, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes frame = encoded(c.payload);
        ASSERT_EQ(frame.size(), c.frameBytes);
        EXPECT_EQ(frame[2], c.padCount);
        EXPECT_EQ(frame.back(), MailboxFrame::kEnd);
        // Every byte between the pad count and the end has its top bit clear. That is what lets
        // the decoder find the end of the data, as the end byte 0xF7 has it set.
        for (std::size_t i = 3; i + 1 < frame.size(); i++)
            EXPECT_EQ(frame[i] & 0x80, 0) << "byte " << i;
        MailboxPacket packet;
        ASSERT_TRUE(MailboxFrame::decode(frame.data(), frame.size(), packet));
        EXPECT_EQ(Bytes(packet.data, packet.data + packet.length), c.payload);
    }
    // The bytes 1, 2, 3, 4 form the little-endian word 0x04030201, sent from the top as four
    // groups of seven bits and one of four: shifted right by 25 it gives 0x02, by 18 0x00, by 11
    // 0x60, by 4 0x20, and the low four bits are 0x01.
    EXPECT_EQ(encoded({1, 2, 3, 4}), (Bytes{0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7}));
}

TEST(MailboxFrameCodec, MalformedFramesAreRefusedWithoutReadingPastThem)
{
    struct Case
    {
        const char* name;
        Bytes frame;
    };
    Bytes tooLong{0xF0, 0x40, 0x00};
    // These are 51 groups of five data bytes, or 51 words. A full write chunk has 49, and the
    // decoder must stop at the packet's capacity although the frame is well formed otherwise.
    tooLong.insert(tooLong.end(), std::size_t(51 * 5), 0x01);
    tooLong.push_back(0xF7);
    const Case cases[] = {
        {"pad count 4", {0xF0, 0x40, 0x04, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7}},
        {"pad count with its top bit set", {0xF0, 0x40, 0x83, 0xF7}},
        {"no end byte", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01}},
        {"stops at a byte other than the end", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x81, 0xF7}},
        {"a word cut short", {0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0xF7}},
        {"padding without a word", {0xF0, 0x40, 0x02, 0xF7}},
        {"more words than a packet holds", tooLong},
        {"bad start", {0xF1, 0x40, 0x00, 0xF7}},
        {"start only", {0xF0, 0x40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy, so that the sanitizers see any read past the frame.
        std::unique_ptr<uint8[]> exact(new uint8[c.frame.size()]);
        std::memcpy(exact.get(), c.frame.data(), c.frame.size());
        MailboxPacket packet;
        // A marker value: a refused frame must leave the caller's packet as it was, so that no
        // half-decoded length is ever taken for data.
        packet.length = -1;
        EXPECT_FALSE(MailboxFrame::decode(exact.get(), c.frame.size(), packet));
        EXPECT_EQ(packet.length, -1);
    }
}

TEST(MailboxFrameCodec, BytesAfterTheEndByteAreIgnored)
{
    // A read returns the mailbox at its fixed size, so whatever follows a short frame comes along
    // with it. The three bytes after 0xF7 would be invalid as data and must not spoil the frame
    // before them.
    const Bytes frame{0xF0, 0x40, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7, 0xFF, 0x12, 0xFF};
    MailboxPacket packet;
    ASSERT_TRUE(MailboxFrame::decode(frame.data(), frame.size(), packet));
    EXPECT_EQ(Bytes(packet.data, packet.data + packet.length), (Bytes{1, 2, 3, 4}));
}

class EndPointTest : public ::testing::Test
{
protected:
    // The queues are seen from the program: input takes the frames that come from the mixer,
    // output the ones that write() makes for it. Both stand before the endpoint because it is
    // constructed on them.
    PacketQueue input;
    PacketQueue output;
    DiceEndPoint endPoint{input, output};

    std::vector<Bytes> outputFrames()
    {
        std::vector<Bytes> frames;
        uint8 frame[MailboxFrame::kMaxFrameBytes];
        int32 length = 0;
        // popFrame() removes what it returns, so this empties the output queue. The buffer has to
        // hold a frame of the largest size.
        while (output.popFrame(frame, length))
            frames.emplace_back(frame, frame + length);
        return frames;
    }
};

TEST_F(EndPointTest, WritesAreCutInto196ByteFramesInOrder)
{
    Bytes bytes(200);
    for (std::size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8(i);
    // The return value counts payload bytes, not frame bytes. 200 bytes become one chunk of 196,
    // which needs no padding, and one of 4.
    EXPECT_EQ(endPoint.write(bytes.data(), 200), 200);
    const std::vector<Bytes> frames = outputFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), 249u);
    EXPECT_EQ(frames[0][2], 0);
    EXPECT_EQ(frames[1], encoded({196, 197, 198, 199}));
}

TEST_F(EndPointTest, ReadTakesPartOfAPacketAndPeekLeavesTheRest)
{
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes frame = encoded(ten);
    input.pushFrame(frame.data(), frame.size());
    ASSERT_TRUE(endPoint.hasInput(0));

    uint8 buffer[16] = {};
    ASSERT_EQ(endPoint.read(buffer, 3), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0, 1, 2}));
    // Peeking at seven bytes and then reading the same seven shows that peek() moves no position,
    // even in the middle of a packet. The two padding bytes that ten bytes need on the wire do not
    // appear.
    ASSERT_EQ(endPoint.peek(buffer, 16), 7);
    EXPECT_EQ(Bytes(buffer, buffer + 7), (Bytes{3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(endPoint.read(buffer, 16), 7);
    EXPECT_FALSE(endPoint.hasInput(0));
}

TEST_F(EndPointTest, AReadSpansPacketsAndStopsInsideTheOneItCannotTakeWhole)
{
    for (const Bytes& payload : {Bytes{1, 2}, Bytes{3, 4, 5}, Bytes{6, 7}})
    {
        const Bytes frame = encoded(payload);
        input.pushFrame(frame.data(), frame.size());
    }
    uint8 buffer[4] = {};
    // Takes both bytes of the first packet and two of the three in the second. The next read
    // starts with the remaining 5 and goes on into the third packet, so the reader sees one stream
    // without packet borders.
    ASSERT_EQ(endPoint.read(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
    ASSERT_EQ(endPoint.read(buffer, 4), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{5, 6, 7}));
}

TEST_F(EndPointTest, FramesWithOtherStartBytesOrBadPaddingNeverReachTheInput)
{
    const Bytes other{0xF0, 0x41, 0x00, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7};
    const Bytes badPad{0xF0, 0x40, 0x04, 0x02, 0x00, 0x60, 0x20, 0x01, 0xF7};
    input.pushFrame(other.data(), other.size());
    input.pushFrame(badPad.data(), badPad.size());
    // Both frames are dropped on the way in, one for its second start byte and one for a pad count
    // above 3, so a reader of the endpoint cannot meet them.
    EXPECT_FALSE(endPoint.hasInput(0));
}

// A mailbox the test scripts: what each read of the outgoing mailbox finds, and every write
// to the incoming one, which can be told to fail.
class ScriptedMailbox final : public DiceDriverProvider
{
public:
    // Each read takes one entry from the front; with none left the read fails, which is how a poll
    // finds the mailbox empty.
    std::deque<Bytes> outgoing;
    std::vector<Bytes> written;
    bool present = true;
    int changes = 0;
    // Counts all writes to the mailbox, the returned tokens included, so the number has to be
    // worked out from the whole sequence of a poll.
    int failWriteNumber = 0; // 1-based; 0 never
    int writes = 0;

    void deviceChanged() override { changes++; }
    bool isDevicePresent(uint32, uint32) override { return present; }
    bool readMailbox(uint32, uint32, uint8* buffer, Zyk::uint16 size, uint32) override
    {
        if (outgoing.empty())
            return false;
        // Copied out before pop_front(), which destroys the element.
        const Bytes next = outgoing.front();
        outgoing.pop_front();
        // Copies no more than the shorter of the two sizes. The rest of the caller's buffer keeps
        // what it held, so decoding has to stop at the end byte.
        std::memcpy(buffer, next.data(), std::min<std::size_t>(size, next.size()));
        return true;
    }
    bool writeMailbox(uint32, uint32, const uint8* buffer, Zyk::uint16 size) override
    {
        // The counter moves before the comparison, so exactly one write fails and a repeated
        // attempt succeeds. The refused frame is not kept in written.
        if (++writes == failWriteNumber)
            return false;
        written.emplace_back(buffer, buffer + size);
        return true;
    }
    void getSettings(AudioSettings*) override {}
    bool applySettings(const AudioSettings*) override { return true; }

    // A token is the two start bytes followed at once by the end byte, with no pad count and no
    // data. The mixer sends one to say that it can take frames.
    void sendToken() { outgoing.push_back({0xF0, 0x40, 0xF7}); }
};

// The time in milliseconds. It outlives each test, so every fixture sets it back in its SetUp().
int64_t fakeNow = 0;

// The devices' clock while a fixture lives, handed in as the program's tests hand in theirs.
class FakeTicks final : public Zyk::Uncounted<Zyk::ITickSource>
{
public:
    // The tick source is shared by all devices, so it is installed while this object lives and
    // taken out afterwards. The fixtures declare it first, which makes it the last member
    // destroyed, after any device that may still ask for the time.
    FakeTicks() { Korvia::setTickSource(this); }
    ~FakeTicks() { Korvia::setTickSource(nullptr); }
    Zyk::uint64 getTicks() override { return Zyk::uint64(fakeNow); }
};

const Bytes kToken{0xF0, 0x40, 0xF7};

class KorviaPollTest : public ::testing::Test
{
protected:
    void SetUp() override { fakeNow = 100000; }

    FakeTicks ticks;
    ScriptedMailbox mailbox;
    Korvia device{mailbox, 1, 2};

    void queueOutput(int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            // One byte for each write, and each write becomes a frame of its own, so the byte's
            // value tells the frame's place in the order.
            const uint8 byte = uint8(i);
            device.getEndPoint().write(&byte, 1);
        }
    }
};

TEST_F(KorviaPollTest, FramesGoOutOnlyAfterATokenAtMostFivePerToken)
{
    struct Step
    {
        const char* name;
        int dataFramesIn;
        bool tokenIn;
        std::size_t framesOut; // written before the token
    };
    // Seven frames wait for the mixer.
    const Step steps[] = {
        {"two data frames and no token", 2, false, 0},
        {"a token with seven queued", 0, true, 5},
        {"the next token", 0, true, 2},
    };
    // All seven wait from the start. The first step must leave them alone, the first token lets
    // five through and the second the last two.
    queueOutput(7);
    std::size_t received = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared so that each step sees just its own writes.
        mailbox.written.clear();
        for (int i = 0; i < step.dataFramesIn; i++)
            mailbox.outgoing.push_back(encoded({uint8(0x10 + i)}));
        if (step.tokenIn)
            mailbox.sendToken();
        device.poll();
        received += std::size_t(step.dataFramesIn);
        if (!step.tokenIn)
        {
            // Incoming data alone is no permission to send: nothing is written, not even a token.
            EXPECT_TRUE(mailbox.written.empty());
            continue;
        }
        // The one extra write is the token, handed back after the data frames, so the mixer gets 5
        // + 1 writes for the first token and 2 + 1 for the second.
        ASSERT_EQ(mailbox.written.size(), step.framesOut + 1);
        EXPECT_EQ(mailbox.written.back(), kToken);
    }
    uint8 buffer[8] = {};
    // The two data frames were taken in by the poll that had no token, so receiving does not
    // depend on the mixer being ready to receive. The tokens themselves leave no bytes in the
    // stream.
    EXPECT_EQ(device.getEndPoint().read(buffer, 8), int32(received));
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0x10, 0x11}));
}

TEST_F(KorviaPollTest, AFrameWhoseWriteFailsIsSentFirstOnTheNextTokenAndNothingIsLost)
{
    queueOutput(7);
    // The third write is the frame that carries byte 2.
    mailbox.failWriteNumber = 3;
    mailbox.sendToken();
    device.poll();
    // Two frames landed, the third failed; no further frame, but the token still goes.
    ASSERT_EQ(mailbox.written.size(), 3u);
    EXPECT_EQ(mailbox.written.back(), kToken);
    // Five frames are left, bytes 2 to 6, which one token covers; the second token shows that
    // nothing is sent twice.
    for (int token = 0; token < 2; token++)
    {
        mailbox.sendToken();
        device.poll();
    }
    Bytes stream;
    for (const Bytes& frame : mailbox.written)
    {
        // Tokens carry no data and would not decode: the end byte stands where the pad count
        // belongs.
        if (frame == kToken)
            continue;
        MailboxPacket packet;
        ASSERT_TRUE(MailboxFrame::decode(frame.data(), frame.size(), packet));
        stream.insert(stream.end(), packet.data, packet.data + packet.length);
    }
    // The unbroken order shows that the refused frame went out ahead of those behind it. Had it
    // been put back at the end of the queue, byte 2 would come after byte 6; had it been dropped,
    // it would be missing.
    EXPECT_EQ(stream, (Bytes{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(KorviaPollTest, TheLinkIsLost6000MsAfterTheLastTokenOnceThenBusPresenceAnswers)
{
    mailbox.sendToken();
    device.poll();
    // The deadline counts from the poll that received the token, so the times below are measured
    // from here.
    const int64_t t = fakeNow;

    fakeNow = t + 5999;
    EXPECT_TRUE(device.isOnline());
    mailbox.present = false;
    EXPECT_FALSE(device.isOnline()) << "before the deadline the bus answers";
    mailbox.present = true;
    // Leaving the bus changes the answer but is not reported by the device itself; deviceChanged()
    // is called for the lost link alone.
    EXPECT_EQ(mailbox.changes, 0);

    fakeNow = t + 6000;
    // No poll runs in between, so isOnline() itself notices the deadline: at exactly 6000 ms it
    // answers false once and reports the change. A caller that asks twice gets the bus's answer
    // the second time.
    EXPECT_FALSE(device.isOnline());
    EXPECT_EQ(mailbox.changes, 1);
    EXPECT_TRUE(device.isOnline());
    // Far beyond the deadline, still without a token, the loss is not reported again; another
    // token would be needed to start a new deadline.
    fakeNow = t + 20000;
    EXPECT_TRUE(device.isOnline());
    EXPECT_EQ(mailbox.changes, 1);

    // Without tokens nothing is sent; a token again lets the queued frame through.
    queueOutput(1);
    mailbox.written.clear();
    device.poll();
    EXPECT_TRUE(mailbox.written.empty());
    mailbox.sendToken();
    device.poll();
    // The queued frame and the returned token. The lost link did not discard what was waiting.
    EXPECT_EQ(mailbox.written.size(), 2u);
}

TEST_F(KorviaPollTest, ADeviceOffTheBusIsNotPolled)
{
    mailbox.present = false;
    mailbox.sendToken();
    device.poll();
    // A read would have removed the token from the script, so its presence shows that the poll
    // ended before touching the mailbox.
    EXPECT_EQ(mailbox.outgoing.size(), 1u);
}

class KorviaOnTheSimulatedBus : public ::testing::Test
{
protected:
    static constexpr uint32 kBus = 0;
    static constexpr uint64_t kMixerGuid = 0x00130E0105001234ull; // a C32

    FakeTicks ticks;
    // Declared before the firmware, which is attached to it, so the driver is also destroyed after
    // it.
    Zyk::FireWire::SimulatedDriver driver{Zyk::FireWire::SimulatedDriver::Delivery::stepped};
    Zyk::FireWire::SimulatedMixerFirmware firmware{driver, kMixerGuid};
    KorviaManager* family = nullptr;

    void SetUp() override
    {
        fakeNow = 100000;
        driver.addBus(kBus, true);
        driver.plugDevice(kBus, kMixerGuid);
        firmware.keepReceivedStream(true);
        family = new KorviaManager(driver);
        // No host listens in this fixture. The mixers are still polled by idle(); the change codes
        // simply have nowhere to go.
        ASSERT_EQ(family->initialize(nullptr), 0);
        driver.deliverPending();
        ASSERT_EQ(family->countDevices(), 1);
    }
    void TearDown() override
    {
        family->terminate();
        family->release();
    }
    // The cast is good because SetUp() has asserted one listed device, so index 0 is a real mixer
    // and not the family's shared empty device.
    Korvia& mixer() { return *static_cast<Korvia*>(family->getDevice(0)); }
    // The host's idle ticks.
    void poll(int times)
    {
        for (int i = 0; i < times; i++)
            family->idle();
    }
};

TEST_F(KorviaOnTheSimulatedBus, TheStreamCrossesBothWaysAndAWriteFailureOnTheThirdFrameLosesNothing)
{
    Bytes sent(7 * PacketQueue::kWriteChunk);
    // The term i * 13 alone repeats every 256 bytes. Adding i / 256 shifts each round by one, byte
    // 0 being 0 and byte 256 being 1, so a lost or swapped part cannot go unnoticed.
    for (std::size_t i = 0; i < sent.size(); i++)
        sent[i] = uint8(i * 13 + i / 256);
    firmware.failWriteOfDataFrame(3);
    ASSERT_EQ(mixer().getEndPoint().write(sent.data(), int32(sent.size())), int32(sent.size()));
    poll(1);
    // Two frames landed before the refused one; the token went all the same.
    EXPECT_EQ(firmware.receivedStream().size(), 2 * std::size_t(PacketQueue::kWriteChunk));
    EXPECT_EQ(firmware.countReceivedTokens(), 1u);
    // Five frames remain, the refused one first, which is as many as one token lets through; three
    // idles leave room to spare.
    poll(3);
    EXPECT_EQ(firmware.receivedStream(), sent);

    // More than two full frames' worth of bytes, so the one idle that follows has to read the
    // mailbox several times to take in the whole answer.
    const Bytes answer(450, 0x3C);
    firmware.send(answer.data(), answer.size());
    poll(1);
    // Ten bytes larger than the answer, so that surplus bytes, such as padding, would show in the
    // returned count.
    Bytes read(answer.size() + 10);
    EXPECT_EQ(mixer().getEndPoint().read(read.data(), int32(read.size())), int32(answer.size()));
    read.resize(answer.size());
    EXPECT_EQ(read, answer);
}

TEST_F(KorviaOnTheSimulatedBus, ABusyOrSilentFirmwareGetsNothingAndTheLinkIsLostAfter6000Ms)
{
    // This idle takes the first token, from which the 6000 ms are counted.
    poll(1);
    const int64_t t = fakeNow;
    firmware.setSendsTokens(false);
    const uint8 byte = 7;
    // Written after the tokens stopped. The byte has to wait through the lost link and the busy
    // phase and is delivered at the end.
    mixer().getEndPoint().write(&byte, 1);
    fakeNow = t + 5999;
    poll(1);
    EXPECT_TRUE(mixer().isOnline());
    EXPECT_TRUE(firmware.receivedStream().empty());
    fakeNow = t + 6000;
    EXPECT_FALSE(mixer().isOnline());
    EXPECT_TRUE(mixer().isOnline()) << "then bus presence answers";

    // Busy answers are read again and give no frame: still nothing goes.
    firmware.setSendsTokens(true);
    // The firmware now has a token to give but answers busy, and the poll must not take a busy
    // answer for permission to send.
    firmware.setBusy(true);
    poll(2);
    EXPECT_TRUE(firmware.receivedStream().empty());
    firmware.setBusy(false);
    poll(1);
    EXPECT_EQ(firmware.receivedStream(), (Bytes{7}));
}

// Answers every parameter value with one of its own to the sender.
class EchoingServer final : public IEventHandler
{
public:
    explicit EchoingServer(INetworkManager& network) : network(network) {}
    int values = 0;

    tresult handleEvent(void*, const Packet* packet) override
    {
        // Other packets are accepted without an answer, so values and the echoes count parameter
        // values alone.
        if (packet->code != kParamValue)
            return Zyk::kResultOk;
        values++;
        // The received packet is const and belongs to the caller, so the echo is a copy. It is
        // addressed back to the sender, with the firmware's server as its source.
        ParamValuePacket echo = *static_cast<const ParamValuePacket*>(packet);
        echo.sourceId = Zyk::FireWire::FirmwareNetwork::kFirmwareServerId;
        echo.destinationId = packet->sourceId;
        return network.send(&echo, kSendReliable);
    }

private:
    INetworkManager& network;
};

struct CountingClient final : IEventHandler
{
    std::atomic<int> values{0};
    tresult handleEvent(void*, const Packet* packet) override
    {
        values += packet->code == kParamValue;
        return Zyk::kResultOk;
    }
};

TEST_F(KorviaOnTheSimulatedBus,
       TheLibrarysThreadCarriesAClientsPacketsThroughTheChannelAndBackWhileTheHostPolls)
{
    constexpr int kValues = 40;
    INetworkManager* manager = QXGetNetworkManager();
    // Each of the two network tests uses a port number of its own.
    manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(3)));
    ASSERT_EQ(manager->start(), Zyk::kResultOk);
    Zyk::FireWire::FirmwareNetwork firmwareNetwork(firmware);
    EchoingServer mixerServer(firmwareNetwork);
    int32 firmwareId = 0;
    ASSERT_EQ(firmwareNetwork.addServer(&firmwareId, &mixerServer, nullptr, kServerLocalOnly),
              Zyk::kResultOk);

    ServerDescriptor descriptor;
    descriptor.title = "Korvia C32NX/1";
    descriptor.type = "AUD";
    int32 serverId = 0;
    // The server is the mixer's own event handler. What clients send to serverId thus goes into
    // the mailbox channel, and what comes out of the channel is sent on under that id.
    ASSERT_EQ(manager->addServer(&serverId, mixer().getEventHandler(), &descriptor, kServerLocalOnly),
              Zyk::kResultOk);
    mixer().setServerId(uint32(serverId));
    CountingClient client;
    int32 clientId = 0;
    ASSERT_EQ(manager->addClient(&clientId, &client), Zyk::kResultOk);
    manager->setClientConnection(clientId, serverId, true, false);

    for (int i = 0; i < kValues; i++)
    {
        ParamValuePacket value;
        value.init();
        value.setPath("line/ch1/volume");
        // Values from 0 to 39 / 40 = 0.975, each different.
        value.value = float(i) / kValues;
        value.sourceId = clientId;
        value.destinationId = serverId;
        ASSERT_EQ(manager->send(&value, kSendReliable), Zyk::kResultOk);
    }
    EXPECT_TRUE(QxTest::pumpUntil(
        [&]
        {
            // The idle tick has to run inside the wait, because it is what moves frames between
            // the endpoint and the mailboxes. Without it the packets would stay queued and the
            // wait would run into its timeout.
            family->idle();
            return client.values == kValues;
        },
        20000));
    // Every value crossed to the firmware exactly once; the client's count above covers the way
    // back.
    EXPECT_EQ(mixerServer.values, kValues);

    // The mixer lets go of the id before its server is removed, so it does not go on naming a
    // server that no longer exists. The client, a local object, is removed before it goes out of
    // scope.
    mixer().setServerId(0);
    manager->removeServer(mixer().getEventHandler());
    manager->removeClient(&client);
    manager->stop();
}

TEST_F(KorviaOnTheSimulatedBus, ALostLinkTellsTheClientsOfTheMixersServerOnceAndTheStreamGoesOn)
{
    INetworkManager* manager = QXGetNetworkManager();
    manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(4)));
    ASSERT_EQ(manager->start(), Zyk::kResultOk);
    QxTest::Recorder recorder;
    manager->addErrorReporter(&recorder);
    ServerDescriptor descriptor;
    descriptor.title = "Korvia C32NX/1";
    descriptor.type = "AUD";
    int32 serverId = 0;
    ASSERT_EQ(manager->addServer(&serverId, mixer().getEventHandler(), &descriptor, kServerLocalOnly),
              Zyk::kResultOk);
    mixer().setServerId(uint32(serverId));

    poll(1);
    const int64_t t = fakeNow;
    firmware.setSendsTokens(false);
    fakeNow = t + 5999;
    poll(1);
    // The condition is never true, so this pumps for the full time and gives an early error the
    // chance to arrive before the check that there is none.
    QxTest::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.errors.empty());
    fakeNow = t + 6000;
    // The idle tick alone is enough to notice the lost link; nobody asks isOnline() here.
    poll(1);
    ASSERT_TRUE(QxTest::pumpUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors[0].first, kErrorConnectivity);
    fakeNow = t + 20000;
    // Two more ticks long after the deadline must not repeat the error, or clients would be told
    // of the same loss again and again.
    poll(2);
    QxTest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(recorder.errors.size(), 1u) << "lost once";

    // What the server's clients send from here reaches the mixer once its tokens come.
    firmware.setSendsTokens(true);
    ParamValuePacket value;
    value.init();
    value.setPath("line/ch1/volume");
    value.sourceId = 99;
    value.destinationId = serverId;
    ASSERT_EQ(manager->send(&value, kSendReliable), Zyk::kResultOk);
    EXPECT_TRUE(QxTest::pumpUntil(
        [&]
        {
            poll(1);
            // The stream is compared by size: once it is as long as the packet, the whole packet
            // has reached the firmware, across as many frames and idles as it needed.
            return firmware.receivedStream().size() >= sizeof(ParamValuePacket);
        }));

    mixer().setServerId(0);
    manager->removeServer(mixer().getEventHandler());
    // The recorder is a local object and has to be taken out while the manager still runs and
    // before it goes out of scope.
    manager->removeErrorReporter(&recorder);
    manager->stop();
}

// A mixer that always has a frame ready: every read of its outgoing mailbox finds the next
// full frame of a numbered stream (a 32-bit count in each frame's first four bytes).
class FloodingMailbox final : public Zyk::FireWire::SimulatedDriver::IMemoryHandler
{
public:
    static constexpr uint32 kOutgoing = Zyk::FireWire::SimulatedMixerFirmware::kOutgoingMailboxOffset;
    static constexpr uint32 kIncoming = Zyk::FireWire::SimulatedMixerFirmware::kIncomingMailboxOffset;
    static constexpr uint32 kBytes = Zyk::FireWire::SimulatedMixerFirmware::kMailboxBytes;

    FloodingMailbox(Zyk::FireWire::SimulatedDriver& driver, uint64_t guid) : driver(driver), guid(guid)
    {
        // Takes over both mailbox ranges of this GUID, so the simulated memory no longer answers
        // there. The destructor gives them back, which requires the driver to outlive this object.
        driver.setMemoryHandler(guid, kOutgoing, kBytes, this);
        driver.setMemoryHandler(guid, kIncoming, kBytes, this);
    }
    ~FloodingMailbox()
    {
        driver.setMemoryHandler(guid, kOutgoing, kBytes, nullptr);
        driver.setMemoryHandler(guid, kIncoming, kBytes, nullptr);
    }

    std::atomic<uint32> reads{0};

    Zyk::tresult readMemory(uint32 offset, uint32* quadlets, uint32 count) override
    {
        // Reads of the other mailbox succeed, leave the quadlets as they are and do not count, so
        // reads stays equal to the number of frames handed out.
        if (offset != kOutgoing)
            return Zyk::kResultOk;
        Bytes payload(PacketQueue::kWriteChunk, 0x5A);
        // Numbering starts at 0 and moves with each read, so a frame that is read but not kept
        // leaves a gap that takeInput() notices.
        const uint32 number = reads++;
        std::memcpy(payload.data(), &number, sizeof(number));
        // The frame is built with the firmware's codec and decoded by the channel's, so the two
        // have to agree on the format.
        const Bytes frame = Zyk::FireWire::MixerFrameCodec::encode(payload.data(), payload.size());
        for (uint32 i = 0; i < count; i++)
        {
            uint32 host = 0;
            // Four frame bytes go into each quadlet, the first into the lowest bits: 0xF0 fills
            // bits 0 to 7 of quadlet 0 and 0x40 bits 8 to 15. Bytes past the frame's end are 0,
            // and toBusOrder() then gives the order in which the bus carries them.
            for (uint32 b = 0; b < 4; b++)
            {
                const std::size_t at = std::size_t(i) * 4 + b;
                host |= uint32(at < frame.size() ? frame[at] : 0) << (8 * b);
            }
            quadlets[i] = Zyk::FireWire::toBusOrder(host);
        }
        return Zyk::kResultOk;
    }
    // Accepts and discards whatever is sent.
    Zyk::tresult writeMemory(uint32, const uint32*, uint32) override { return Zyk::kResultOk; }

private:
    Zyk::FireWire::SimulatedDriver& driver;
    const uint64_t guid;
};

// A global, because the report function is a plain function without an object to store into.
// SetUp() clears it, as it would otherwise keep the reports of an earlier test.
std::vector<std::pair<int32, std::string>> reports;

void keepReport(int32 level, const char* text)
{
    reports.emplace_back(level, text);
}

class KorviaFloodedMailbox : public ::testing::Test
{
protected:
    static constexpr uint64_t kMixerGuid = 0x00130E0105001234ull;

    FakeTicks ticks;
    Zyk::FireWire::SimulatedDriver driver{Zyk::FireWire::SimulatedDriver::Delivery::stepped};
    FloodingMailbox mailbox{driver, kMixerGuid};
    KorviaManager* family = nullptr;

    void SetUp() override
    {
        fakeNow = 100000;
        reports.clear();
        QXSetReportFunction(keepReport);
        driver.addBus(0, true);
        driver.plugDevice(0, kMixerGuid);
        family = new KorviaManager(driver);
        ASSERT_EQ(family->initialize(nullptr), 0);
        driver.deliverPending();
        ASSERT_EQ(family->countDevices(), 1);
    }
    void TearDown() override
    {
        family->terminate();
        family->release();
        // Taken out last, so that reports made while the family shuts down still have a function
        // to go to.
        QXSetReportFunction(nullptr);
    }
    Korvia& mixer() { return *static_cast<Korvia*>(family->getDevice(0)); }
    // Reads what the library would, checking that the numbered frames come in order.
    void takeInput(uint32& expected)
    {
        Bytes chunk(PacketQueue::kWriteChunk);
        // Goes on while full chunks come. Every frame of the flood carries exactly one chunk, so
        // the reads stay aligned with the frames and the number is found in the first four bytes.
        while (mixer().getEndPoint().read(chunk.data(), int32(chunk.size())) == int32(chunk.size()))
        {
            uint32 number = 0;
            std::memcpy(&number, chunk.data(), sizeof(number));
            ASSERT_EQ(number, expected);
            // The counter belongs to the caller and runs on across calls, so the next call checks
            // that the stream continues without a gap.
            expected++;
        }
    }
};

TEST_F(KorviaFloodedMailbox, EachIdleReadsABoundedBatchTheQueueStaysUnderItsCapAndTheMixerIsReportedOnce)
{
    constexpr int kIdles = 250;
    uint32 before = 0;
    std::vector<uint32> readsPerIdle;
    for (int i = 0; i < kIdles; i++)
    {
        family->idle();
        readsPerIdle.push_back(mailbox.reads - before);
        before = mailbox.reads;
    }
    // With a mailbox that always has a frame, the first idle ends at its read limit and not at an
    // empty mailbox. Without the limit it would not return.
    EXPECT_EQ(readsPerIdle.front(), uint32(Korvia::kMaxReadsPerPoll));
    EXPECT_LE(*std::max_element(readsPerIdle.begin(), readsPerIdle.end()), uint32(Korvia::kMaxReadsPerPoll));
    // Nobody takes the input: the polls stop reading once it holds what fits in its cap.
    EXPECT_EQ(readsPerIdle.back(), 0u);
    // The total is the number of packets that fit under the cap, rounded down. A poll checks the
    // room before it reads, since a frame read from the mailbox is gone from there.
    EXPECT_EQ(mailbox.reads.load(), uint32(Korvia::kMaxInputBytes / PacketQueue::kBytesPerPacket));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, kReportLogged);
    EXPECT_EQ(reports[0].second, std::string(mixer().getName()) + ": the mixer's mailbox never empties");

    // Once the library has taken the input, the next idle reads on where the last one stopped.
    uint32 expected = 0;
    takeInput(expected);
    // Every frame that was read from the mailbox reached the reader; none was dropped when the
    // queue filled up.
    EXPECT_EQ(expected, mailbox.reads.load());
    family->idle();
    // With the queue empty again the next idle reads a full batch, so the pause at the cap was no
    // lasting stop.
    EXPECT_EQ(mailbox.reads.load(), expected + uint32(Korvia::kMaxReadsPerPoll));
    takeInput(expected);
    EXPECT_EQ(expected, mailbox.reads.load()) << "in order, nothing lost";
    // No token has come, but the clock stands still in this test, so the 6000 ms have not passed
    // and the mixer stays online.
    EXPECT_TRUE(mixer().isOnline());
    EXPECT_EQ(reports.size(), 1u);
}

TEST(MailboxFrameFuzzCorpus, EveryMailboxContentDecodesInBoundsAndRoundTrips)
{
    // As with the other corpus, the minimum count makes the test fail if the inputs are not found.
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_MAILBOX_FRAME_FUZZ_CORPUS, ZykFuzzMailboxFrame), 10);
}

} // namespace
