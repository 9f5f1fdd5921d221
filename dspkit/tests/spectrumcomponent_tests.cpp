/*
 * Exercises the component that ties the parameters, the configuration, the analyzer and the
 * attached outputs together. The fixture changes a parameter by its list index and then reads the
 * configuration that results, while a recorder notes the messages the component sends. Other tests
 * go the opposite way and set a configuration to see which index it selects. Spectra are handed
 * straight to the component, so no audio source is needed. Storing, loading and copying are
 * checked through the same indices.
 */
#include "dspkit/spectrumcomponent.h"
#include "dspkit/spectrumoutput.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// Joins the message IDs in order of arrival into one string, so a single comparison checks their
// order and their number. Being a plain member of the fixture, it isn't created on the heap.
struct Recorder final : Uncounted<IObserver>
{
    std::string messages;
    void notify(ISubject*, IMessage& message) override
    {
        messages += std::string(message.getID().str()) + ";";
    }
};

class SpectrumComponentTest : public ::testing::Test
{
protected:
    SharedPtr<SpectrumComponent> component = SharedPtr<SpectrumComponent>::adopt(new SpectrumComponent);
    Recorder recorder;

    void SetUp() override { component->addObserver(&recorder); }
    // The recorder is declared after the component and so destroyed before it; without this call
    // the component would still know an observer that no longer exists.
    void TearDown() override { component->removeObserver(&recorder); }

    // Stands in for a user's choice. The value is set first and the component is then told
    // explicitly, as it reads the parameter in paramChanged. A failed assertion here leaves this
    // helper only, not the calling test.
    void choose(const char* name, int32 index)
    {
        IParameter* parameter = component->findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(Variant(index), false);
        component->paramChanged(parameter);
    }
    // The name must exist: the parameter is used without a null check.
    int32 indexOf(const char* name)
    {
        Variant value;
        component->findParameter(name)->getValue(value);
        return value.asInt();
    }
};

} // namespace

// Until a parameter changes, the configuration and the lists may disagree: the mode is -1 while
// its list already stands at index 1. The time step is 2048 frames, about 46 ms.
TEST_F(SpectrumComponentTest, StartsWithTheDefaultConfigurationUntilAParameterChanges)
{
    EXPECT_EQ(component->getConfig().mode, -1);
    EXPECT_EQ(component->getConfig().fftSize, 1024);
    EXPECT_EQ(indexOf("spectrummode"), 1);
    EXPECT_EQ(indexOf("fftsize"), 0);
    EXPECT_FLOAT_EQ(component->getAnalyzer().timeStep(), 2048.0f / 44100.0f);
}

// A size index has no fixed meaning: index 5 is 4096 in mode 0 but 16384 in mode 2. In these rows
// the release step is 0.5 up to 4096 and 1 from 8192 on.
TEST_F(SpectrumComponentTest, FftSizeFollowsTheModeAndReleaseFollowsTheSize)
{
    struct Row
    {
        int32 mode, sizeIndex, fftSize;
        float releaseStep;
    };
    const Row rows[] = {
        {0, 5, 4096, 0.5f}, {2, 5, 16384, 1.0f}, {2, 4, 8192, 1.0f}, {2, 3, 4096, 0.5f}, {4, 7, 65536, 1.0f}};
    for (const Row& row : rows)
    {
        // The mode goes first so that the size index is read under it. The rows share one
        // component, so each starts from the state the previous one left.
        choose("spectrummode", row.mode);
        choose("fftsize", row.sizeIndex);
        EXPECT_EQ(component->getConfig().fftSize, row.fftSize) << row.mode << "/" << row.sizeIndex;
        EXPECT_EQ(component->getConfig().releaseStep, row.releaseStep);
        EXPECT_EQ(component->getAnalyzer().fftSize(), row.fftSize);
    }
}

TEST_F(SpectrumComponentTest, SpeedHoldAndAveragingSetTheirFields)
{
    choose("sonospeed", 2);
    EXPECT_FLOAT_EQ(component->getConfig().timeStep, 8192.0f / 44100.0f);
    choose("spectrumhold", 4);
    EXPECT_EQ(component->getConfig().holdFrames, 10000);
    EXPECT_EQ(component->getConfig().holdDecay, 0.0f);
    choose("spectrumaverage", 3);
    EXPECT_EQ(component->getConfig().averaging, 540.0f);

    SpectrumConfig config = component->getConfig();
    // 0.05 s is 2205 frames, which is nearest to the 2048 of index 1; the neighbours are 512 and
    // 8192.
    config.timeStep = 0.05f;
    recorder.messages.clear();
    component->setConfig(config);
    EXPECT_EQ(indexOf("sonospeed"), 1); // the nearest speed, set without notification
    // Setting an equal configuration again must stay silent, so the recorder holds a single
    // message for both calls.
    component->setConfig(config);
    EXPECT_EQ(recorder.messages, "modeChanged;");
}

TEST_F(SpectrumComponentTest, FramesReachEveryOutputAndCountAsNew)
{
    SpectrumOutput output;
    SpectrumConfig config;
    config.mode = SpectrumConfig::kModeOctave;
    config.fftSize = 512;
    output.setConfig(config);
    output.resize(0, 1);
    component->addOutput(&output);
    // Passed by reference: hasNewFrame stores the counter it saw, which is why the second of two
    // calls in a row answers false.
    int64 seen = 0;
    EXPECT_TRUE(component->hasNewFrame(seen)); // before the first frame, always
    std::vector<float> power(256, 1e-2f);
    component->receiveSpectrum(power.data(), 256);
    component->receiveSpectrum(power.data(), 256);
    SpectrumData data;
    output.getData(data, 0);
    // The bins are 86.1 Hz wide, so the octave from 710 to 1400 Hz gathers 8 of them: 8 * 1e-2 =
    // 0.08, about -11 dB.
    EXPECT_NEAR(data.values[5], -20.0f + 10.0f * std::log10(8.0f), 1.0f);
    EXPECT_TRUE(component->hasNewFrame(seen));
    EXPECT_FALSE(component->hasNewFrame(seen));
    component->resetPosition();
    // The reset leaves the counter at 0, equal to this, so nothing counts as new. That differs
    // from the state before the first frame, which always reports one.
    seen = 0;
    EXPECT_FALSE(component->hasNewFrame(seen));
    // The component was given a plain pointer to a local object, which must be taken out before
    // the test ends.
    component->removeOutput(&output);
    component->receiveSpectrum(power.data(), 256); // still counted without outputs
    EXPECT_EQ(component->getFrameCounter(), 1);
    // A search instead of an equality, so messages before or after this sequence don't matter.
    EXPECT_NE(
        recorder.messages.find("outputsChanged;changed;changed;fftPositionReset;outputsChanged;changed;"),
        std::string::npos)
        << recorder.messages;
}

TEST_F(SpectrumComponentTest, MeterActivateWithZeroSwitchesOffAndResets)
{
    std::vector<float> power(256, 0.0f);
    component->receiveSpectrum(power.data(), 256);
    // A fraction below 1 switches off just as 0 does. The last row switches off what is already
    // off and still expects the message.
    const std::pair<Variant, bool> rows[] = {
        {Variant(int32(1)), true}, {Variant(0.5), false}, {Variant(int32(0)), false}};
    for (const auto& [argument, on] : rows)
    {
        recorder.messages.clear();
        Message activate("meterActivate", argument);
        component->notify(nullptr, activate);
        EXPECT_EQ(component->isActive(), on);
        EXPECT_EQ(recorder.messages, on ? "" : "activeChanged;");
    }
    EXPECT_EQ(component->getFrameCounter(), 0);
}

// The bin width of an attached output must follow at once: 48000 / 4096 = 11.72 Hz. Zero and NaN
// are ignored and the last good rate stays, since it would otherwise end up in divisions and
// frequencies.
TEST_F(SpectrumComponentTest, SampleRateReachesOutputsAndRefusesNonsense)
{
    SpectrumOutput output;
    SpectrumConfig config;
    config.mode = SpectrumConfig::kModeFFT;
    config.fftSize = 4096;
    output.setConfig(config);
    component->addOutput(&output);
    component->setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(output.getBinWidth(), 48000.0f / 4096.0f);
    component->setSampleRate(0.0f);
    component->setSampleRate(NAN);
    EXPECT_EQ(component->getSampleRate(), 48000.0f);
    component->removeOutput(&output);
}

TEST_F(SpectrumComponentTest, StoredIndicesRestoreTheChoicesAndAMissingSpeedStays)
{
    choose("spectrummode", 4);
    choose("sonospeed", 0);
    choose("spectrumhold", 2);
    auto saved = makeShared<Attributes>();
    ASSERT_TRUE(component->save(Storage(*saved)));
    Variant mode;
    ASSERT_TRUE(saved->getAttribute(mode, "mode"));
    EXPECT_EQ(mode.asInt(), 4);

    // A fresh component, so the values checked below can only come from the storage.
    auto other = SharedPtr<SpectrumComponent>::adopt(new SpectrumComponent);
    ASSERT_TRUE(other->load(Storage(*saved)));
    EXPECT_EQ(other->getConfig().mode, 4);
    EXPECT_EQ(other->getConfig().holdFrames, 150);
    EXPECT_FLOAT_EQ(other->getConfig().timeStep, 512.0f / 44100.0f);

    auto partial = makeShared<Attributes>();
    partial->setAttribute("peakHold", Variant(int32(99)), 0); // out of the list: bounded
    // Index 2 is not the default, so a load that reset the speed would be noticed. The mode
    // behaves differently: when missing it falls back to the first entry.
    choose("sonospeed", 2);
    ASSERT_TRUE(component->load(Storage(*partial)));
    EXPECT_EQ(component->getConfig().mode, 0); // missing "mode" reads "Octave"
    EXPECT_EQ(indexOf("sonospeed"), 2);        // missing "speed" leaves the speed
    EXPECT_EQ(indexOf("spectrumhold"), 4);
}

// The copy must bring its analyzer to the configured size too, not merely the fields. Its
// parameters are its own: choosing speed 2 in the copy leaves the original at 1.
TEST_F(SpectrumComponentTest, ACopyKeepsTheConfigurationButNoOutputs)
{
    choose("spectrummode", 2);
    choose("fftsize", 3);
    auto copy = SharedPtr<Object>::adopt(component->clone());
    auto* other = static_cast<SpectrumComponent*>(copy.get());
    EXPECT_EQ(other->getConfig().fftSize, 4096);
    EXPECT_EQ(other->getAnalyzer().fftSize(), 4096);
    SpectrumConfig config = other->getConfig();
    config.timeStep = 8192.0f / 44100.0f;
    other->setConfig(config);
    Variant speed;
    other->findParameter("sonospeed")->getValue(speed);
    EXPECT_EQ(speed.asInt(), 2);
    EXPECT_EQ(indexOf("sonospeed"), 1);
}
