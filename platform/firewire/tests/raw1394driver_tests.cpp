// The real bus on libraw1394: the golden vectors through the helpers its transactions and its
// node list are built on, "no bus" with its reason on a machine without a FireWire port (CI),
// and the audio driver's operations answered as not supported, which the kit raises as its own
// error kind.
#include "platform/firewire/busorder.h"
#include "platform/firewire/kit/exceptions.h"
#include "platform/firewire/raw1394driver.h"
#include "platform/firewire/tests/goldenvectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{

using namespace Zyk::FireWire;
using Zyk::int32;
using Zyk::tresult;
using Zyk::uint32;
using Zyk::uint64;

TEST(RealBusGolden, QuadletsTravelAsTheGoldenBytesAndComeBackUnchanged)
{
    uint32 onBus[2] = {toBusOrder(Golden::kHostQuadlets[0]), toBusOrder(Golden::kHostQuadlets[1])};
    EXPECT_EQ(0, std::memcmp(onBus, Golden::kBusBytes, sizeof onBus));
    EXPECT_EQ(fromBusOrder(onBus[0]), Golden::kHostQuadlets[0]);
    EXPECT_EQ(fromBusOrder(onBus[1]), Golden::kHostQuadlets[1]);

    uint32 frame[3];
    std::memcpy(frame, Golden::kFrameInHostMemory, sizeof frame);
    for (uint32& quadlet : frame)
        quadlet = toBusOrder(quadlet);
    const auto* bytes = reinterpret_cast<const Zyk::uint8*>(frame);
    EXPECT_EQ(0, std::memcmp(bytes, Golden::kFrameOnBus, 8));
    EXPECT_EQ(bytes[11], Golden::kFrameOnBus[8]);
}

TEST(RealBusGolden, TheGoldenBusInformationBlockNamesTheMixersGuidAndIsMadeFromIt)
{
    uint32 block[kBusInfoBlockQuadlets];
    std::memcpy(block, Golden::kMixerBusInfoBlock, sizeof block);
    EXPECT_EQ(guidFromBusInfoBlock(block), Golden::kMixerGuid);
    EXPECT_EQ((uint32(guidFromBusInfoBlock(block)) >> 22) & 0x3FF, 0x14u);

    uint32 made[kBusInfoBlockQuadlets];
    busInfoBlockOf(Golden::kMixerGuid, made);
    EXPECT_EQ(0, std::memcmp(made, Golden::kMixerBusInfoBlock, sizeof made));
    EXPECT_EQ(kDeviceSpaceBase + kBusInfoBlockOffset, kBusInfoBlockAddress);
}

TEST(RealBus, WithoutAPortOpenAnswersNoBusWithItsReasonOnceOnTheErrorOutput)
{
    Raw1394Driver driver;
    uint32 version = 0;
    ::testing::internal::CaptureStderr();
    const tresult first = driver.open(nullptr, &version);
    const std::string reason = driver.getNoBusReason();
    const tresult second = first == Zyk::kResultOk ? Zyk::kResultOk : driver.open(nullptr, &version);
    const std::string output = ::testing::internal::GetCapturedStderr();
    if (first == Zyk::kResultOk)
    {
        driver.close();
        GTEST_SKIP() << "this machine has a FireWire port";
    }
    EXPECT_EQ(first, kResultNoDriver);
    EXPECT_EQ(second, kResultNoDriver);
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find("/dev/fw"), std::string::npos) << reason;
    // Once per process (a second run of the test finds it told already), and plainly where the
    // kernel offers no FireWire port at all.
    static bool told = false;
    const bool noPort = reason.find("no /dev/fw* device files") != std::string::npos;
    const std::string line = noPort ? std::string(Raw1394Driver::kNoBusLine) : "FireWire: no bus: " + reason;
    EXPECT_EQ(output, told ? std::string() : line + "\n");
    told = true;
    // Nothing is open: the lists and transactions say so.
    uint32 count = 7;
    EXPECT_EQ(driver.getBuses(nullptr, 0, &count), kResultNotOpen);
    uint32 quadlet = 0;
    EXPECT_EQ(driver.readQuadlets(0, Golden::kMixerGuid, 0, &quadlet, 1), kResultNotOpen);
    EXPECT_EQ(driver.writeQuadlets(0, Golden::kMixerGuid, 0, &quadlet, 1), kResultNotOpen);
}

TEST(RealBus, TheAudioDriversOperationsAreNotSupportedAndTheKitRaisesItsKind)
{
    Raw1394Driver driver;
    int32 value = 5;
    uint32 count = 5;
    char name[8] = "x";
    const std::function<tresult()> calls[] = {
        [&] { return driver.getSetting(0, BusSetting::sampleRate, &value); },
        [&] { return driver.setSetting(0, BusSetting::bufferSize, 256); },
        [&] { return driver.waitReady(0, 100); },
        [&] { return driver.countChannelNames(0, true, &count); },
        [&] { return driver.getChannelName(0, false, 0, name, sizeof name, &count); },
        [&] { return driver.getWdmChannel(0, true, 0, &value); },
        [&] { return driver.setWdmChannel(0, false, 0, 1); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), kResultNotSupported);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(count, 5u);
    EXPECT_STREQ(name, "x");
    try
    {
        tcat::dice::throw_on_failure(kResultNotSupported);
        ADD_FAILURE() << "nothing raised";
    }
    catch (const tcat::dice::xptn_not_supported& error)
    {
        EXPECT_STREQ(error.description(), "operation not supported");
    }
}

} // namespace
