// The direct-monitoring mixer over an ASIO device of the loopback driver, which keeps every
// input-monitor request it is sent.
#include "Plugins/Ovado/asio/asiomixerdevice.h"
#include "asiotesthost.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Zyk::Asio;
using namespace AsioTest;
using Devices::MixerRouting;

namespace
{

// ASIO's gain and pan codes: 0x20000000 is 0 dB, 0x7FFFFFFF hard right.
constexpr int32 kUnity = 0x20000000;
// Also the largest code a gain can take, so gains above the range are capped here.
constexpr int32 kRight = 0x7FFFFFFF;
// Pan 0.5 maps to this code, 0.25 to half of it and 0 to 0.
constexpr int32 kCentre = 0x40000000;

// The part of a driver request that the tests compare, as a plain aggregate so that expected
// requests can be written in braces.
struct Request
{
    int32 input;
    int32 output;
    int32 gain;
    int32 state;
    int32 pan;

    bool operator==(const Request&) const = default;
};

// GoogleTest prints requests through this when a comparison fails. std::hex stays in force on the
// stream, so decimal is set again before the state and at the end.
std::ostream& operator<<(std::ostream& out, const Request& r)
{
    return out << "{in " << r.input << ", out " << r.output << ", gain 0x" << std::hex << r.gain << ", state "
               << std::dec << r.state << ", pan 0x" << std::hex << r.pan << std::dec << "}";
}

// Eight inputs, of which input 0 is inactive, and four active outputs.
class AsioMixerDeviceTest : public DeviceFixture
{
protected:
    void SetUp() override { openMonitoringDevice("InputMonitor = 1\n"); }

    // Replaces both device and mixer, so it can be called again within a test. The caller's values
    // must include the InputMonitor setting. setActive takes the outputs first, then the inputs. A
    // failed assertion returns from this helper alone, not from its caller.
    void openMonitoringDevice(const std::string& values)
    {
        ASSERT_EQ(openDevice("Inputs = 8\nOutputs = 4\n" + values), kResultOk);
        setActive({1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1});
        mixer = SharedPtr<Devices::IHardwareMixer>::adopt(static_cast<Devices::IHardwareMixer*>(
            AsioMixerDevice::create(AsioMixerDevice::kClassID, nullptr)));
    }

    bool connect()
    {
        Devices::MixerDeviceRecord record{static_cast<Devices::IAudioDevice*>(device.get())};
        return mixer->connect(record);
    }

    // The requests the driver got since the last call.
    std::vector<Request> sent()
    {
        // The driver's list only grows during a device's life, so seen marks where the last call
        // stopped and the tail is what is new.
        const std::vector<ASIOInputMonitor>& all = loopback()->getMonitorRequests();
        std::vector<Request> fresh;
        for (size_t i = seen; i < all.size(); i++)
            fresh.push_back({all[i].input, all[i].output, all[i].gain, all[i].state, all[i].pan});
        seen = all.size();
        return fresh;
    }

    void TearDown() override
    {
        // The mixer is let go while its device still exists, before the base fixture takes that
        // down.
        mixer.reset();
        DeviceFixture::TearDown();
    }

    SharedPtr<Devices::IHardwareMixer> mixer;
    // Belongs to one driver's list and must go back to 0 when a new device is opened. With a stale
    // 2, the first two requests to the new driver would be missed.
    size_t seen = 0;
};

} // namespace

TEST_F(AsioMixerDeviceTest, ConnectReadsThePortCountsAndSizesTheMatrix)
{
    ASSERT_TRUE(connect());
    void* object = nullptr;
    ASSERT_EQ(mixer->queryInterface(Devices::IAudioPortDevice::iid, &object), kResultOk);
    auto ports = SharedPtr<Devices::IAudioPortDevice>::adopt(static_cast<Devices::IAudioPortDevice*>(object));
    // The count covers all channels, including the inactive input 0.
    EXPECT_EQ(ports->countInputPorts(MediaType::kAudio), 8);
    EXPECT_EQ(ports->countOutputPorts(MediaType::kAudio), 4);
    EXPECT_EQ(ports->countOutputPorts(MediaType::kVideo), 0);
    Devices::PortInfo info;
    EXPECT_FALSE(ports->getInputPortInfo(info, 0, MediaType::kAudio));
    EXPECT_EQ(ports->prepare(), kResultOk);
    EXPECT_FALSE(ports->isRunning());
    // 8 rows of 2 cells, each cell sent to both outputs of its pair; with every input active
    // all 32 reach the driver.
    setActive({1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1});
    // The active inputs changed after connect, and refresh goes by the new state without a
    // reconnect.
    EXPECT_TRUE(mixer->refresh());
    EXPECT_EQ(sent().size(), 8u * 2u * 2u);
}

TEST_F(AsioMixerDeviceTest, RoutingRequestsAndWhatTheDriverIsSent)
{
    struct Case
    {
        const char* name;
        // Decides the state sent, and also the lowest gain: at gain 0 a route that is on sends
        // code 1, one that is off sends 0.
        int32 on;
        // For a pair, value is a balance that turns down one side and never raises the other. At
        // 0.75 the left gain is multiplied by 2 * (1 - 0.75) = 0.5; at 0.25 the right gain of 2.0
        // is multiplied by 2 * 0.25 and becomes 1.0. The two inputs are then panned hard left and
        // hard right.
        MixerRouting routing; // input, output, mode, kind, gain, value
        // In sending order: an input goes to both outputs of the pair before the next input
        // follows. Empty means that the driver hears nothing.
        std::vector<Request> expected;
    };
    // The driver's input number is the count of active inputs below the one named, so with input 0
    // inactive, input 3 is sent as 2. Gain scales from 0 dB: 2.0 gives 0x40000000, while 5.0 would
    // pass the 32-bit signed range and is capped.
    const Case cases[] = {
        // Input 2 is the second active input: ASIO input 1.
        {"one channel, centre, 0 dB",
         1,
         {2, 0, 1, 3, 1.0f, 0.5f},
         {{1, 0, kUnity, 1, kCentre}, {1, 1, kUnity, 1, kCentre}}},
        {"one channel, hard right",
         1,
         {3, 2, 1, 3, 1.0f, 1.0f},
         {{2, 2, kUnity, 1, kRight}, {2, 3, kUnity, 1, kRight}}},
        {"pair, balance 0.75 turns the left down",
         1,
         {2, 0, 3, 3, 1.0f, 0.75f},
         {{1, 0, kUnity / 2, 1, 0},
          {1, 1, kUnity / 2, 1, 0},
          {2, 0, kUnity, 1, kRight},
          {2, 1, kUnity, 1, kRight}}},
        {"pair, balance 0.5 keeps both",
         1,
         {4, 2, 3, 3, 1.0f, 0.5f},
         {{3, 2, kUnity, 1, 0}, {3, 3, kUnity, 1, 0}, {4, 2, kUnity, 1, kRight}, {4, 3, kUnity, 1, kRight}}},
        {"pair, balance 0.25 at +6 dB turns the right down",
         1,
         {2, 0, 3, 3, 2.0f, 0.25f},
         {{1, 0, 2 * kUnity, 1, 0},
          {1, 1, 2 * kUnity, 1, 0},
          {2, 0, kUnity, 1, kRight},
          {2, 1, kUnity, 1, kRight}}},
        {"on at gain 0 keeps the smallest gain",
         1,
         {2, 0, 1, 3, 0.0f, 0.0f},
         {{1, 0, 1, 1, 0}, {1, 1, 1, 1, 0}}},
        {"a gain above the largest code is capped",
         1,
         {2, 0, 1, 3, 5.0f, 0.5f},
         {{1, 0, kRight, 1, kCentre}, {1, 1, kRight, 1, kCentre}}},
        {"off",
         0,
         {2, 0, 1, 3, 0.5f, 0.25f},
         {{1, 0, kUnity / 2, 0, kCentre / 2}, {1, 1, kUnity / 2, 0, kCentre / 2}}},
        {"off at gain 0", 0, {2, 0, 1, 3, 0.0f, 0.0f}, {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}},
        {"the values a cell starts with send nothing", 0, {2, 0, 1, 3, 0.0f, 0.5f}, {}},
        {"a kind other than 3 does nothing", 1, {2, 0, 1, 2, 1.0f, 0.5f}, {}},
        {"a mode other than 1 and 3 does nothing", 1, {2, 0, 2, 3, 1.0f, 0.5f}, {}},
        {"an inactive input below every active one is not sent", 1, {0, 0, 1, 3, 1.0f, 0.5f}, {}},
        {"an input outside the matrix", 1, {8, 0, 1, 3, 1.0f, 0.5f}, {}},
        {"an output outside the matrix", 1, {2, 4, 1, 3, 1.0f, 0.5f}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh mixer puts the cells back to their first values. Otherwise a case would depend
        // on the routes of those before it, as unchanged cells send nothing.
        openMonitoringDevice("InputMonitor = 1\n");
        seen = 0;
        ASSERT_TRUE(connect());
        // The answer is true for ignored and out-of-range requests too, so it does not say that
        // anything was sent.
        EXPECT_TRUE(mixer->setRouting(c.on, c.routing));
        EXPECT_EQ(sent(), c.expected);
    }
}

TEST_F(AsioMixerDeviceTest, AnUnchangedCellSendsNothingButRefreshSendsEveryCell)
{
    ASSERT_TRUE(connect());
    const MixerRouting routing{2, 0, MixerRouting::kSingleChannel, MixerRouting::kMonitorKind, 1.0f, 0.5f};
    mixer->setRouting(1, routing);
    EXPECT_EQ(sent().size(), 2u);
    mixer->setRouting(1, routing);
    EXPECT_TRUE(sent().empty());
    // A request of another kind leaves the cell as it was.
    MixerRouting other = routing;
    other.kind = 2;
    other.gain = 0.25f;
    mixer->setRouting(1, other);
    // Had the ignored request stored its gain of 0.25, this call would count as a change and send
    // two requests.
    mixer->setRouting(1, routing);
    EXPECT_TRUE(sent().empty());

    // Row 0 is the inactive input below every active one, which the driver is not sent; rows
    // 1 and 2 follow. Row 2, cell 0 holds the route, every other cell its first values, off.
    mixer->refresh();
    const std::vector<Request> all = sent();
    ASSERT_EQ(all.size(), 7u * 2u * 2u);
    // Rows have four requests, so the index is (row - 1) * 4 + cell * 2 + the output within the
    // pair. Index 3 is row 1, cell 1, second output: input 0 to output 3.
    EXPECT_EQ(all[3], (Request{0, 3, 0, 0, kCentre}));
    EXPECT_EQ(all[4], (Request{1, 0, kUnity, 1, kCentre}));
    EXPECT_EQ(all[5], (Request{1, 1, kUnity, 1, kCentre}));
    EXPECT_EQ(all[6], (Request{1, 2, 0, 0, kCentre}));
}

TEST_F(AsioMixerDeviceTest, AReconnectKeepsTheCells)
{
    ASSERT_TRUE(connect());
    mixer->setRouting(1, {5, 2, MixerRouting::kSingleChannel, MixerRouting::kMonitorKind, 0.5f, 0.0f});
    ASSERT_TRUE(connect());
    // Drops the requests from the first routing, so the match below can only come from refresh.
    sent();
    mixer->refresh();
    const std::vector<Request> all = sent();
    // Input 5 is sent as 4, and 3 is the second output of the pair that starts at 2. Gain 0.5
    // halves the 0 dB code, and pan 0 stays 0.
    EXPECT_NE(std::find(all.begin(), all.end(), Request{4, 3, kUnity / 2, 1, 0}), all.end());
}

TEST_F(AsioMixerDeviceTest, AfterItsDeviceIsTerminatedAndReleasedTheMixerReachesItNoMore)
{
    const MixerRouting routing{2, 0, MixerRouting::kSingleChannel, MixerRouting::kMonitorKind, 1.0f, 0.5f};
    ASSERT_TRUE(connect());
    // No call is made on the mixer between here and the release, so it has to lose its device
    // through terminate itself.
    device->terminate();
    device.reset();
    // Under the address sanitizer a read of the released device would end the program here.
    EXPECT_FALSE(mixer->refresh());
    EXPECT_FALSE(mixer->setRouting(1, routing));
    // The pair mode changes two inputs' cells, so it is tried separately from the single channel.
    EXPECT_FALSE(
        mixer->setRouting(1, {2, 0, MixerRouting::kStereoPair, MixerRouting::kMonitorKind, 1.0f, 0.5f}));

    // Connected to a new device it routes again, and a mixer released first leaves the device
    // nothing to tell.
    ASSERT_EQ(openDevice("Inputs = 8\nOutputs = 4\nInputMonitor = 1\n"), kResultOk);
    setActive({1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1});
    seen = 0;
    ASSERT_TRUE(connect());
    EXPECT_TRUE(mixer->setRouting(1, routing));
    // An unchanged cell sends nothing, so these two requests also show that the refused calls
    // above left no route behind.
    EXPECT_EQ(sent(), (std::vector<Request>{{1, 0, kUnity, 1, kCentre}, {1, 1, kUnity, 1, kCentre}}));
    EXPECT_TRUE(mixer->refresh());
    mixer.reset();
    device->terminate();
}

TEST_F(AsioMixerDeviceTest, ConnectFailsWithoutADeviceThatMonitorsDirectly)
{
    Devices::MixerDeviceRecord none;
    EXPECT_FALSE(mixer->connect(none));
    // An object that is no ASIO device.
    TestHost notADevice;
    // The record accepts objects of other kinds, so connect has to find out whether it was given a
    // device that can monitor.
    EXPECT_FALSE(mixer->connect({static_cast<Devices::IDeviceHost*>(&notADevice)}));

    openMonitoringDevice("InputMonitor = 0\n");
    EXPECT_FALSE(device->isDirectMonitorSupported());
    EXPECT_FALSE(device->setInputMonitor(2, 0, 1.0f, 0.5f, true));
    EXPECT_FALSE(connect());
    // Routing then only changes the matrix.
    EXPECT_TRUE(
        mixer->setRouting(1, {2, 0, MixerRouting::kSingleChannel, MixerRouting::kMonitorKind, 1.0f, 0.5f}));
    // Unlike after a terminated device, refresh and setRouting answer true here although connect
    // failed, and still nothing reaches the driver.
    EXPECT_TRUE(mixer->refresh());
    EXPECT_TRUE(sent().empty());
}

TEST_F(AsioMixerDeviceTest, TheDeviceAnswersTrueWhenTheDriverTakesTheRequest)
{
    EXPECT_TRUE(device->isDirectMonitorSupported());
    EXPECT_TRUE(device->setInputMonitor(2, 0, 1.0f, 0.5f, true));
    // Input 0 is inactive with no active input below it, so there is no driver input to name and
    // the device refuses.
    EXPECT_FALSE(device->setInputMonitor(0, 0, 1.0f, 0.5f, true));
    // One call on the device makes one request for one output; sending to both outputs of a pair
    // is the mixer's doing. The refused call left no request.
    EXPECT_EQ(sent(), (std::vector<Request>{{1, 0, kUnity, 1, kCentre}}));
}

TEST_F(AsioMixerDeviceTest, ResolvePortKeepsTheNumbersUnderTheAudioType)
{
    // The type asked for differs from the one expected, which shows that it is replaced and not
    // copied. The mixer has not been connected, so resolving needs no device.
    Devices::MixerPortRef in{MediaType::kVideo, 3, 7};
    Devices::MixerPortRef out;
    EXPECT_TRUE(mixer->resolvePort(out, nullptr, in));
    EXPECT_EQ(out.mediaType, MediaType::kAudio);
    EXPECT_EQ(out.first, 3);
    EXPECT_EQ(out.second, 7);
}
