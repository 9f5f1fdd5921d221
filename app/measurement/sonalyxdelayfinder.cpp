#include "app/measurement/sonalyxdelayfinder.h"

#include "app/audio/audioengine.h"
#include "framework/core/messaging/message.h"

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{
// How long one wait for the worker lasts before it is logged and waited for again; the engine's
// own time-outs end a cancelled search well within it.
constexpr int32 kJoinMilliseconds = 5000;
} // namespace

ZYK_DEFINE_CLASS(SonalyxDelayFinder, Object)

SonalyxDelayFinder::SonalyxDelayFinder() : worker(*this) {}

SonalyxDelayFinder::~SonalyxDelayFinder()
{
    if (measuring)
    {
        worker.requestStop();
        endMeasurement();
    }
    // The captures call back into this object: they go before its parts do.
    detach();
}

bool SonalyxDelayFinder::measure()
{
    if (measuring)
        return false;
    measuring = true;
    finder = GetSonalyxFactory()->createDelayFinder();
    if (finder)
    {
        finder->reset();
        finder->setLength(kLength);
        finder->setSampleRate(int32(AudioEngine::instance().getSampleRate()));
        finder->setAverages(kAverages);
        activate();
        if (worker.start())
            return true;
        deactivate();
    }
    // Nothing to measure with: the result still arrives, as a failure, the way every result does.
    postResult(-1.0f);
    return true;
}

void SonalyxDelayFinder::cancel()
{
    if (measuring)
        worker.requestStop();
}

void SonalyxDelayFinder::feed(const float* measurement, const float* reference, int32 frames)
{
    finder->feed(measurement, reference, frames);
}

bool SonalyxDelayFinder::progress(int32, int32, int32)
{
    return !worker.isStopRequested();
}

int32 SonalyxDelayFinder::Worker::run()
{
    owner.postResult(owner.finder->findDelay(&owner));
    return 0;
}

void SonalyxDelayFinder::postResult(float milliseconds)
{
    (new Message(kWorkerDone, Variant(milliseconds)))->post(static_cast<IObserver*>(this), 0);
}

void SonalyxDelayFinder::endMeasurement()
{
    while (!worker.stop(kJoinMilliseconds))
    {
    }
    deactivate();
    if (finder)
        finder->release();
    finder = nullptr;
    measuring = false;
}

void SonalyxDelayFinder::notify(ISubject* subject, IMessage& message)
{
    if (!isMessage(message, kWorkerDone) || !measuring)
    {
        Object::notify(subject, message);
        return;
    }
    // A cancelled measurement gives no delay, even when the finder was done before it heard.
    const bool cancelled = worker.isStopRequested();
    endMeasurement();
    const float result = cancelled ? -1.0f : message.getArg(0).asFloat();
    Message measured(kDelayMeasured, Variant(result));
    signal(measured);
}

} // namespace Vantorin::QX
