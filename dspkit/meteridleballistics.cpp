/*
 * Moves a peak parameter and an optional hold parameter over time: setLevel writes new levels in,
 * and update lets the peak fall towards rest and brings the hold to it once its time is up. Both
 * work under one lock on shared time stamps. When nothing is left to move, update sets an atomic
 * flag that lets later calls return without the lock, until an accepted change clears it.
 */
#include "dspkit/meteridleballistics.h"

#include "componenttree/wire/remoteparamvalue.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cmath>

namespace DSPKit
{

using Vantorin::QX::RemoteParamValue;

namespace
{

double position(Zyk::IParameter* parameter)
{
    return RemoteParamValue(parameter).getRemote();
}

void write(Zyk::IParameter* parameter, double value)
{
    RemoteParamValue(parameter).setRemote(value, false);
}

int64 loopTicks()
{
    return int64(Zyk::GetMainLoop().getTicks());
}

} // namespace

MeterIdleBallistics::MeterIdleBallistics(const MeterIdleBallistics& other)
{
    // The settled flag and holdShowsPeak are not copied, so the copy works out for itself when it
    // is at rest.
    const std::lock_guard<std::mutex> guard(other.lock);
    peakParameter = other.peakParameter;
    holdParameter = other.holdParameter;
    peakTime = other.peakTime;
    holdTime = other.holdTime;
    holdDuration = other.holdDuration;
    fallRate = other.fallRate;
    inverted = other.inverted;
}

void MeterIdleBallistics::unsettle()
{
    // Call with the lock held. Clearing holdShowsPeak makes update wait for another hold write
    // before it settles again.
    holdShowsPeak = false;
    settled.store(false, std::memory_order_release);
}

void MeterIdleBallistics::setPeakParameter(Zyk::IParameter* parameter)
{
    const std::lock_guard<std::mutex> guard(lock);
    peakParameter = Zyk::SharedPtr<Zyk::IParameter>(parameter);
    unsettle();
}

void MeterIdleBallistics::setHoldParameter(Zyk::IParameter* parameter)
{
    const std::lock_guard<std::mutex> guard(lock);
    holdParameter = Zyk::SharedPtr<Zyk::IParameter>(parameter);
    unsettle();
}

void MeterIdleBallistics::setInverted(bool value)
{
    const std::lock_guard<std::mutex> guard(lock);
    inverted = value;
    unsettle();
}

bool MeterIdleBallistics::isInverted() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return inverted;
}

void MeterIdleBallistics::setHoldTime(float seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0f || seconds > 1e9f)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    // Ticks count as milliseconds, so 1.5 seconds gives 1500; the upper limit above keeps the
    // product well inside int64.
    holdDuration = int64(seconds * 1000.0f);
    unsettle();
}

void MeterIdleBallistics::setFallTime(float seconds)
{
    // A fall time of 0 would make the rate infinite and the fall factor NaN.
    if (!std::isfinite(seconds) || !(seconds > 0.0f))
        return;
    const std::lock_guard<std::mutex> guard(lock);
    fallRate = 0.001f / seconds;
    unsettle();
}

void MeterIdleBallistics::setLevel(float v, int64 now)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!peakParameter || !std::isfinite(v))
        return;
    // A time of 0 means nothing was written yet, so the first level goes in even if it does not
    // rise.
    if (risesAbove(v, position(peakParameter.get())) || peakTime == 0)
    {
        peakTime = now;
        write(peakParameter.get(), v);
        unsettle();
    }
    if (holdParameter && (risesAbove(v, position(holdParameter.get())) || holdTime == 0))
    {
        holdTime = now;
        write(holdParameter.get(), v);
        unsettle();
    }
}

bool MeterIdleBallistics::update(int64 now)
{
    if (settled.load(std::memory_order_acquire))
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    if (!peakParameter)
    {
        // Nothing to move until a parameter is set, which unsettles it.
        settled.store(true, std::memory_order_release);
        return false;
    }
    double c = position(peakParameter.get());
    const bool offRest = inverted ? c < 1.0 : c > 0.0;
    const bool falling = peakTime > 0 && offRest;
    if (falling && peakTime < now)
    {
        const float elapsed = float(now - peakTime);
        // Each step shrinks the remaining distance to rest. With a fall time of 2 seconds, 100
        // ticks give g = 0.05, so 0.8 falls to 0.76, or inverted, 0.2 climbs to 0.24.
        const float g = std::clamp(elapsed * fallRate, 0.0f, 1.0f);
        const double k = 1.0 - double(g);
        c = inverted ? 1.0 - (1.0 - c) * k : c * k;
        write(peakParameter.get(), c);
        peakTime = now;
        holdShowsPeak = false;
    }
    if (holdParameter && holdTime + holdDuration < now)
    {
        // The hold takes the peak as just lowered and starts a new period, so it follows a long
        // fall in steps.
        holdTime = now;
        write(holdParameter.get(), c);
        holdShowsPeak = true;
    }
    // Each fall step clears holdShowsPeak, so settling waits until the hold has been written with
    // the resting peak. Storing the flag under the lock keeps it from overwriting a concurrent
    // unsettle.
    if (!falling && (!holdParameter || holdShowsPeak))
        settled.store(true, std::memory_order_release);
    return true;
}

void MeterIdleBallistics::setLevel(float v)
{
    setLevel(v, loopTicks());
}

bool MeterIdleBallistics::update()
{
    return update(loopTicks());
}

} // namespace DSPKit
