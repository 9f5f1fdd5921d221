// MeterIdleBallistics: makes one meter fall smoothly and keep a peak-hold mark between the
// mixer's occasional readings. It drives two parameters (usually rows 0 and 1 of a meter model
// column) in display positions 0..1: a peak value that loses a fraction of its distance to the
// rest position per millisecond, and a hold value that stays for the hold time.
//
// Readings arrive where meter packets are decoded (the network library's thread), the idle tick
// advances it on the main thread: an internal lock keeps the two from interleaving.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"
#include "platform/base/types.h"

#include <atomic>
#include <mutex>

namespace DSPKit
{

using Zyk::int64;

class MeterIdleBallistics
{
public:
    static constexpr int64 kDefaultHoldMilliseconds = 3000;

    MeterIdleBallistics() = default;
    MeterIdleBallistics(const MeterIdleBallistics& other);
    MeterIdleBallistics& operator=(const MeterIdleBallistics&) = delete;

    void setPeakParameter(Zyk::IParameter* parameter);
    void setHoldParameter(Zyk::IParameter* parameter);
    void setInverted(bool value);
    bool isInverted() const;
    // Seconds that are not finite or not positive are refused (nothing changes).
    void setHoldTime(float seconds);
    void setFallTime(float seconds);

    // A reading (a display position) at now, in milliseconds of the main loop's clock. A
    // reading that moves neither value (one equal to what the meter shows) writes nothing.
    void setLevel(float position, int64 now);
    // Advances the fall and the hold to now. Once the peak rests (or was never set) and the hold
    // shows it, nothing moves until the next reading that writes, so the tick costs nothing and
    // writes nothing until then. False when the meter rested already: nothing was written since
    // the call that found it at rest.
    bool update(int64 now);
    // Whether update found the meter at rest and nothing moved it since: its tick may stop
    // until the next reading or setting.
    bool isSettled() const { return settled.load(std::memory_order_acquire); }
    // The same, at the main loop's current time.
    void setLevel(float position);
    bool update();

private:
    mutable std::mutex lock;
    Zyk::SharedPtr<Zyk::IParameter> peakParameter;
    Zyk::SharedPtr<Zyk::IParameter> holdParameter;
    int64 peakTime = 0; // 0: never set
    int64 holdTime = 0;
    int64 holdDuration = kDefaultHoldMilliseconds;
    float fallRate = 0.001f / 3.0f; // fraction of the distance to rest lost per millisecond
    bool inverted = false;
    bool holdShowsPeak = false; // the hold was last written with the peak's present value
    // Set by update once nothing moves; a reading that writes clears it. Read without the lock,
    // so that a resting meter's tick takes none.
    std::atomic<bool> settled{false};

    void unsettle();

    // v rises above c in the direction the meter moves with a growing signal.
    bool risesAbove(double v, double c) const { return inverted ? v < c : v > c; }
};

} // namespace DSPKit
