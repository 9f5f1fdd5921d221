// The measurement server over a loopback device in manual mode: output 0 (the generator's noise)
// comes back on input 16, the microphone of a mixer with four line channels, one block plus 480
// samples later; output 1 comes back on input 3 at once, where a test processor plays a sine.
// The test drives the device block by block and moves the main loop's clock with it. Its
// clients talk to the server through a recording network: their packets go straight to the
// server's handler, and everything the server sends is kept.
#include "audioenginetestsupport.h"
#include "nullnetworkmanager.h"

#include "app/launcher/networkpresentationmanager.h"
#include "app/launcher/sonalyxservermanager.h"
#include "app/measurement/sonalyxservercomponent.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "framework/core/messaging/message.h"
#include "platform/asio/tests/privatejackserver.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/cstring.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace EngineTest;

namespace
{

constexpr int32 kServerId = 77;
constexpr int32 kBlockFrames = 512;
constexpr double kSampleRate = 48000.0;
constexpr int32 kMicrophonePort = 16;
constexpr int32 kSinePort = 3;
constexpr const char* kC16 = "{49B355DA-B610-40A0-9955-EAB6F6DEADD7}";
// A guard against a hang, far beyond what any measurement needs; no measure of speed.
constexpr int32 kGiveUpBlocks = 20000;
// Clients keep their subscription alive this often (the server drops them after 6000 ms).
constexpr int64 kKeepAliveMs = 1000;

std::string loopEntries(bool withLoop)
{
    std::string values =
        "ManualClock = 1\nInputs = 17\nOutputs = 2\nBufferSize = " + std::to_string(kBlockFrames) +
        "\nSampleRate = 48000\nInput3Output = 1\n";
    if (withLoop)
        values += "Input16Output = 0\nInput16Delay = 480\n";
    return loopbackEntry(kLoopbackA, "Vantorin Loop A", values);
}

// Everything the server sends, and the handler it registered.
class RecordingNetwork final : public NullNetworkManager
{
public:
    struct Sent
    {
        uint32 code = 0;
        int32 source = 0;
        int32 destination = 0;
        int32 flag = 0;
        uint32 subtype = 0;
        std::vector<uint8> body;
        SharedPtr<MessageAttributes> message;
    };

    tresult addServer(int32* outId, IEventHandler* added, const ServerDescriptor* descriptor,
                      int32 flags) override
    {
        *outId = kServerId;
        handler = added;
        title = descriptor->title ? descriptor->title : "";
        type = descriptor->type ? descriptor->type : "";
        identifier = descriptor->identifier ? descriptor->identifier : "";
        modelClassId = descriptor->modelClassId;
        announceFlags = flags;
        return kResultOk;
    }
    tresult removeServer(IEventHandler* removed) override
    {
        if (removed == handler)
            handler = nullptr;
        return kResultOk;
    }
    tresult send(const Packet* packet, int32 flag) override
    {
        Sent record;
        record.code = packet->code;
        record.source = packet->sourceId;
        record.destination = packet->destinationId;
        record.flag = flag;
        if (packet->code == kJsonMessage || packet->code == kZipMessage)
            record.message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes(*packet));
        else if (packet->code == kBinary)
        {
            const auto* binary = static_cast<const BinaryPacket*>(packet);
            record.subtype = binary->subtype;
            const auto* bytes = static_cast<const uint8*>(binary->body);
            record.body.assign(bytes, bytes + binary->bodyLength);
        }
        sent.push_back(std::move(record));
        return kResultOk;
    }

    // The messages of that name sent to the client, in order.
    std::vector<SharedPtr<MessageAttributes>> messages(const char* id, int32 clientId) const
    {
        std::vector<SharedPtr<MessageAttributes>> found;
        for (const Sent& record : sent)
            if (record.message && record.destination == clientId &&
                std::strcmp(record.message->getId(), id) == 0)
                found.push_back(record.message);
        return found;
    }
    // The binary objects of that subtype sent to the client (any client with 0).
    std::vector<const Sent*> binaries(uint32 subtype, int32 clientId = 0) const
    {
        std::vector<const Sent*> found;
        for (const Sent& record : sent)
            if (record.code == kBinary && record.subtype == subtype &&
                (clientId == 0 || record.destination == clientId))
                found.push_back(&record);
        return found;
    }

    IEventHandler* handler = nullptr;
    std::string title, type, identifier;
    const char* modelClassId = "unset";
    int32 announceFlags = -1;
    std::vector<Sent> sent;
};

// Plays a sine on output 1 of the device, which the loop brings back on input 3.
class SineProcessor final : public PortProcessor
{
public:
    explicit SineProcessor(double frequency) : PortProcessor(kOutput, 1, 0), frequency(frequency) {}
    void prepare(int32, double rate) override { sampleRate = rate; }
    void process(float* buffer, int32 frames, const Devices::ProcessTimeInfo&) override
    {
        for (int32 i = 0; i < frames; ++i)
            buffer[i] = float(0.5 * std::sin(2.0 * M_PI * frequency * double(position++) / sampleRate));
    }

private:
    double frequency;
    double sampleRate = kSampleRate;
    int64 position = 0;
};

int32 readInt(const std::vector<uint8>& body, size_t offset)
{
    int32 value = 0;
    std::memcpy(&value, body.data() + offset, sizeof(value));
    return value;
}

float readFloat(const std::vector<uint8>& body, size_t offset)
{
    float value = 0;
    std::memcpy(&value, body.data() + offset, sizeof(value));
    return value;
}

// A launcher item of a mixer: its description and, as its children, the mixer's "line" and
// "aux" components with so many channels.
SharedPtr<NetworkItem> mixerItem(const char* name, const char* model, int32 state, int32 lines, int32 auxes)
{
    auto description = makeShared<ServerDescription>();
    ServerDescriptor descriptor;
    descriptor.title = name;
    descriptor.type = "AUD";
    descriptor.modelClassId = model;
    description->assign(descriptor);
    description->setState(state);
    description->setItemName(UID::createString());
    auto item = makeShared<NetworkItem>(description.get());
    for (const auto& [group, count] : {std::pair{"line", lines}, std::pair{"aux", auxes}})
    {
        auto* component = new Component(String(group));
        for (int32 i = 0; i < count; ++i)
            component->addChild(new Component(String(std::to_string(i + 1).c_str())));
        item->addChild(component);
    }
    return item;
}

// The server of a mixer "Stage" (C16, four line channels, six aux buses) on the recording
// network, and the device the test drives.
class SonalyxServerTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        if (server)
        {
            server->terminate();
            server.reset();
        }
        if (sine)
            engine().removeProcessor(sine.get());
        sine.reset();
        EngineFixture::TearDown();
    }

    void startServer(bool withLoop = true) { startServerOn(loopEntries(withLoop)); }

    // The server over the audio-device service with these driver-list entries.
    void startServerOn(const std::string& entries)
    {
        startService(entries);
        item = mixerItem("Stage", kC16, ServerDescription::kStateAnnounced, 4, 6);
        server = makeShared<SonalyxServerComponent>(item.get());
        ASSERT_TRUE(server->isBuilt()) << "the server's model was not read";
        server->setNetworkManager(network);
        ASSERT_EQ(server->initialize(nullptr), kResultOk);
        ASSERT_EQ(network.handler, static_cast<IEventHandler*>(server.get()));
    }

    void deliver(Packet& packet, int32 clientId)
    {
        packet.sourceId = clientId;
        packet.destinationId = kServerId;
        ASSERT_NE(network.handler, nullptr);
        network.handler->handleEvent(nullptr, &packet);
    }

    void sendMessage(int32 clientId, MessageAttributes& message)
    {
        message.setSenderId(Variant(clientId));
        message.setReceiverId(Variant(kServerId));
        MessagePacket packet(message, false);
        ASSERT_TRUE(packet.isValid());
        deliver(packet, clientId);
    }

    void subscribeClient(int32 clientId, const char* type = "Panel", const char* description = "")
    {
        MessageAttributes message("Subscribe");
        message.setCString("clientType", type, kEncodingUTF8);
        message.setCString("clientDescription", description, kEncodingUTF8);
        sendMessage(clientId, message);
        clients.push_back(clientId);
    }

    // A client's parameter packet with the value as a client's mirror of the parameter sends
    // it: normalized and mapped for the wire.
    void setRemote(int32 clientId, const char* name, double plain)
    {
        IParameter* parameter = server->getParams().lookup(CString(name));
        ASSERT_NE(parameter, nullptr) << name;
        sendWireValue(clientId, name,
                      float(RemoteParamValue(parameter).toRemote(parameter->toNormalized(Variant(plain)))));
    }

    // A parameter packet with the wire value as it is.
    void sendWireValue(int32 clientId, const char* name, float value)
    {
        ParamValuePacket packet;
        packet.init();
        packet.setPath(name);
        packet.value = value;
        deliver(packet, clientId);
    }

    void spectrumMessage(int32 clientId, const char* id, int64 port)
    {
        MessageAttributes message(id);
        message.setInt64("audioPortIndex", port);
        sendMessage(clientId, message);
    }

    double value(int32 tag) const
    {
        Variant result;
        server->getParameter(tag)->getValue(result);
        return result.asDouble();
    }

    std::vector<std::string> listTexts(int32 tag) const
    {
        IParameter* parameter = server->getParameter(tag);
        UnknownPtr<IListParam> list(parameter);
        std::vector<std::string> texts;
        Variant last;
        parameter->getMax(last);
        for (int32 i = 0; list && !list->isEmpty() && i <= last.asInt(); ++i)
        {
            String text;
            parameter->toString(text, Variant(i));
            texts.push_back(MutableCString(text, kEncodingUTF8).str());
        }
        return texts;
    }

    // One device block, the main loop's clock moved with it, and what is due delivered; the
    // clients keep their subscriptions alive.
    void runBlock()
    {
        ASSERT_TRUE(loopback(kLoopbackA)->tick());
        frames += kBlockFrames;
        const uint64 now = start + uint64(frames * 1000 / int64(kSampleRate));
        if (now > fakeClock().now)
            fakeClock().now = now;
        if (fakeClock().now >= lastKeepAlive + uint64(kKeepAliveMs))
        {
            lastKeepAlive = fakeClock().now;
            for (int32 clientId : clients)
            {
                Packet keepAlive{kKeepAlive, sizeof(Packet), 0, 0};
                deliver(keepAlive, clientId);
            }
        }
        GetMainLoop().pump(0);
    }

    void runMilliseconds(int32 milliseconds)
    {
        const int32 blocks = int32(std::ceil(double(milliseconds) * kSampleRate / 1000.0 / kBlockFrames));
        for (int32 i = 0; i < blocks; ++i)
            runBlock();
    }

    // Runs the device until done() holds; false when the guard gave up.
    //
    // The delay finder works on a thread of its own in real time (it first sleeps as long as the
    // audio it analyses lasts), so the device here runs no faster than a real one: blocks that
    // ran ahead of the wall clock wait for it. Unpaced, a fast build ran the guard's blocks out
    // before the finder had looked once.
    bool runUntil(const std::function<bool()>& done)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const uint64 fakeStart = fakeClock().now;
        for (int32 block = 0; block < kGiveUpBlocks; ++block)
        {
            if (done())
                return true;
            runBlock();
            const auto wall = std::chrono::milliseconds(int64(fakeClock().now - fakeStart));
            if (std::chrono::steady_clock::now() - wallStart < wall)
                std::this_thread::sleep_until(wallStart + wall);
        }
        return done();
    }

    // Client 5 activates the wizard on a page of the tab that plays the noise at half gain, which
    // then plays for so long.
    void playNoise(int32 tab, int32 playMs)
    {
        setRemote(5, "active", 1);
        setRemote(5, "currentTab", tab);
        setRemote(5, "currentPage", 2);
        setRemote(5, "generatorGain", 0.5);
        runMilliseconds(playMs);
    }

    // Until the running measurement has ended.
    bool waitForMeasurement()
    {
        return runUntil([&] { return !server->getDelayFinder().isMeasuring(); });
    }

    RecordingNetwork network;
    SharedPtr<NetworkItem> item;
    SharedPtr<SonalyxServerComponent> server;
    SharedPtr<SineProcessor> sine;
    std::vector<int32> clients;
    int64 frames = 0;
    uint64 start = fakeClock().now;
    uint64 lastKeepAlive = fakeClock().now;
};

using Tags = SonalyxServerComponent;

} // namespace

// The wizard's whole road on the system-delay tab: announced, activated by a client, the noise
// faded in on page 2, the reference system measured, then the delay system after the loop's
// delay shrank by 240 samples (5 ms).
TEST_F(SonalyxServerTest, TheSystemDelayIsMeasuredEndToEnd)
{
    startServer();
    EXPECT_EQ(network.title, "Sonalyx Server");
    EXPECT_EQ(network.type, "VQE");
    EXPECT_EQ(network.identifier, "Stage.vqe");
    EXPECT_EQ(network.modelClassId, nullptr);
    EXPECT_EQ(network.announceFlags, kServerAnnounced);

    subscribeClient(5);
    ASSERT_EQ(network.messages("SubscriptionReply", 5).size(), 1u);
    setRemote(5, "active", 1);
    ASSERT_TRUE(server->isWizardActive());
    EXPECT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(server->getLevelProcessor()->getPortIndex(), kMicrophonePort);
    EXPECT_EQ(server->getDelayFinder().getMicrophonePort(), kMicrophonePort);
    const std::vector<std::string> outputs = {"Main L/R", "Sub 1", "Sub 2", "Sub 3", "Sub 4", "Aux 1",
                                              "Aux 2",    "Aux 3", "Aux 4", "Aux 5", "Aux 6"};
    EXPECT_EQ(listTexts(Tags::kOutputList), outputs);
    EXPECT_EQ(listTexts(Tags::kDelayReferenceList),
              (std::vector<std::string>{"Main L", "Main R", "Sub 1", "Sub 2", "Sub 3", "Sub 4"}));
    EXPECT_EQ(listTexts(Tags::kDelayTargetList),
              (std::vector<std::string>{"Sub 1", "Sub 2", "Sub 3", "Sub 4"}));
    EXPECT_EQ(value(Tags::kGeneratorMute), 1.0);

    setRemote(5, "currentTab", 1);
    setRemote(5, "currentPage", 2);
    EXPECT_EQ(value(Tags::kGeneratorMute), 0.0) << "page 2 of the system delay plays noise";
    EXPECT_FALSE(server->getParameter(Tags::kAnalyze)->isEnabled()) << "no gain yet";
    setRemote(5, "generatorGain", 0.5f);
    EXPECT_TRUE(server->getParameter(Tags::kAnalyze)->isEnabled());
    runMilliseconds(100);
    const float early = server->getGenerator().getAppliedGain();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.25f) << "the noise fades in over 500 ms";
    runMilliseconds(900);
    EXPECT_FLOAT_EQ(server->getGenerator().getAppliedGain(), 0.5f);
    EXPECT_GT(value(Tags::kInputMeter), 0.0) << "the microphone's level is published";

    setRemote(5, "analyze", 1);
    ASSERT_TRUE(server->getDelayFinder().isMeasuring());
    ASSERT_TRUE(waitForMeasurement());
    EXPECT_NEAR(value(Tags::kDelayTimeReference), 10.0, 0.021);
    EXPECT_EQ(value(Tags::kDelayValue), -1.0) << "the delay system is not measured yet";
    EXPECT_FALSE(server->getParameter(Tags::kApplyDelay)->isEnabled());

    ASSERT_TRUE(loopback(kLoopbackA)->setInputDelay(kMicrophonePort, 240));
    setRemote(5, "currentPage", 3);
    EXPECT_EQ(value(Tags::kAnalyze), 0.0) << "a page change clears it";
    runMilliseconds(1000);
    setRemote(5, "analyze", 1);
    ASSERT_TRUE(waitForMeasurement());
    EXPECT_NEAR(value(Tags::kDelayTimeRemote), 5.0, 0.021);
    EXPECT_NEAR(value(Tags::kDelayTimeReference), 10.0, 0.021) << "page 3 measures the delay system only";
    EXPECT_NEAR(value(Tags::kDelayValue), 5.0, 0.042);
    EXPECT_TRUE(server->getParameter(Tags::kApplyDelay)->isEnabled());

    setRemote(5, "active", 0);
    EXPECT_FALSE(server->isWizardActive());
    EXPECT_EQ(server->getLevelProcessor(), nullptr);
    EXPECT_TRUE(server->getDelayFinder().isAttached()) << "the captures stay in the engine";
}

namespace
{

constexpr uint32 kSpectrumChunk = FourCC("SpcP");
constexpr double kSineFrequency = 1001.953125; // exactly bin 342 of a 16384-point analysis at 48 kHz

// The spectrum chunks since the mark, for one client.
std::vector<const RecordingNetwork::Sent*> chunksSince(const RecordingNetwork& network, size_t mark,
                                                       int32 clientId)
{
    std::vector<const RecordingNetwork::Sent*> found;
    for (size_t i = mark; i < network.sent.size(); ++i)
    {
        const RecordingNetwork::Sent& record = network.sent[i];
        if (record.code == kBinary && record.subtype == kSpectrumChunk && record.destination == clientId)
            found.push_back(&record);
    }
    return found;
}

} // namespace

// Subscriptions to input 3, where a sine of bin 342's frequency arrives: every 20 ms four
// chunks make one spectrum of 8192 values; clients share the port's spectrum server; a second
// subscription adds nothing but is answered; "UnsubscribeSpectrum" -1 ends everything.
TEST_F(SonalyxServerTest, SpectrumSubscriptionsStreamChunksToTheirSubscribers)
{
    startServer();
    sine = makeShared<SineProcessor>(kSineFrequency);
    engine().addProcessor(sine.get());
    subscribeClient(5);
    subscribeClient(6);

    spectrumMessage(5, "SubscribeSpectrum", kSinePort);
    auto replies = network.messages("SubscribeSpectrumReply", 5);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]->getInt64("audioPortIndex"), kSinePort);
    EXPECT_EQ(replies[0]->getInt64("fftSize"), 16384);
    Variant rate;
    replies[0]->getAttribute(rate, CString("sampleRate"));
    EXPECT_EQ(rate.asDouble(), 48000.0);
    EXPECT_TRUE(network.messages("SubscribeSpectrumReply", 6).empty()) << "only the subscriber hears";

    runMilliseconds(400); // the ring holds a whole analysis from here on
    size_t mark = network.sent.size();
    runMilliseconds(200);
    auto chunks = chunksSince(network, mark, 5);
    ASSERT_GE(chunks.size(), 36u);
    ASSERT_LE(chunks.size(), 44u);
    ASSERT_EQ(chunks.size() % 4, 0u) << "whole spectra only";
    std::vector<float> spectrum(8192, 0.0f);
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const RecordingNetwork::Sent& chunk = *chunks[i];
        const int32 index = int32(i % 4);
        ASSERT_EQ(chunk.body.size(), 24u + 4u * 2048u);
        EXPECT_EQ(chunk.flag, kSendDroppable);
        EXPECT_EQ(chunk.source, kServerId);
        EXPECT_EQ(readInt(chunk.body, 0), kSinePort);
        EXPECT_EQ(readInt(chunk.body, 4), 4);
        EXPECT_EQ(readInt(chunk.body, 8), index);
        EXPECT_EQ(readInt(chunk.body, 12), 8192);
        EXPECT_EQ(readInt(chunk.body, 16), index * 2048);
        EXPECT_EQ(readInt(chunk.body, 20), 2048);
        for (int32 k = 0; k < 2048; ++k)
            spectrum[size_t(index * 2048 + k)] = readFloat(chunk.body, 24 + 4 * size_t(k));
    }
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 342);
    EXPECT_TRUE(chunksSince(network, mark, 6).empty());

    // A spectrum whose size is no multiple of the chunk's ends with a shorter chunk.
    mark = network.sent.size();
    std::vector<float> odd(5000, 0.25f);
    const_cast<SonalyxServerComponent::SpectrumServer*>(server->getSpectrumServer(0))
        ->receiveSpectrum(odd.data(), 5000);
    chunks = chunksSince(network, mark, 5);
    ASSERT_EQ(chunks.size(), 3u);
    for (int32 index = 0; index < 3; ++index)
    {
        const std::vector<uint8>& body = chunks[size_t(index)]->body;
        const int32 count = index < 2 ? 2048 : 904;
        EXPECT_EQ(readInt(body, 4), 3);
        EXPECT_EQ(readInt(body, 12), 5000);
        EXPECT_EQ(readInt(body, 16), index * 2048);
        EXPECT_EQ(readInt(body, 20), count);
        EXPECT_EQ(body.size(), 24u + 4u * size_t(count));
    }

    spectrumMessage(6, "SubscribeSpectrum", kSinePort);
    spectrumMessage(5, "SubscribeSpectrum", kSinePort);
    EXPECT_EQ(network.messages("SubscribeSpectrumReply", 5).size(), 2u) << "answered again";
    ASSERT_EQ(server->countSpectrumServers(), 1);
    EXPECT_EQ(server->getSpectrumServer(0)->getSubscribers(), (std::vector<int32>{5, 6}));
    mark = network.sent.size();
    runMilliseconds(200);
    EXPECT_EQ(chunksSince(network, mark, 5).size(), chunksSince(network, mark, 6).size())
        << "each subscriber gets every chunk once";
    EXPECT_EQ(chunksSince(network, mark, 5).size() % 4, 0u);

    spectrumMessage(5, "UnsubscribeSpectrum", -1);
    mark = network.sent.size();
    runMilliseconds(100);
    EXPECT_TRUE(chunksSince(network, mark, 5).empty());
    EXPECT_FALSE(chunksSince(network, mark, 6).empty());
    spectrumMessage(6, "UnsubscribeSpectrum", -1);
    EXPECT_EQ(server->countSpectrumServers(), 0);
    mark = network.sent.size();
    runMilliseconds(100);
    EXPECT_TRUE(chunksSince(network, mark, 6).empty());
}

// "exclusive" takes the client off its other ports; a message without a port means port 0; a
// peer that has not subscribed to the server is not heard; the servers are capped.
TEST_F(SonalyxServerTest, SubscriptionsFollowExclusiveDefaultsAndTheCap)
{
    startServer();
    subscribeClient(5);
    subscribeClient(6);
    spectrumMessage(5, "SubscribeSpectrum", 5);
    spectrumMessage(6, "SubscribeSpectrum", 5);
    MessageAttributes exclusive("SubscribeSpectrum");
    exclusive.setInt64("audioPortIndex", kSinePort);
    exclusive.setInt64("exclusive", 1);
    sendMessage(5, exclusive);
    ASSERT_EQ(server->countSpectrumServers(), 2) << "port 5 keeps its other subscriber";
    EXPECT_EQ(server->getSpectrumServer(0)->getSubscribers(), (std::vector<int32>{6}));
    sendMessage(6, exclusive);
    ASSERT_EQ(server->countSpectrumServers(), 1) << "port 5 went with its last subscriber";
    EXPECT_EQ(server->getSpectrumServer(0)->getPort(), kSinePort);

    MessageAttributes portless("SubscribeSpectrum");
    sendMessage(5, portless);
    ASSERT_EQ(server->countSpectrumServers(), 2);
    EXPECT_EQ(server->getSpectrumServer(1)->getPort(), 0);

    spectrumMessage(9, "SubscribeSpectrum", 7);
    EXPECT_EQ(server->countSpectrumServers(), 2) << "a stranger's subscription";
    EXPECT_TRUE(network.messages("SubscribeSpectrumReply", 9).empty());

    for (int32 port = 100; port < 200; ++port)
        spectrumMessage(5, "SubscribeSpectrum", port);
    EXPECT_EQ(server->countSpectrumServers(), SonalyxServerComponent::kMaxSpectrumServers);

    // A client that leaves takes its subscriptions along.
    MessageAttributes leave("Unsubscribe");
    sendMessage(5, leave);
    ASSERT_EQ(server->countSpectrumServers(), 1);
    EXPECT_EQ(server->getSpectrumServer(0)->getSubscribers(), (std::vector<int32>{6}));
}

// A room analysis: "StartRoomAnalysis" to every client, the delay measured, then the transfer
// function's traces to every client every 200 ms, the grid only with the first.
TEST_F(SonalyxServerTest, ARoomAnalysisSendsTracesToEveryClient)
{
    startServer();
    subscribeClient(5);
    subscribeClient(6);
    playNoise(0, 1000);
    const size_t mark = network.sent.size();
    setRemote(5, "analyze", 1);
    for (int32 client : {5, 6})
        EXPECT_EQ(network.messages("StartRoomAnalysis", client).size(), 1u);
    ASSERT_TRUE(waitForMeasurement());
    ASSERT_TRUE(server->getTransferFunction().isRunning());
    EXPECT_NEAR(server->getTransferFunction().getDelay(), 10.0, 0.021);
    EXPECT_EQ(value(Tags::kShowEq), 1.0);

    ASSERT_TRUE(
        runUntil([&] { return !network.binaries(SonalyxTransferFunction::kTraceDataCode, 6).empty(); }));
    runMilliseconds(1000);
    for (int32 client : {5, 6})
    {
        SCOPED_TRACE(client);
        std::vector<const RecordingNetwork::Sent*> traces;
        for (size_t i = mark; i < network.sent.size(); ++i)
            if (network.sent[i].code == kBinary && network.sent[i].destination == client)
                traces.push_back(&network.sent[i]);
        ASSERT_GE(traces.size(), 6u);
        EXPECT_EQ(traces[0]->subtype, SonalyxTransferFunction::kTraceGridCode);
        EXPECT_EQ(traces[1]->subtype, SonalyxTransferFunction::kTraceDataCode);
        const size_t dataCount = traces.size() - 1;
        EXPECT_GE(dataCount, 5u);
        EXPECT_LE(dataCount, 7u) << "one trace every 200 ms";
        for (size_t i = 1; i < traces.size(); ++i)
            EXPECT_EQ(traces[i]->subtype, SonalyxTransferFunction::kTraceDataCode) << i;

        const std::vector<uint8>& grid = traces[0]->body;
        ASSERT_EQ(grid.size(), 4u + 4u * 820u);
        ASSERT_EQ(readInt(grid, 0), 820);
        int32 points = 0;
        int32 previous = -1;
        for (; points < 820 && readInt(grid, 4 + 4 * size_t(points)) >= 0; ++points)
        {
            const int32 index = readInt(grid, 4 + 4 * size_t(points));
            EXPECT_GT(index, previous);
            EXPECT_LT(index, 820);
            previous = index;
        }
        EXPECT_GT(points, 0);
        for (int32 rest = points; rest < 820; ++rest)
            EXPECT_EQ(readInt(grid, 4 + 4 * size_t(rest)), -1);
        const std::vector<uint8>& data = traces.back()->body;
        ASSERT_EQ(data.size(), 12u + 4u * 820u);
        EXPECT_EQ(readFloat(data, 0), 1234.5678f);
        EXPECT_EQ(readInt(data, 8), 820);
    }

    setRemote(5, "analyze", 0);
    EXPECT_FALSE(server->getTransferFunction().isRunning());
}

// The room analysis cannot run without a device, on one whose driver does not start, or on one
// that lacks the microphone's port: from the activation on "audioStatus" says why (the driver's
// settings file, the port counted from 1, as the device names it), and Analyze on the
// room-analysis page starts nothing. On a device that has the port it stays empty.
TEST_F(SonalyxServerTest, AnAudioDeviceTheAnalysisCannotRunOnIsNamed)
{
    struct Case
    {
        const char* what;
        std::string entries;
        std::string status;
    };
    EmptySettingsFolder settings;
    const std::string driverFile = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Vantorin/asiodrivers.conf";
    const Case cases[] = {
        {"no device of the maker", loopbackEntry(kOtherMaker, "Other Interface", "ManualClock = 1\n"),
         SonalyxServerComponent::kNoAudioDevice},
        {"a driver that does not start",
         std::string("[Broken]\nDriver = \"jack\"\nCLSID = \"") + kBroken +
             "\"\nDescription = \"ASIO Vantorin Broken ASIO Driver\"\nServerName = \"zyk-no-such-server-" +
             std::to_string(::getpid()) + "\"\n",
         "Vantorin Broken did not start: check its entry in " + driverFile},
        {"two inputs",
         loopbackEntry(kLoopbackA, "Vantorin Loop A", "ManualClock = 1\nInputs = 2\nOutputs = 2\n"),
         "Input 17 is not on Vantorin Loop A (it has 2 inputs)"},
        {"the microphone's port", loopEntries(true), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        startServerOn(c.entries);
        subscribeClient(5);
        setRemote(5, "active", 1);
        EXPECT_EQ(server->getAudioStatus(), c.status);
        if (!c.status.empty())
        {
            setRemote(5, "currentTab", 0);
            setRemote(5, "currentPage", 2);
            setRemote(5, "generatorGain", 0.5);
            setRemote(5, "analyze", 1);
            EXPECT_FALSE(server->getDelayFinder().isMeasuring());
            EXPECT_EQ(server->getAudioStatus(), c.status);
        }
        TearDown();
        clients.clear();
    }
}

// Without the loop the measurement finds nothing: the reference delay stays a failure, and so
// does the difference, which cannot be applied.
TEST_F(SonalyxServerTest, AFailedMeasurementStaysFailed)
{
    startServer(false);
    subscribeClient(5);
    playNoise(1, 200);
    setRemote(5, "delayTimeRemote", 4.0);
    setRemote(5, "analyze", 1);
    ASSERT_TRUE(waitForMeasurement());
    EXPECT_EQ(value(Tags::kDelayTimeReference), -1.0);
    EXPECT_EQ(value(Tags::kDelayValue), -1.0);
    EXPECT_FALSE(server->getParameter(Tags::kApplyDelay)->isEnabled());
}

// A page change or a deactivation while the delay is measured cancels the measurement: its
// result is written nowhere, and the transfer function does not start.
TEST_F(SonalyxServerTest, APageChangeOrADeactivationCancelsTheMeasurement)
{
    for (const bool byPage : {true, false})
        for (const int32 tab : {0, 1})
        {
            SCOPED_TRACE(testing::Message()
                         << (byPage ? "page change" : "deactivation") << " on tab " << tab);
            startServer();
            subscribeClient(5);
            playNoise(tab, 1000);
            setRemote(5, "analyze", 1);
            runMilliseconds(100);
            ASSERT_TRUE(server->getDelayFinder().isMeasuring());
            if (byPage)
                setRemote(5, "currentPage", 3);
            else
                setRemote(5, "active", 0);
            ASSERT_TRUE(waitForMeasurement());
            runMilliseconds(100);
            EXPECT_EQ(value(Tags::kDelayTimeReference), -1.0);
            EXPECT_EQ(value(Tags::kDelayTimeRemote), -1.0);
            EXPECT_FALSE(server->getTransferFunction().isRunning());
            EXPECT_EQ(value(Tags::kShowEq), 0.0);
            TearDown();
            clients.clear();
            network.sent.clear();
        }
}

// The gain a client sends beyond the parameter's range is its top, for a panel and for a remote
// app alike; the generator plays no louder.
TEST_F(SonalyxServerTest, TheGeneratorGainOfAnyClientIsClamped)
{
    startServer();
    subscribeClient(5, "Panel");
    subscribeClient(6, "iPad", "Pad");
    setRemote(5, "active", 1);
    setRemote(5, "currentTab", 2);
    setRemote(5, "currentPage", 1);
    for (int32 client : {5, 6})
    {
        SCOPED_TRACE(client);
        setRemote(client, "generatorGain", 0.0);
        sendWireValue(client, "generatorGain", 5.0f);
        EXPECT_EQ(value(Tags::kGeneratorGain), 1.0);
        runMilliseconds(600);
        EXPECT_EQ(server->getGenerator().getAppliedGain(), 1.0f);
    }
}

// Ending the server while the wizard runs and a measurement waits for its result: the generator
// and the level meter leave the engine first, the measurement ends unheard, nothing is freed
// under the audio thread.
TEST_F(SonalyxServerTest, TerminatingWhileTheWizardRunsDeactivatesFirst)
{
    startServer();
    subscribeClient(5);
    playNoise(0, 300);
    setRemote(5, "analyze", 1);
    runMilliseconds(50);
    ASSERT_TRUE(server->getDelayFinder().isMeasuring());
    SharedPtr<SonalyxNoiseProcessor> generator(&server->getGenerator());
    server->terminate();
    EXPECT_FALSE(server->isWizardActive());
    EXPECT_EQ(network.handler, nullptr) << "left the network";
    for (int32 i = 0; i < engine().countProcessors(); ++i)
    {
        EXPECT_NE(engine().getProcessor(i), generator.get());
        EXPECT_FALSE(engine().getProcessor(i)->isKindOf(LevelProcessor::kClass));
    }
    ASSERT_TRUE(loopback(kLoopbackA)->tick()) << "the device runs on without them";
    server.reset();
    ASSERT_TRUE(loopback(kLoopbackA)->tick());
    GetMainLoop().pump(0);
}

// The reactions that need no device: which pages play noise, when "showEq" survives, the delay
// difference, and the remote apps launched and exited through "clientList".
TEST_F(SonalyxServerTest, ParameterReactions)
{
    startServer();
    subscribeClient(5, "Panel", "Desk");
    subscribeClient(6, "iPad", "Pad A");
    subscribeClient(7, "iPad", "Pad B");

    struct PageCase
    {
        int32 tab;
        int32 type;
        int32 page;
        bool plays;
    };
    const PageCase pages[] = {
        {0, 0, 2, true}, {0, 0, 3, true},  {0, 0, 4, false}, {0, 1, 2, true},  {0, 1, 3, false},
        {0, 1, 4, true}, {0, 1, 5, false}, {0, 1, 6, true},  {0, 1, 7, false}, {1, 0, 2, true},
        {1, 0, 3, true}, {1, 0, 4, false}, {1, 0, 1, false}, {2, 0, 0, true},  {2, 0, 5, true},
    };
    for (const PageCase& page : pages)
    {
        SCOPED_TRACE(testing::Message()
                     << "tab " << page.tab << " type " << page.type << " page " << page.page);
        setRemote(5, "currentPage", 9); // a change of page follows, whichever the case's page
        setRemote(5, "currentTab", page.tab);
        setRemote(5, "analysisType", page.type);
        server->getParameter(Tags::kShowEq)->setValue(Variant(1), false);
        setRemote(5, "currentPage", page.page);
        EXPECT_EQ(value(Tags::kGeneratorMute), page.plays ? 0.0 : 1.0);
        EXPECT_EQ(value(Tags::kAnalyze), 0.0);
        EXPECT_EQ(value(Tags::kShowEq), page.tab == 0 && page.page >= 3 ? 1.0 : 0.0);
    }

    setRemote(5, "delayTimeReference", 12.5);
    setRemote(5, "delayTimeRemote", 4.0);
    EXPECT_NEAR(value(Tags::kDelayValue), 8.5, 1e-3);
    EXPECT_TRUE(server->getParameter(Tags::kApplyDelay)->isEnabled());

    EXPECT_EQ(listTexts(Tags::kClientList), (std::vector<std::string>{"-- no device --", "Pad A", "Pad B"}));
    setRemote(5, "clientList", 2);
    EXPECT_EQ(network.messages("LaunchRemote", 7).size(), 1u);
    for (int32 other : {5, 6})
    {
        EXPECT_TRUE(network.messages("LaunchRemote", other).empty());
        EXPECT_EQ(network.messages("ExitRemote", other).size(), 1u);
    }
    setRemote(5, "active", 1);
    setRemote(5, "active", 0);
    for (int32 client : {5, 6, 7})
        EXPECT_EQ(network.messages("ExitRemote", client).size(), client == 7 ? 1u : 2u) << client;
    setRemote(5, "active", 1);
    setRemote(5, "active", 0);
    for (int32 client : {5, 6, 7})
        EXPECT_EQ(network.messages("ExitRemote", client).size(), client == 7 ? 2u : 3u)
            << "with nothing selected before " << client;
}

namespace
{

Message itemMessage(const char* id, NetworkItem& item)
{
    return Message(id, Variant::borrowedObject(static_cast<IObject*>(&item)));
}

} // namespace

// The manager follows the launcher: a server per served mixer, named after it; none for another
// model or a server that is not announced; removing the item removes its server.
TEST_F(SonalyxServerTest, TheManagerKeepsOneServerPerServedMixer)
{
    auto manager = makeShared<SonalyxServerManager>();
    auto stage = mixerItem("Stage", kC16, ServerDescription::kStateAnnounced, 4, 6);
    auto front = mixerItem("Front", "{BB9778E4-DF19-53E6-BCF3-8030F2435095}",
                           ServerDescription::kStateAnnounced, 32, 14);
    auto stranger = mixerItem("Other", "{00000000-DF19-53E6-BCF3-8030F2435095}",
                              ServerDescription::kStateAnnounced, 4, 6);
    auto quiet = mixerItem("Quiet", kC16, ServerDescription::kStateNone, 4, 6);
    for (NetworkItem* item : {stage.get(), front.get(), stranger.get(), quiet.get(), stage.get()})
    {
        Message added = itemMessage(NetworkPresentationManager::kItemAdded, *item);
        manager->notify(nullptr, added);
    }
    ASSERT_EQ(manager->countServers(), 2);
    ASSERT_NE(manager->findServer(stage.get()), nullptr);
    EXPECT_EQ(manager->findServer(stage.get())->getIdentifier(), "Stage.vqe");
    EXPECT_EQ(manager->findServer(front.get())->getIdentifier(), "Front.vqe");
    EXPECT_EQ(manager->findServer(stranger.get()), nullptr);

    Message removed = itemMessage(NetworkPresentationManager::kItemRemoved, *stage);
    manager->notify(nullptr, removed);
    EXPECT_EQ(manager->countServers(), 1);
    EXPECT_EQ(manager->findServer(stage.get()), nullptr);
    manager->terminate();
    EXPECT_EQ(manager->countServers(), 0);
}

// A JACK server that goes away while the wizard plays its noise (a private server of the test's
// own, killed by its pid): the engine reports "Audio device lost: <driver name>", closes the
// device and leaves it closed whatever its processors do, without leaving the class out; the
// wizard's "audioStatus" shows it at once. A new server under the same name answers, and the
// next ANALYZE tries the device again and measures through it.
TEST_F(SonalyxServerTest, AJackServerThatGoesAwayIsNamedAndTheNextAnalyzeStreamsThroughANewOne)
{
    Asio::JackTest::PrivateJackServer jack("lost");
    if (!jack.start())
    {
        if (jackRequired())
            FAIL() << "jackd did not start:\n" << jack.readLog();
        GTEST_SKIP() << "jackd did not start:\n" << jack.readLog();
    }
    constexpr const char* kPrivateJack = "{6B1E0C52-0000-4000-8000-00000000000E}";
    startServerOn(std::string("[Private JACK]\nDriver = \"jack\"\nCLSID = \"") + kPrivateJack +
                  "\"\nDescription = \"ASIO Vantorin Private JACK ASIO Driver\"\nServerName = \"" +
                  jack.getName() + "\"\nClientName = \"consolo-lost\"\nInputs = 17\nOutputs = 2\n");
    subscribeClient(5);
    setRemote(5, "active", 1);
    ASSERT_TRUE(engine().isDeviceOpen());
    ASSERT_EQ(engine().getDeviceName().toUtf8(), "Vantorin Private JACK");
    EXPECT_EQ(server->getAudioStatus(), "");
    auto counter = makeShared<BlockCounter>(0);
    engine().addProcessor(counter.get());
    pump(); // its port enabled
    ASSERT_TRUE(counter->waitForMore(10)) << "the JACK server ran no audio blocks:\n" << jack.readLog();

    jack.kill();
    // The driver hears of it on libjack's thread; the engine acts on the main loop. A guard
    // against a hang, no measure of speed.
    const std::string lost = "Audio device lost: Vantorin Private JACK";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server->getAudioStatus() != lost && std::chrono::steady_clock::now() < giveUp)
        GetMainLoop().pump(20);
    ASSERT_EQ(server->getAudioStatus(), lost);
    EXPECT_FALSE(engine().isDeviceOpen());
    EXPECT_EQ(engine().getDeviceTrouble().toUtf8(), lost);
    EXPECT_TRUE(engine().getExcludedClasses().empty()) << "a lost device's class is not left out";
    engine().removeProcessor(counter.get());
    engine().addProcessor(counter.get());
    pump();
    EXPECT_FALSE(engine().isDeviceOpen()) << "no reopening before the next ANALYZE";

    ASSERT_TRUE(jack.start()) << "a new server under the same name:\n" << jack.readLog();
    setRemote(5, "currentTab", 0);
    setRemote(5, "currentPage", 2);
    setRemote(5, "generatorGain", 0.5);
    pump();
    EXPECT_FALSE(engine().isDeviceOpen());
    setRemote(5, "analyze", 1);
    ASSERT_TRUE(engine().isDeviceOpen());
    EXPECT_EQ(server->getAudioStatus(), "");
    EXPECT_TRUE(server->getDelayFinder().isMeasuring());
    ASSERT_TRUE(counter->waitForMore(10)) << "the JACK server ran no audio blocks:\n" << jack.readLog();
    setRemote(5, "analyze", 0);
    engine().removeProcessor(counter.get());
    // The client leaves before its server does, so that the server frees what it kept for it.
    TearDown();
}
