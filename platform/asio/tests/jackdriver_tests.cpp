// The JACK driver against a running JACK server (scripts/test.sh starts jackd with the dummy
// back end at 48 kHz and 512 frames, and names it in JACK_DEFAULT_SERVER). Without a server the
// tests that need one are skipped, unless ZYK_REQUIRE_JACK is 1, which fails them.
#include "platform/asio/asiodriverlist.h"
#include "platform/asio/jackdriver.h"
#include "platform/asio/tests/privatejackserver.h"

#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace Zyk::Asio
{

namespace
{

// Every eighth block the host writes a single sample of 1 at this frame of output 0; whatever
// comes back on input 0 is matched with the impulse before it.
constexpr int32 kImpulseFrame = 100;
constexpr int64 kImpulseEveryBlocks = 8;

// The host side, reached by the driver's entry points through a file-wide pointer. Everything
// but the buffer infos is shared with JACK's process thread, under lock.
struct TestHost
{
    std::vector<ASIOBufferInfo> infos; // input 0, then output 0
    int32 frames = 0;

    std::mutex lock;
    std::condition_variable changed;
    int32 blocks = 0;
    std::vector<int64> positions;
    std::vector<int32> halves;
    std::vector<int64> systemTimes;
    int64 lastImpulse = -1;
    std::vector<int64> delays;
};

TestHost* host = nullptr;

ASIOTime* bufferSwitchTimeInfo(ASIOTime* params, int32 half, ASIOBool)
{
    const int64 position = asioToInt64(params->timeInfo.samplePosition);
    const auto* in = static_cast<const float*>(host->infos[0].buffers[half]);
    auto* out = static_cast<float*>(host->infos[1].buffers[half]);
    std::lock_guard<std::mutex> guard(host->lock);
    for (int32 i = 0; i < host->frames; i++)
        if (in[i] != 0.0f && host->lastImpulse >= 0)
            host->delays.push_back(position + i - host->lastImpulse);
    std::fill(out, out + host->frames, 0.0f);
    if ((position / host->frames) % kImpulseEveryBlocks == 0)
    {
        out[kImpulseFrame] = 1.0f;
        host->lastImpulse = position + kImpulseFrame;
    }
    host->blocks++;
    host->positions.push_back(position);
    host->halves.push_back(half);
    host->systemTimes.push_back(asioToInt64(params->timeInfo.systemTime));
    host->changed.notify_all();
    return params;
}

void bufferSwitch(int32, ASIOBool) {}

void sampleRateDidChange(ASIOSampleRate) {}

int32 asioMessage(int32 selector, int32 value, void*, double*)
{
    if (selector == kAsioSelectorSupported)
        return value == kAsioSupportsTimeInfo ? 1 : 0;
    return selector == kAsioSupportsTimeInfo ? 1 : 0;
}

constexpr ASIOCallbacks kCallbacks{bufferSwitch, sampleRateDidChange, asioMessage, bufferSwitchTimeInfo};

// A client of the test's own, to read the server's settings and connect the driver's ports.
class ServerClient
{
public:
    ServerClient() { client = jack_client_open("Vantorin test", JackNoStartServer, nullptr); }
    ~ServerClient()
    {
        if (client)
            jack_client_close(client);
    }
    jack_client_t* client = nullptr;
};

class JackDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!JackDriver::isServerRunning({}))
        {
            const char* required = std::getenv("ZYK_REQUIRE_JACK");
            if (required && std::string(required) == "1")
                FAIL() << "no JACK server answers";
            GTEST_SKIP() << "no JACK server answers";
        }
        host = &testHost;
    }
    void TearDown() override
    {
        driver.reset();
        host = nullptr;
    }

    TestHost testHost;
    SharedPtr<JackDriver> driver;
};

} // namespace

TEST_F(JackDriverTest, ListedWhileAServerAnswersAndOpensWithTheServersSettings)
{
    const AsioDriverList list = AsioDriverList::detected();
    const AsioDriverEntry* entry = nullptr;
    for (const AsioDriverEntry* candidate : list.getEntries())
        if (candidate->name == JackDriver::kDriverName)
            entry = candidate;
    ASSERT_NE(entry, nullptr);
    auto opened = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(*entry));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->init(nullptr), ASIOTrue);

    ServerClient server;
    ASSERT_NE(server.client, nullptr);
    int32 inputs = 0, outputs = 0;
    ASSERT_EQ(opened->getChannels(&inputs, &outputs), ASE_OK);
    // Enough inputs for every mixer's measurement microphone, under the program's name.
    EXPECT_EQ(inputs, JackConfig::kDefaultInputs);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(static_cast<JackDriver*>(opened.get())->getPortName(true, 44), "consolo:in_45");
    int32 minSize = 0, maxSize = 0, preferred = 0, granularity = -1;
    ASSERT_EQ(opened->getBufferSize(&minSize, &maxSize, &preferred, &granularity), ASE_OK);
    EXPECT_EQ(preferred, int32(jack_get_buffer_size(server.client)));
    EXPECT_EQ(minSize, preferred);
    EXPECT_EQ(maxSize, preferred);
    const double rate = double(jack_get_sample_rate(server.client));
    ASIOSampleRate driverRate = 0;
    ASSERT_EQ(opened->getSampleRate(&driverRate), ASE_OK);
    EXPECT_EQ(driverRate, rate);
    EXPECT_EQ(opened->canSampleRate(rate), ASE_OK);
    EXPECT_EQ(opened->setSampleRate(rate == 44100.0 ? 48000.0 : 44100.0), ASE_NoClock);
    ASIOChannelInfo info;
    info.channel = 1;
    info.isInput = ASIOTrue;
    ASSERT_EQ(opened->getChannelInfo(&info), ASE_OK);
    EXPECT_STREQ(info.name, "in_2");
    EXPECT_EQ(info.type, ASIOSTFloat32LSB);
    EXPECT_EQ(opened->future(kAsioCanInputMonitor, nullptr), ASE_NotPresent);
    EXPECT_EQ(opened->controlPanel(), ASE_NotPresent);
}

// Output 0 connected to input 0 through the server: an impulse comes back one JACK period later
// (the driver adds no buffering of its own), and the latencies the driver reports add up to
// that. Blocks come at the server's period, one after the other in alternating halves.
TEST_F(JackDriverTest, AnOutputComesBackOnItsConnectedInputOnePeriodLater)
{
    JackConfig config;
    config.clientName = "Vantorin loop test";
    driver = SharedPtr<JackDriver>::adopt(new JackDriver(config));
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    int32 minSize = 0, maxSize = 0, period = 0, granularity = 0;
    ASSERT_EQ(driver->getBufferSize(&minSize, &maxSize, &period, &granularity), ASE_OK);
    ASIOSampleRate rate = 0;
    driver->getSampleRate(&rate);
    testHost.frames = period;
    testHost.infos = {{ASIOTrue, 0, {}}, {ASIOFalse, 0, {}}};
    ASSERT_EQ(driver->createBuffers(testHost.infos.data(), 2, period, &kCallbacks), ASE_OK);
    ASSERT_EQ(driver->start(), ASE_OK);

    ServerClient server;
    ASSERT_NE(server.client, nullptr);
    ASSERT_EQ(jack_connect(server.client, driver->getPortName(false, 0).c_str(),
                           driver->getPortName(true, 0).c_str()),
              0);
    {
        // A generous bound, so that a fault fails the test instead of hanging it.
        std::unique_lock<std::mutex> guard(testHost.lock);
        ASSERT_TRUE(testHost.changed.wait_for(guard, std::chrono::seconds(20),
                                              [&] { return testHost.delays.size() >= 3; }));
    }
    ASSERT_EQ(driver->stop(), ASE_OK);

    std::lock_guard<std::mutex> guard(testHost.lock);
    const int32 blocks = testHost.blocks;
    for (int64 delay : testHost.delays)
        EXPECT_EQ(delay, period);
    int32 inputLatency = -1, outputLatency = -1;
    ASSERT_EQ(driver->getLatencies(&inputLatency, &outputLatency), ASE_OK);
    EXPECT_EQ(inputLatency + outputLatency, period);

    for (int32 i = 0; i < blocks; i++)
    {
        EXPECT_EQ(testHost.positions[size_t(i)], int64(i) * period) << i;
        EXPECT_EQ(testHost.halves[size_t(i)], i % 2) << i;
    }
    // The server's clock paces the blocks: they never come faster than its rate allows.
    const double seconds = double(testHost.systemTimes.back() - testHost.systemTimes.front()) * 1e-9;
    EXPECT_GE(seconds, 0.9 * double(blocks - 1) * period / rate);
    // No block after stop.
    EXPECT_EQ(testHost.blocks, blocks);
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
}

// Without a server nothing is listed and nothing is started; the driver's init says why.
TEST(JackDriverWithoutServer, IsNotListedAndDoesNotOpen)
{
    const std::string serverName = "vantorin-no-such-server";
    EXPECT_FALSE(JackDriver::isServerRunning(serverName));
    JackConfig config;
    config.serverName = serverName;
    auto driver = SharedPtr<JackDriver>::adopt(new JackDriver(config));
    EXPECT_EQ(driver->init(nullptr), ASIOFalse);
    char text[124] = {};
    driver->getErrorMessage(text);
    EXPECT_STREQ(text, "No JACK server answers");
    int32 inputs = 0, outputs = 0;
    EXPECT_EQ(driver->getChannels(&inputs, &outputs), ASE_NotPresent);

    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    const std::string kept = previous ? previous : "";
    ::setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    const AsioDriverList list = AsioDriverList::detected();
    if (previous)
        ::setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
    else
        ::unsetenv("JACK_DEFAULT_SERVER");
    for (const AsioDriverEntry* entry : list.getEntries())
        EXPECT_NE(entry->name, JackDriver::kDriverName);
    EXPECT_FALSE(list.getEntries().empty()); // the loopback driver stays
}

} // namespace Zyk::Asio

namespace Zyk::Asio
{

namespace
{

// The host of a driver whose server goes away: it counts blocks and reset requests.
struct LossHost
{
    std::mutex lock;
    std::condition_variable changed;
    int32 blocks = 0;
    int32 resetRequests = 0;
};

LossHost* lossHost = nullptr;

ASIOTime* countBlock(ASIOTime* params, int32, ASIOBool)
{
    std::lock_guard<std::mutex> guard(lossHost->lock);
    lossHost->blocks++;
    lossHost->changed.notify_all();
    return params;
}

int32 countResetRequests(int32 selector, int32 value, void*, double*)
{
    if (selector == kAsioSelectorSupported)
        return value == kAsioSupportsTimeInfo || value == kAsioResetRequest ? 1 : 0;
    if (selector == kAsioSupportsTimeInfo)
        return 1;
    if (selector == kAsioResetRequest)
    {
        std::lock_guard<std::mutex> guard(lossHost->lock);
        lossHost->resetRequests++;
        lossHost->changed.notify_all();
        return 1;
    }
    return 0;
}

constexpr ASIOCallbacks kLossCallbacks{bufferSwitch, sampleRateDidChange, countResetRequests, countBlock};

// A guard against a hang, far beyond what a server needs to run blocks or to go; no measure of
// speed.
constexpr auto kGiveUpAfter = std::chrono::seconds(20);

} // namespace

// A private server killed by its process id while the driver streams: the driver hears it,
// marks itself lost ("device lost") and asks its host for a reset, once; its stop and the
// disposal of its buffers make no call into the dead client and return; no query answers for
// a server that is gone. A new server under the same name then streams through a new driver.
TEST(JackDriverLossTest, AServerKilledWhileStreamingLeavesALostDriverThatStopsCleanly)
{
    JackTest::PrivateJackServer server("loss");
    if (!server.start())
    {
        const char* required = std::getenv("ZYK_REQUIRE_JACK");
        if (required && std::string(required) == "1")
            FAIL() << "jackd did not start:\n" << server.readLog();
        GTEST_SKIP() << "jackd did not start:\n" << server.readLog();
    }
    for (const bool killed : {true, false})
    {
        SCOPED_TRACE(killed ? "the first server, killed" : "a new server");
        LossHost host;
        lossHost = &host;
        JackConfig config;
        config.serverName = server.getName();
        config.clientName = "consolo-loss";
        config.inputs = 1;
        config.outputs = 1;
        auto driver = SharedPtr<JackDriver>::adopt(new JackDriver(config));
        ASSERT_EQ(driver->init(nullptr), ASIOTrue);
        int32 smallest = 0, largest = 0, size = 0, granularity = 0;
        ASSERT_EQ(driver->getBufferSize(&smallest, &largest, &size, &granularity), ASE_OK);
        ASIOBufferInfo infos[2] = {{ASIOTrue, 0, {}}, {ASIOFalse, 0, {}}};
        ASSERT_EQ(driver->createBuffers(infos, 2, size, &kLossCallbacks), ASE_OK);
        ASSERT_EQ(driver->start(), ASE_OK);
        {
            std::unique_lock<std::mutex> guard(host.lock);
            ASSERT_TRUE(host.changed.wait_for(guard, kGiveUpAfter, [&] { return host.blocks >= 20; }))
                << "the server runs no blocks";
        }
        EXPECT_FALSE(driver->isLost());
        if (!killed)
        {
            EXPECT_EQ(driver->stop(), ASE_OK);
            EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
            EXPECT_EQ(host.resetRequests, 0);
            break;
        }

        server.kill();
        {
            std::unique_lock<std::mutex> guard(host.lock);
            ASSERT_TRUE(host.changed.wait_for(guard, kGiveUpAfter, [&] { return host.resetRequests > 0; }))
                << "the host heard nothing of the server's end";
        }
        EXPECT_TRUE(driver->isLost());
        char text[124] = {};
        driver->getErrorMessage(text);
        EXPECT_STREQ(text, JackDriver::kDeviceLost);
        EXPECT_EQ(driver->getBufferSize(&smallest, &largest, &size, &granularity), ASE_NotPresent);
        ASIOSampleRate rate = 0;
        EXPECT_EQ(driver->getSampleRate(&rate), ASE_NotPresent);
        EXPECT_EQ(driver->stop(), ASE_OK);
        EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
        EXPECT_EQ(driver->start(), ASE_NotPresent) << "a lost driver does not stream again";
        const int32 blocksAtStop = host.blocks;
        driver.reset();
        EXPECT_EQ(host.blocks, blocksAtStop);
        EXPECT_EQ(host.resetRequests, 1);
        lossHost = nullptr;
        ASSERT_FALSE(JackDriver::isServerRunning(server.getName()));
        ASSERT_TRUE(server.start()) << "a new server under the same name:\n" << server.readLog();
    }
    lossHost = nullptr;
}

} // namespace Zyk::Asio
