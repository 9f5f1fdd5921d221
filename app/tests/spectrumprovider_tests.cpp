// The spectrum provider on input 3 of a loopback device in manual mode: a spectrum every 20 ms
// of the GUI's clock once the ring holds 16384 samples, none before; and idle without a device.
#include "audioenginetestsupport.h"

#include "app/audio/spectrumprovider.h"

#include <cmath>

using namespace EngineTest;

namespace
{

constexpr int32 kBlock = 512;
constexpr double kRate = 48000.0;
constexpr double kToneHz = 3000.0; // bin 1024 of 16384 at 48 kHz

class RecordingReceiver final : public DSPKit::SpectrumReceiver
{
public:
    void receiveSpectrum(const float* values, int32 count) override
    {
        calls++;
        last.assign(values, values + count);
    }

    int32 calls = 0;
    std::vector<float> last;
};

// Puts a tone on its input port before the metering ring reads it (it runs first by priority),
// continuing its phase from block to block.
class ToneSource : public PortProcessor
{
public:
    explicit ToneSource(int32 portIndex) : PortProcessor(kInput, portIndex, 200000) {}

    void prepare(int32, double) override {}
    void process(float* buffer, int32 frames, const Devices::ProcessTimeInfo&) override
    {
        for (int32 i = 0; i < frames; i++, sample++)
            buffer[i] = float(0.5 * std::sin(2.0 * M_PI * kToneHz * double(sample) / kRate));
    }

private:
    int64 sample = 0;
};

// One 20 ms step of the GUI's clock, in its two idle ticks.
void advanceTwentyMilliseconds()
{
    for (int32 i = 0; i < 2; i++)
    {
        fakeClock().now += 10;
        GetMainLoop().pump(0);
    }
}

} // namespace

using SpectrumProviderTest = EngineFixture;

TEST_F(SpectrumProviderTest, DeliversEveryTwentyMillisecondsOnceTheRingHoldsEnough)
{
    startService(loopbackEntry(kLoopbackA, "Vantorin Loop A",
                               "ManualClock = 1\nInputs = 4\nOutputs = 2\nBufferSize = 512\n"));
    auto tone = makeShared<ToneSource>(3);
    engine().addProcessor(tone.get());
    RecordingReceiver receiver;
    SpectrumProvider provider;
    ASSERT_TRUE(provider.setPort(3, &receiver));
    ASSERT_TRUE(provider.isActive());
    EXPECT_EQ(provider.getBuffer()->getPortIndex(), 3);
    EXPECT_EQ(provider.getBuffer()->getPriority(), PortBuffer::kPriority);
    EXPECT_TRUE(provider.isTimerRunning());
    pump();
    Asio::LoopbackDriver* driver = loopback(kLoopbackA);
    ASSERT_NE(driver, nullptr);

    // 31 blocks are 15872 samples: not enough for one analysis.
    for (int32 block = 0; block < SpectrumProvider::kFFTSize / kBlock - 1; block++)
    {
        ASSERT_TRUE(driver->tick());
        advanceTwentyMilliseconds();
    }
    EXPECT_EQ(receiver.calls, 0);

    ASSERT_TRUE(driver->tick()); // 16384
    fakeClock().now += 10;
    GetMainLoop().pump(0);
    EXPECT_EQ(receiver.calls, 0) << "delivered before 20 ms had passed";
    for (int32 step = 1; step <= 5; step++)
    {
        advanceTwentyMilliseconds();
        EXPECT_EQ(receiver.calls, step);
    }
    ASSERT_EQ(receiver.last.size(), size_t(8192));
    // The tone's bin: a Hann window puts a quarter of the amplitude in its bin, so
    // (0.5 / 4)^2 = 1/64 of full power there; the bins far from it are far below.
    const size_t toneBin = size_t(kToneHz * SpectrumProvider::kFFTSize / kRate);
    EXPECT_NEAR(receiver.last[toneBin], 1.0f / 64.0f, 1e-3f);
    EXPECT_LT(receiver.last[toneBin / 2], 1e-8f);
    EXPECT_LT(receiver.last[toneBin * 3], 1e-8f);

    // The same port again keeps the ring; another port takes the ring off the first.
    PortMeteringBuffer* ring = provider.getBuffer();
    EXPECT_TRUE(provider.setPort(3, &receiver));
    EXPECT_EQ(provider.getBuffer(), ring);
    EXPECT_TRUE(provider.setPort(1, &receiver));
    EXPECT_EQ(provider.getBuffer()->getPortIndex(), 1);
    EXPECT_EQ(engine().countProcessors(), 2);

    provider.stop();
    EXPECT_FALSE(provider.isActive());
    EXPECT_FALSE(provider.isTimerRunning());
    EXPECT_EQ(engine().countProcessors(), 1);
    const int32 calls = receiver.calls;
    advanceTwentyMilliseconds();
    EXPECT_EQ(receiver.calls, calls);
    engine().removeProcessor(tone.get());
}

TEST_F(SpectrumProviderTest, WithoutADeviceSetPortFailsAndTheProviderStaysIdle)
{
    // A service without any class that names the maker.
    startService(loopbackEntry(kOtherMaker, "Other Interface", "ManualClock = 1\nInputs = 4\n"));
    RecordingReceiver receiver;
    SpectrumProvider provider;
    EXPECT_FALSE(provider.setPort(3, &receiver));
    EXPECT_FALSE(provider.isActive());
    EXPECT_FALSE(provider.isTimerRunning());
    EXPECT_EQ(engine().countProcessors(), 0);
    EXPECT_FALSE(engine().isDeviceOpen());
    for (int32 step = 0; step < 3; step++)
        advanceTwentyMilliseconds();
    EXPECT_EQ(receiver.calls, 0);
}
