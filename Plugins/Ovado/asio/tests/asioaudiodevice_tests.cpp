// The audio device over the loopback driver: what initialize reads, latencies and rates, every
// sample type both ways, timing flags, the driver's messages, and stop against a block that runs
// on another thread.
#include "asiotesthost.h"
#include "platform/asio/jackdriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace Zyk;
using namespace Zyk::Asio;
using namespace AsioTest;
using Devices::PortInfo;
using Devices::ProcessTimeInfo;

namespace
{

class AsioAudioDeviceTest : public DeviceFixture
{
protected:
    // Prepared and started in manual mode with the first two channels of each side active.
    void startManual(const std::string& values)
    {
        // With the manual clock, blocks come from the test's own tick calls, so their number and
        // order are fixed. A failed ASSERT here returns from this helper only; the calling test
        // goes on.
        ASSERT_EQ(openDevice("ManualClock = 1\n" + values), kResultOk);
        ASSERT_EQ(device->prepare(), kResultOk);
        ASSERT_EQ(device->start(), kResultOk);
    }

    // The flags of each block the host has processed, in order of arrival, so that a test can
    // compare a whole run in one expectation.
    std::vector<int32> flagsSeen() const
    {
        std::vector<int32> flags;
        for (const ProcessTimeInfo& block : host.blocks)
            flags.push_back(block.flags);
        return flags;
    }
    std::vector<int64> positionsSeen() const
    {
        std::vector<int64> positions;
        for (const ProcessTimeInfo& block : host.blocks)
            positions.push_back(block.samplePosition);
        return positions;
    }

    // Free callback sets of the driver manager, counted by taking them all and giving them back.
    static int32 freeCallbackSets()
    {
        // One target per set, so that each release below names exactly the set that its own
        // acquire bound. The callbacks do nothing because no driver is given these sets.
        struct Nobody : AsioCallbackTarget
        {
            void bufferSwitch(int32, ASIOBool) override {}
            void sampleRateDidChange(ASIOSampleRate) override {}
            int32 asioMessage(int32, int32, void*, double*) override { return 0; }
            ASIOTime* bufferSwitchTimeInfo(ASIOTime* params, int32, ASIOBool) override { return params; }
        } nobody[AsioDriverManager::kCallbackSlots];
        int32 count = 0;
        // The bound is tested before the acquire, which keeps the index inside the array when all
        // ten sets are free. Otherwise the loop ends at the first null, and count is the number of
        // sets taken.
        while (count < AsioDriverManager::kCallbackSlots &&
               AsioDriverManager::acquireCallbacks(&nobody[count]))
            count++;
        // Without this the sets would stay bound module-wide, and a later prepare would find none.
        for (int32 i = 0; i < count; i++)
            AsioDriverManager::releaseCallbacks(&nobody[i]);
        return count;
    }
};

} // namespace

TEST_F(AsioAudioDeviceTest, InitializeReadsChannelsRatesInTheProbedOrderAndThePreferredSize)
{
    // The rates are listed out of order on purpose, and 11025 is among them, to tell the device's
    // own probing order from the order in the driver's settings.
    ASSERT_EQ(openDevice("Inputs = 4\nOutputs = 2\nBufferSize = 256\n"
                         "SampleRates = \"48000, 384000, 11025, 32000, 44100\"\n"),
              kResultOk);
    ASSERT_EQ(device->countInputPorts(MediaType::kAudio), 4);
    ASSERT_EQ(device->countOutputPorts(MediaType::kAudio), 2);
    PortInfo info;
    ASSERT_TRUE(device->getInputPortInfo(info, 2, MediaType::kAudio));
    EXPECT_EQ(info.name.toUtf8(), "Loop In 3");
    // Port 2 is the third channel, beyond the two that are active at the start, so it carries
    // neither flag.
    EXPECT_EQ(info.flags, 0u);
    ASSERT_TRUE(device->getInputPortInfo(info, 1, MediaType::kAudio));
    EXPECT_EQ(info.flags, uint32(PortInfo::kActive | PortInfo::kDefault));
    ASSERT_TRUE(device->getOutputPortInfo(info, 0, MediaType::kAudio));
    EXPECT_EQ(info.name.toUtf8(), "Loop Out 1");
    EXPECT_EQ(info.flags, uint32(PortInfo::kActive | PortInfo::kDefault));

    std::vector<double> rates;
    for (int32 i = 0; i < device->countSampleRates(); i++)
        rates.push_back(device->getSampleRateAt(i));
    // Ascending, whatever the driver's order. 11025 is missing although the driver offers it,
    // because the device lists only the rates it probes for.
    EXPECT_EQ(rates, (std::vector<double>{32000, 44100, 48000, 384000}));
    EXPECT_EQ(device->countBufferSizes(), 1);
    EXPECT_EQ(device->getBufferSizeAt(0), 256);
    EXPECT_EQ(device->getBufferSize(), 256);
    EXPECT_EQ(device->setBufferSize(256), kResultOk);
    // The one size on offer is the only one accepted: 256 succeeds although nothing changes, while
    // 512 is refused.
    EXPECT_EQ(device->setBufferSize(512), kResultFalse);
    EXPECT_EQ(device->getBitDepth(), 32);
    EXPECT_TRUE(device->hasControlPanel());
    EXPECT_EQ(device->showControlPanel(), kResultOk);
}

TEST_F(AsioAudioDeviceTest, TwoInputsWithoutOutputsWarnAndSucceed)
{
    // Warnings left by earlier tests are dropped first, so that the one read below comes from this
    // open.
    DebugClearWarnings();
    ASSERT_EQ(openDevice("Inputs = 2\nOutputs = 0\n"), kResultOk);
    EXPECT_EQ(lastWarning(), "No outputs found in ASIO driver");
    EXPECT_EQ(device->countInputPorts(MediaType::kAudio), 2);
}

TEST_F(AsioAudioDeviceTest, WithoutADriverTheDeviceAnswersItsFallbacks)
{
    ASSERT_EQ(openDevice(""), kResultOk);
    // The driver is open already: a second device of it gets none.
    auto second = SharedPtr<AsioAudioDevice>::adopt(new AsioAudioDevice(driverID()));
    DebugClearWarnings();
    // The manager keeps one instance per driver and answers null for a class that is already open,
    // so this device stays without a driver for the rest of the test.
    EXPECT_EQ(second->initialize(nullptr), kResultFalse);
    EXPECT_EQ(lastWarning(), "Could not create ASIO driver instance");
    EXPECT_EQ(second->prepare(), kResultFalse);
    EXPECT_EQ(second->getSampleRate(), 44100.0);
    EXPECT_EQ(second->setSampleRate(48000.0), kResultFalse);
    // The fallback is the same as for a driver that reports 0: two buffers.
    EXPECT_EQ(second->getInputLatency(), 2 * second->getBufferSize());
    EXPECT_FALSE(second->isDirectMonitorSupported());
    // Terminating a device that never got a driver still succeeds.
    EXPECT_EQ(second->terminate(), kResultOk);
}

TEST_F(AsioAudioDeviceTest, LatenciesAreJudgedAgainstTheBufferSize)
{
    struct Case
    {
        int32 reported;
        int32 expected;
    };
    // At least one buffer is answered as it is, 0 as two buffers, anything between as one.
    const Case cases[] = {{0, 512}, {100, 256}, {255, 256}, {256, 256}, {700, 700}};
    // Each round opens the device again with other settings. With buffers of 256, a reported 0
    // becomes 2 * 256 = 512, 100 and 255 are raised to 256, and 256 and 700 pass unchanged; 255
    // and 256 sit on either side of the limit.
    for (const Case& c : cases)
    {
        ASSERT_EQ(openDevice("BufferSize = 256\nInputLatency = " + std::to_string(c.reported) +
                             "\nOutputLatency = " + std::to_string(c.reported) + "\n"),
                  kResultOk);
        EXPECT_EQ(device->getInputLatency(), c.expected) << c.reported;
        EXPECT_EQ(device->getOutputLatency(), c.expected) << c.reported;
    }
}

TEST_F(AsioAudioDeviceTest, ARefusedRateLeavesTheDriverAtTheFirstOfferedRate)
{
    ASSERT_EQ(openDevice("SampleRates = \"44100, 48000\"\nSampleRate = 48000\n"), kResultOk);
    ASSERT_EQ(device->countSampleRates(), 2);
    EXPECT_EQ(device->getSampleRate(), 48000.0);
    EXPECT_EQ(device->setSampleRate(11025.0), kResultFalse);
    // The driver is asked directly, since the point is the state it was left in and not what the
    // device remembers.
    ASIOSampleRate driverRate = 0;
    loopback()->getSampleRate(&driverRate);
    // The refusal does not restore the earlier 48000: the driver ends at 44100, the first rate in
    // its list. A caller that wants the old rate back has to set it again, as the next lines do.
    EXPECT_EQ(driverRate, 44100.0);
    EXPECT_EQ(device->setSampleRate(48000.0), kResultOk);
    EXPECT_EQ(device->getSampleRate(), 48000.0);
}

// Output 0 is played back into input 0 one block later; the host writes a ramp and reads it back.
TEST_F(AsioAudioDeviceTest, EverySampleTypeConvertsBothWaysAtBothPrecisions)
{
    struct Case
    {
        ASIOSampleType type;
        int32 bitDepth;
        double tolerance; // -1: no converter, the input stays as it was
    };
    // The tolerance for 16 and 24 bits is two quantisation steps: 2 / 32768 = 1 / 16384 and 2 /
    // 8388608 = 1 / 4194304. The 32-bit integer and the floating-point types are limited by float
    // arithmetic instead. The last two types have no converter, yet still report a depth of 32.
    const Case cases[] = {
        {ASIOSTInt16MSB, 16, 1.0 / 16384},   {ASIOSTInt24MSB, 24, 1.0 / 4194304},
        {ASIOSTInt32MSB, 32, 1e-6},          {ASIOSTFloat32MSB, 32, 1e-7},
        {ASIOSTFloat64MSB, 64, 1e-7},        {ASIOSTInt16LSB, 16, 1.0 / 16384},
        {ASIOSTInt24LSB, 24, 1.0 / 4194304}, {ASIOSTInt32LSB, 32, 1e-6},
        {ASIOSTFloat32LSB, 32, 1e-7},        {ASIOSTFloat64LSB, 64, 1e-7},
        {ASIOSTInt32MSB16, 32, -1},          {ASIOSTInt32LSB24, 32, -1},
    };
    constexpr int32 kFrames = 64;
    for (const Case& c : cases)
        for (int32 precision : {0, 1})
        {
            SCOPED_TRACE("type " + std::to_string(c.type) + " precision " + std::to_string(precision));
            ASSERT_EQ(
                openDevice("ManualClock = 1\nBufferSize = 64\nSampleType = " + std::to_string(c.type) + "\n"),
                kResultOk);
            EXPECT_EQ(device->getBitDepth(), c.bitDepth);
            // Output 0 returns at input 0 with gain 1.0, so any difference beyond the tolerance
            // comes from the two conversions.
            loopback()->setInputSource(0, {LoopbackConfig::Source::kOutput, 0, 1.0, 0});
            ASSERT_EQ(device->prepare(), kResultOk);
            // Switching precision while prepared rebinds every active port's buffer.
            ASSERT_EQ(device->setPrecision(precision), kResultOk);
            std::vector<double> heard;
            host.blocks.clear();
            host.onProcess = [&](const ProcessTimeInfo&, const Devices::PortBufferSet& ports)
            {
                EXPECT_EQ(ports.precision, precision);
                EXPECT_EQ(ports.frames, kFrames);
                // Emptied in every block, so that after two ticks it holds only what the second
                // block heard.
                heard.clear();
                for (int32 i = 0; i < kFrames; i++)
                {
                    // The ramp runs from -0.375 at frame 0 to about 0.363 at frame 63. It covers
                    // both signs, stays clear of full scale, and differs in every frame, so
                    // swapped or shifted samples show up.
                    const double value = 0.75 * (double(i) / kFrames - 0.5);
                    void* in = ports.inputs[0].channels[0];
                    void* out = ports.outputs[0].channels[0];
                    if (precision == 1)
                    {
                        heard.push_back(static_cast<double*>(in)[i]);
                        static_cast<double*>(out)[i] = value;
                    }
                    else
                    {
                        heard.push_back(static_cast<float*>(in)[i]);
                        static_cast<float*>(out)[i] = float(value);
                    }
                }
            };
            ASSERT_EQ(device->start(), kResultOk);
            // Precision can change while the device is prepared but not while it runs, since the
            // change rebinds the buffers that the blocks use.
            EXPECT_EQ(device->setPrecision(1 - precision), kResultFailed);
            // Two ticks are needed because of the loop's delay: the first block writes the ramp,
            // the second reads it back.
            ASSERT_TRUE(loopback()->tick());
            ASSERT_TRUE(loopback()->tick());
            ASSERT_EQ(host.blocks.size(), 2u);
            for (int32 i = 0; i < kFrames; i++)
            {
                // A type without a converter must leave the input at exactly 0: the tolerance of
                // -1 is raised to 0 in the comparison below.
                const double expected = c.tolerance < 0 ? 0.0 : 0.75 * (double(i) / kFrames - 0.5);
                EXPECT_NEAR(heard[size_t(i)], expected, std::max(c.tolerance, 0.0)) << i;
            }
            // The callback refers to locals of this loop by reference, so it must be gone before
            // they are. The manual clock guarantees that no block comes between here and stop.
            host.onProcess = nullptr;
            EXPECT_EQ(device->stop(), kResultOk);
            EXPECT_EQ(device->dispose(), kResultOk);
        }
}

TEST_F(AsioAudioDeviceTest, PrecisionOutsideFloatAndDoubleIsRefused)
{
    ASSERT_EQ(openDevice(""), kResultOk);
    EXPECT_TRUE(device->isPrecisionSupported(1));
    EXPECT_FALSE(device->isPrecisionSupported(2));
    // Precision 0 is 32-bit float and 1 is double; there is no third value.
    EXPECT_EQ(device->setPrecision(2), Devices::kInvalidArgument);
    EXPECT_EQ(device->setPrecision(0), kResultOk);
    EXPECT_EQ(device->getPrecision(), 0);
}

TEST_F(AsioAudioDeviceTest, OnlyActivePortsGetBuffersAndConvertIntoTheirOwnEntries)
{
    ASSERT_EQ(openDevice("ManualClock = 1\nInputs = 4\nOutputs = 4\nBufferSize = 32\n"), kResultOk);
    loopback()->setInputSource(0, {LoopbackConfig::Source::kOutput, 1, 1.0, 0});
    loopback()->setInputSource(2, {LoopbackConfig::Source::kOutput, 3, 0.5, 0});
    loopback()->setInputSource(3, {LoopbackConfig::Source::kTestSignal, 0, 1.0, 0});
    // The outputs come first, then the inputs: outputs 1 and 3 and inputs 0, 2 and 3 are active.
    // The null checks below follow from this.
    setActive({0, 1, 0, 1}, {1, 0, 1, 1});
    ASSERT_EQ(device->prepare(), kResultOk);
    float heard[4] = {};
    host.onProcess = [&](const ProcessTimeInfo&, const Devices::PortBufferSet& ports)
    {
        // Inactive ports keep their place in the set, so an index here is the device's port index.
        // Only the channel pointer of an inactive port is null, and a host has to test it before
        // use.
        ASSERT_EQ(ports.inputCount, 4);
        ASSERT_EQ(ports.outputCount, 4);
        for (int32 i = 0; i < 4; i++)
        {
            EXPECT_EQ(ports.inputs[i].channelCount, 1);
            EXPECT_EQ(ports.outputs[i].channelCount, 1);
        }
        EXPECT_EQ(ports.inputs[1].channels[0], nullptr);
        EXPECT_EQ(ports.outputs[0].channels[0], nullptr);
        EXPECT_EQ(ports.outputs[2].channels[0], nullptr);
        // One frame is enough to judge, because the outputs are constant over the block. The
        // second block overwrites what the first one heard.
        for (int32 i : {0, 2, 3})
            heard[i] = static_cast<float*>(ports.inputs[i].channels[0])[5];
        for (int32 frame = 0; frame < 32; frame++)
        {
            static_cast<float*>(ports.outputs[1].channels[0])[frame] = 0.25f;
            static_cast<float*>(ports.outputs[3].channels[0])[frame] = 0.5f;
        }
    };
    ASSERT_EQ(device->start(), kResultOk);
    loopback()->tick();
    loopback()->tick();
    EXPECT_NEAR(heard[0], 0.25f, 1e-6);
    // Output 3 plays 0.5 and the loop halves it, giving 0.25. Were the active ports matched to the
    // wrong entries, this and the line above would not both hold, since input 0 gets its 0.25 from
    // output 1 at full gain.
    EXPECT_NEAR(heard[2], 0.25f, 1e-6);
    EXPECT_NE(heard[3], 0.0f);
}

TEST_F(AsioAudioDeviceTest, APositionThatIsAlwaysZeroIsCountedByTheDeviceWithoutGaps)
{
    startManual("BufferSize = 128\n");
    loopback()->setPositionAlwaysZero(true);
    for (int32 i = 0; i < 4; i++)
        loopback()->tick();
    // The device adds one buffer of 128 per block and starts from 0. As these positions follow
    // each other without a jump, no block is flagged.
    EXPECT_EQ(positionsSeen(), (std::vector<int64>{0, 128, 256, 384}));
    EXPECT_EQ(flagsSeen(), (std::vector<int32>{0, 0, 0, 0}));
}

TEST_F(AsioAudioDeviceTest, AnOverloadFlagsTheNextBlockButNotTheFirstAfterPrepare)
{
    startManual("");
    // Taken up by the first block, which skips the test: the overload shows in the second.
    loopback()->injectOverload();
    loopback()->tick();
    loopback()->tick();
    loopback()->tick();
    loopback()->injectOverload();
    loopback()->tick();
    loopback()->tick();
    // The second overload is injected before the fourth tick and shows in that same block. Each
    // overload flags one block only.
    EXPECT_EQ(flagsSeen(), (std::vector<int32>{0, 1, 0, 1, 0}));
    // An overload does not disturb the count: the positions still advance by one buffer of 512,
    // including across the flagged blocks.
    EXPECT_EQ(positionsSeen(), (std::vector<int64>{0, 512, 1024, 1536, 2048}));
}

// A driver's time records as the driver passes them: positions with a gap, nanosecond times,
// and rates narrowed to 32-bit float (0 for "unknown").
TEST_F(AsioAudioDeviceTest, TimeInfoFromTheDriversRecords)
{
    startManual("BufferSize = 256\n");
    ASSERT_EQ(device->getSampleRate(), 48000.0);
    struct Step
    {
        int64 position;
        int64 nanoseconds;
        double rate;
        int32 flags;
        int64 seenPosition;
        double seenRate;
    };
    // With buffers of 256 the next position is expected 256 on. 5000 is the first block and sets
    // the start without a flag; 5256 follows on; 6000 comes where 5512 was due and is flagged;
    // 6256 follows on again. The second row's time needs more than 32 bits, about 4.29 seconds, so
    // a lost upper half would be noticed. Its unknown rate is replaced by the device's 48000.
    const Step steps[] = {
        {5000, 1'500'000'000, 44100.1, 0, 5000, double(44100.1f)},
        {5256, 0x1'0000'0000, 0.0, 0, 5256, 48000.0},
        {6000, 0, 48000.0, 1, 6000, 48000.0},
        {6256, 0, 48000.0, 0, 6256, 48000.0},
        {0, 0, 48000.0, 1, 0, 48000.0}, // no position: the device's own count, from 0
    };
    for (const Step& step : steps)
    {
        ASIOTime time;
        time.timeInfo.samplePosition = asioFromInt64(step.position);
        time.timeInfo.systemTime = asioFromInt64(step.nanoseconds);
        time.timeInfo.sampleRate = step.rate;
        // The callback is called directly, on this thread, without the driver's clock. It must
        // hand back the very record it was given.
        EXPECT_EQ(device->bufferSwitchTimeInfo(&time, 0, ASIOTrue), &time);
    }
    ASSERT_EQ(host.blocks.size(), 5u);
    for (size_t i = 0; i < 5; i++)
    {
        EXPECT_EQ(host.blocks[i].flags, steps[i].flags) << i;
        EXPECT_EQ(host.blocks[i].samplePosition, steps[i].seenPosition) << i;
        EXPECT_EQ(host.blocks[i].sampleRate, steps[i].seenRate) << i;
        // The driver counts nanoseconds, the host gets seconds.
        EXPECT_DOUBLE_EQ(host.blocks[i].systemTime, double(steps[i].nanoseconds) * 1e-9) << i;
    }
    // A half index the driver cannot have is passed over.
    ASIOTime time;
    // A driver has two buffer halves, 0 and 1, so index 2 must reach neither the buffers nor the
    // host.
    device->bufferSwitchTimeInfo(&time, 2, ASIOTrue);
    EXPECT_EQ(host.blocks.size(), 5u);
}

TEST_F(AsioAudioDeviceTest, AResetRequestAsksTheHostAndFreezesTheRateUntilTheNextPrepare)
{
    startManual("");
    ASSERT_EQ(device->getSampleRate(), 48000.0);
    loopback()->injectResetRequest();
    loopback()->tick();
    EXPECT_EQ(host.resets, 1);
    // The driver is not asked while it resets.
    loopback()->setSampleRate(44100.0);
    // The driver already runs at 44100 here. The device answers with the last rate it knew,
    // because a driver in the middle of a reset is not to be called.
    EXPECT_EQ(device->getSampleRate(), 48000.0);
    ASSERT_EQ(device->stop(), kResultOk);
    ASSERT_EQ(device->dispose(), kResultOk);
    // This prepare ends the frozen state, so the next question reaches the driver again.
    ASSERT_EQ(device->prepare(), kResultOk);
    EXPECT_EQ(device->getSampleRate(), 44100.0);
}

TEST_F(AsioAudioDeviceTest, ARateChangeTellsTheHostAndAsksForAReset)
{
    startManual("");
    loopback()->injectRateChange(44100.0);
    loopback()->tick();
    EXPECT_EQ(host.changedRates, (std::vector<float>{44100.0f}));
    // A changed rate counts as a reason to start over, so the host gets a reset request in
    // addition to the new rate.
    EXPECT_EQ(host.resets, 1);
    // The block of that same tick already carries the new rate.
    EXPECT_EQ(host.blocks.back().sampleRate, 44100.0);
}

TEST_F(AsioAudioDeviceTest, DriverMessagesAndTheirAnswers)
{
    ASSERT_EQ(openDevice(""), kResultOk);
    struct Case
    {
        int32 selector;
        int32 value;
        int32 answer;
    };
    // For kAsioSelectorSupported the value names the selector being asked about; in the other rows
    // it is unused. Support and answer are separate: an overload is supported, yet the message
    // itself returns 0. An unknown selector such as 99 is answered with 0.
    const Case cases[] = {
        {kAsioSelectorSupported, kAsioEngineVersion, 1},
        {kAsioSelectorSupported, kAsioResetRequest, 1},
        {kAsioSelectorSupported, kAsioBufferSizeChange, 0},
        {kAsioSelectorSupported, kAsioResyncRequest, 1},
        {kAsioSelectorSupported, kAsioLatenciesChanged, 1},
        {kAsioSelectorSupported, kAsioSupportsTimeInfo, 1},
        {kAsioSelectorSupported, kAsioSupportsTimeCode, 0},
        {kAsioSelectorSupported, kAsioSupportsInputMonitor, 1},
        {kAsioSelectorSupported, kAsioOverload, 1},
        {kAsioEngineVersion, 0, 2},
        {kAsioBufferSizeChange, 0, 0},
        {kAsioLatenciesChanged, 0, 1},
        {kAsioSupportsTimeInfo, 0, 1},
        {kAsioSupportsTimeCode, 0, 0},
        {kAsioSupportsInputMonitor, 0, 1},
        {kAsioOverload, 0, 0},
        {99, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->asioMessage(c.selector, c.value, nullptr, nullptr), c.answer)
            << c.selector << " " << c.value;
    // Exactly one: the table sends kAsioLatenciesChanged once as a message, and merely asking
    // whether it is supported must not reach the host.
    EXPECT_EQ(host.latencyChanges, 1);
    DebugClearWarnings();
    // A resync request is only noted as a warning and answered with 0, although the device lists
    // the selector as supported.
    EXPECT_EQ(device->asioMessage(kAsioResyncRequest, 0, nullptr, nullptr), 0);
    EXPECT_EQ(lastWarning(), "ASIO resync request");
    EXPECT_EQ(device->asioMessage(kAsioResetRequest, 0, nullptr, nullptr), 1);
    // The earlier question about kAsioResetRequest asked the host for nothing, so this is the
    // first and only reset.
    EXPECT_EQ(host.resets, 1);
}

TEST_F(AsioAudioDeviceTest, WithoutActivePortsPrepareFailsAndDisposeStillFreesTheCallbackSet)
{
    ASSERT_EQ(openDevice(""), kResultOk);
    setActive({0, 0}, {0, 0});
    DebugClearWarnings();
    EXPECT_EQ(device->prepare(), kResultFalse);
    EXPECT_EQ(lastWarning(), "No active ports for ASIO driver");
    // prepare binds its callback set before it finds that no port is active, and does not give it
    // back on failure: 9 of the 10 sets are free. A failed prepare therefore still needs a
    // dispose.
    EXPECT_EQ(freeCallbackSets(), AsioDriverManager::kCallbackSlots - 1);
    EXPECT_EQ(device->dispose(), kResultOk);
    EXPECT_EQ(freeCallbackSets(), AsioDriverManager::kCallbackSlots);
}

TEST_F(AsioAudioDeviceTest, AFormatWithoutBuffersFailsPrepare)
{
    // A sample type the driver cannot make buffers of; the device reads it as 16-bit samples.
    ASSERT_EQ(openDevice("SampleType = 5\n"), kResultOk);
    EXPECT_EQ(device->getBitDepth(), 32);
    DebugClearWarnings();
    EXPECT_EQ(device->prepare(), kResultFalse);
    EXPECT_EQ(lastWarning(), "Buffer creation failed for ASIO driver");
    // A device whose prepare failed has no buffers to stream with, so start refuses.
    EXPECT_EQ(device->start(), kResultFalse);
}

TEST_F(AsioAudioDeviceTest, ABufferSwitchWithoutTimeRecordAsksTheDriverForPositionAndRate)
{
    startManual("OutputReady = 0\n");
    loopback()->tick();
    EXPECT_EQ(host.blocks.size(), 1u);
    // The plain callback carries no time record, which makes the device query the driver itself.
    // The first tick used half 0, so this call passes the other one.
    device->bufferSwitch(1, ASIOTrue);
    ASSERT_EQ(host.blocks.size(), 2u);
    EXPECT_EQ(host.blocks[1].samplePosition, 512); // counted: the driver's position was 0
    EXPECT_EQ(host.blocks[1].sampleRate, 48000.0);
}

namespace
{

// Pauses the first block counted on the driver's thread until the test lets it go; stop's
// wait steps are counted and, when asked, let the paused block go and then wait as stop does.
class PausingHooks : public AsioAudioDevice::StreamingHooks
{
public:
    // Runs on the thread that delivers the block. The lock is given up while waiting, so release
    // can be called from the test's thread meanwhile.
    void blockCounted() override
    {
        std::unique_lock<std::mutex> guard(lock);
        // Later blocks pass straight through.
        if (pausedOnce)
            return;
        pausedOnce = paused = true;
        changed.notify_all();
        // The condition is tested before sleeping, so a release made beforehand lets the first
        // block pass without a pause.
        changed.wait(guard, [this] { return released; });
        paused = false;
    }
    // Runs on the thread that called stop, once for each step of its wait.
    void stopWaitStep() override
    {
        waitSteps++;
        if (releaseWhileStopWaits)
        {
            release();
            // The base class does the real waiting, which gives the released block time to leave
            // before stop looks again.
            StreamingHooks::stopWaitStep();
        }
    }

    // To be called before release: once the block has been let go, paused is soon false again and
    // this wait might never end.
    void waitUntilPaused()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return paused; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }

    int32 waitSteps = 0; // stop's thread only
    // When false, a step neither frees the block nor sleeps, so stop uses up all its steps at once
    // and the timeout can be tested without delay.
    bool releaseWhileStopWaits = true;

private:
    std::mutex lock;
    std::condition_variable changed;
    bool pausedOnce = false;
    bool paused = false;
    bool released = false;
};

} // namespace

// A tick on another thread is counted in flight and paused before it tests "running"; stop,
// on this thread, clears running and must wait for it; let go, it leaves without processing.
TEST_F(AsioAudioDeviceTest, StopWaitsForABlockInFlightWhichThenLeavesWithoutProcessing)
{
    startManual("");
    PausingHooks hooks;
    device->setStreamingHooks(&hooks);
    bool ticked = false;
    std::thread driverThread([&] { ticked = loopback()->tick(); });
    // stop may only be called once the block is known to be counted; otherwise it could find
    // nothing to wait for and the test would prove nothing.
    hooks.waitUntilPaused();
    EXPECT_EQ(device->stop(), kResultOk);
    // Only a lower bound, since the number of steps depends on how soon the other thread gets to
    // run.
    EXPECT_GE(hooks.waitSteps, 1); // stop saw the block and waited
    // Already released by the first wait step. Repeating it does no harm, and keeps join from
    // hanging if stop never waited.
    hooks.release();
    driverThread.join();
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(host.blocks.empty());
    EXPECT_FALSE(device->isRunning());
    // The hooks live on this stack and the device outlives them, so the device has to drop its
    // pointer.
    device->setStreamingHooks(nullptr);
}

// A block that comes after stop returned (a driver that keeps calling back) leaves at once.
TEST_F(AsioAudioDeviceTest, ABlockAfterStopLeavesAtOnceWithoutProcessing)
{
    startManual("");
    loopback()->tick();
    ASSERT_EQ(host.blocks.size(), 1u);
    PausingHooks hooks;
    // Released in advance, because nobody would be there to free the late block before the join.
    hooks.release();
    device->setStreamingHooks(&hooks);
    ASSERT_EQ(device->stop(), kResultOk);
    EXPECT_FALSE(loopback()->tick()); // the driver itself has stopped
    // Stands in for a driver that ignores its stop: the callback is entered directly, past the
    // driver's own check.
    std::thread driverThread([&] { device->bufferSwitch(1, ASIOTrue); });
    driverThread.join();
    EXPECT_EQ(host.blocks.size(), 1u);
    // Nothing stayed counted: another stop has nothing to wait for.
    EXPECT_EQ(device->stop(), kResultOk);
    // Had the late block left its count raised, the stop above would have taken at least one wait
    // step.
    EXPECT_EQ(hooks.waitSteps, 0);
    device->setStreamingHooks(nullptr);
}

// A stop whose wait runs out reports failure; dispose then keeps every buffer the block may still
// touch, and start refuses, until the block has left and a later stop finds nothing counted.
TEST_F(AsioAudioDeviceTest, AStopThatTimesOutFailsAndKeepsTheBuffers)
{
    startManual("");
    loopback()->tick();
    // The device's own buffer set as the first block saw it, kept to look into it after the
    // refused dispose.
    const Devices::PortBufferSet* ports = host.lastPorts;
    ASSERT_NE(ports, nullptr);
    PausingHooks hooks;
    hooks.releaseWhileStopWaits = false;
    // Set after the first tick, so that the block to be held is the second one.
    device->setStreamingHooks(&hooks);
    std::thread driverThread([&] { loopback()->tick(); });
    hooks.waitUntilPaused();
    DebugClearWarnings();
    EXPECT_EQ(device->stop(), kResultFalse);
    // The whole allowance was used, which shows that stop gave up by running out of steps and not
    // for another reason.
    EXPECT_EQ(hooks.waitSteps, AsioAudioDevice::kStopWaitSteps);
    EXPECT_EQ(lastWarning(), "ASIO driver stop timed out: a buffer switch is still running");
    // A failed stop still ends the running state; this is what makes the held block leave without
    // processing once it is let go.
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(device->dispose(), kResultFalse);
    EXPECT_EQ(device->start(), kResultFalse);
    // Still the block's to use (AddressSanitizer would report a freed one).
    ASSERT_NE(ports->inputs[0].channels[0], nullptr);
    EXPECT_EQ(static_cast<float*>(ports->inputs[0].channels[0])[0], 0.0f);

    hooks.release();
    driverThread.join();
    // Still the one block from before the hooks: the held block found the device no longer
    // running.
    EXPECT_EQ(host.blocks.size(), 1u);
    // Cleared so that the check below counts the second stop alone.
    hooks.waitSteps = 0;
    EXPECT_EQ(device->stop(), kResultOk);
    EXPECT_EQ(hooks.waitSteps, 0);
    EXPECT_EQ(device->dispose(), kResultOk);
    device->setStreamingHooks(nullptr);
}

// The driver's own thread at the sample rate's pace: blocks arrive, and none after stop.
TEST_F(AsioAudioDeviceTest, RealTimeStreamingEndsWithStop)
{
    // No manual clock here, so the driver calls back from a thread of its own.
    ASSERT_EQ(openDevice("BufferSize = 64\n"), kResultOk);
    loopback()->setInputSource(0, {LoopbackConfig::Source::kOutput, 0, 1.0, 0});
    ASSERT_EQ(device->prepare(), kResultOk);
    std::mutex lock;
    std::condition_variable enough;
    int32 count = 0;
    host.onProcess = [&](const ProcessTimeInfo&, const Devices::PortBufferSet& ports)
    {
        for (int32 i = 0; i < ports.frames; i++)
            static_cast<float*>(ports.outputs[0].channels[0])[i] = 0.5f;
        // This lambda runs on the driver's thread while the test waits on its own, so the count
        // they share is changed under the lock.
        std::lock_guard<std::mutex> guard(lock);
        count++;
        enough.notify_all();
    };
    ASSERT_EQ(device->start(), kResultOk);
    {
        std::unique_lock<std::mutex> guard(lock);
        enough.wait(guard, [&] { return count >= 10; });
    }
    ASSERT_EQ(device->stop(), kResultOk);
    // Read only after stop has succeeded: until then the driver's thread may still be adding
    // blocks.
    const size_t blocks = host.blocks.size();
    EXPECT_GE(blocks, 10u);
    // The driver's thread may switch before start has set running; those blocks are dropped.
    const int64 dropped = loopback()->getSwitchCount() - int64(blocks);
    EXPECT_GE(dropped, 0);
    for (size_t i = 1; i < blocks; i++)
    {
        // The driver counts dropped switches too, so they shift the positions. With 2 dropped, the
        // block at index 1 was the fourth switch and starts at (1 + 2) * 64 = 192.
        EXPECT_EQ(host.blocks[i].samplePosition, int64(i + size_t(dropped)) * 64) << i;
        EXPECT_EQ(host.blocks[i].flags, 0) << i;
    }
    EXPECT_EQ(device->dispose(), kResultOk);
    // The lambda refers to this function's locals, so the fixture's host must not keep it beyond
    // the test.
    host.onProcess = nullptr;
}

// The device over the JACK driver, against the server scripts/test.sh runs (skipped without
// one unless ZYK_REQUIRE_JACK is 1): the server's period and rate, blocks one after the other.
TEST_F(AsioAudioDeviceTest, StreamsThroughAJackServer)
{
    if (!JackDriver::isServerRunning({}))
    {
        const char* required = std::getenv("ZYK_REQUIRE_JACK");
        if (required && std::string(required) == "1")
            FAIL() << "no JACK server answers";
        GTEST_SKIP() << "no JACK server answers";
    }
    // A manager reads its list only when it is created, so the old one has to go before the new
    // list can take effect.
    AsioDriverManager::destroyInstance();
    AsioDriverManager::setDriverList(std::make_unique<AsioDriverList>(AsioDriverList::detected()));
    // The description belongs to the manager, so this pointer is good only while the current
    // manager lives; the device is given just the class ID.
    AsioDriverDescription* jack = nullptr;
    for (int32 i = 0; i < AsioDriverManager::instance().countDrivers(); i++)
        if (AsioDriverManager::instance().getDriver(i)->description.toUtf8() == "Vantorin JACK ASIO Driver")
            jack = AsioDriverManager::instance().getDriver(i);
    ASSERT_NE(jack, nullptr);
    device = SharedPtr<AsioAudioDevice>::adopt(new AsioAudioDevice(jack->clsid));
    ASSERT_EQ(device->initialize(static_cast<Devices::IDeviceHost*>(&host)), kResultOk);
    EXPECT_EQ(device->countInputPorts(MediaType::kAudio), JackConfig::kDefaultInputs);
    EXPECT_EQ(device->countOutputPorts(MediaType::kAudio), 2);
    // The server dictates the rate, so there is exactly one to offer, and it is the current one.
    ASSERT_EQ(device->countSampleRates(), 1);
    EXPECT_EQ(device->getSampleRateAt(0), device->getSampleRate());
    const int32 period = device->getBufferSize();
    ASSERT_GT(period, 0);
    EXPECT_FALSE(device->isDirectMonitorSupported());

    std::mutex lock;
    std::condition_variable enough;
    int32 count = 0;
    host.onProcess = [&](const ProcessTimeInfo&, const Devices::PortBufferSet& ports)
    {
        EXPECT_EQ(ports.frames, period);
        std::lock_guard<std::mutex> guard(lock);
        count++;
        enough.notify_all();
    };
    ASSERT_EQ(device->prepare(), kResultOk);
    ASSERT_EQ(device->start(), kResultOk);
    {
        // A generous bound, so that a fault fails the test instead of hanging it.
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(enough.wait_for(guard, std::chrono::seconds(20), [&] { return count >= 8; }));
    }
    ASSERT_EQ(device->stop(), kResultOk);
    const size_t blocks = host.blocks.size();
    for (size_t i = 1; i < blocks; i++)
    {
        // Only the distance between neighbours is checked, because the position of the first block
        // depends on when streaming began.
        EXPECT_EQ(host.blocks[i].samplePosition - host.blocks[i - 1].samplePosition, period) << i;
        EXPECT_EQ(host.blocks[i].flags, 0) << i;
        EXPECT_EQ(host.blocks[i].sampleRate, device->getSampleRate()) << i;
    }
    EXPECT_EQ(device->dispose(), kResultOk);
    host.onProcess = nullptr;
}
