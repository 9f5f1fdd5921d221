// The measurement server fuzz target's corpus, replayed through the target's entry; the audio
// engine its subscriptions made goes with the test, as the other tests of this program leave it.
#include "app/audio/audioengine.h"
#include "framework/components/runtimeenvironment.h"
#include "fuzz/corpusreplay.h"

extern "C" int ZykFuzzMeasurementServer(const uint8_t* data, std::size_t size);

TEST(MeasurementServerFuzzCorpus, SpectrumSubscribersAreSubscribedClientsListedOnceWithinTheCap)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_MEASUREMENT_SERVER_FUZZ_CORPUS, ZykFuzzMeasurementServer), 6);
    if (Vantorin::QX::AudioEngine* engine = Vantorin::QX::AudioEngine::peekInstance())
    {
        engine->terminate();
        Zyk::RuntimeEnvironment::instance().removeChild(engine);
        engine->release();
    }
}
