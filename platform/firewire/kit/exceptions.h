// The driver kit's errors. The kit's operations throw them; the hardware-access plug-in that
// carries the kit catches them inside each of its own operations, so none leaves the module
// (this library is linked statically into it and into the tests, never into a shared layer).
// Each kind carries its own fixed description text.
#pragma once

#include "platform/base/types.h"

namespace tcat
{
namespace exception
{

class base
{
public:
    virtual ~base() = default;
    virtual const char* description() const = 0;
};

} // namespace exception

namespace dice
{

#define TCAT_DICE_EXCEPTION(kind, text)                                                                      \
    class kind : public ::tcat::exception::base                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* text_ = text;                                                           \
        const char* description() const override { return text_; }                                           \
    };

// The driver is not installed, cannot be opened, or is not open.
TCAT_DICE_EXCEPTION(xptn_driver_access, "driver not accessible")
// The driver speaks another interface version than the kit.
TCAT_DICE_EXCEPTION(xptn_driver_version, "driver version mismatch")
// The bus interface went away.
TCAT_DICE_EXCEPTION(xptn_bus_removed, "bus removed")
// The device left its bus (also while a transaction with it was under way).
TCAT_DICE_EXCEPTION(xptn_device_removed, "device removed")
// A read or write transaction with the device failed.
TCAT_DICE_EXCEPTION(xptn_device_access, "device access failed")
// The bus did not become ready in time after a change.
TCAT_DICE_EXCEPTION(xptn_device_timeout, "device timeout")
// A channel-name index or WDM endpoint beyond the bus's lists.
TCAT_DICE_EXCEPTION(xptn_out_of_range, "index out of range")
// The bus offers no such operation (the real bus has no audio driver behind it).
TCAT_DICE_EXCEPTION(xptn_not_supported, "operation not supported")
// The driver answered with more buses, devices or channel names, or a longer name, than any bus
// holds: the answer is refused rather than taken into memory.
TCAT_DICE_EXCEPTION(xptn_answer_too_large, "driver answer too large")

#undef TCAT_DICE_EXCEPTION

// Throws the kind that answers a driver result; returns for success.
void throw_on_failure(Zyk::tresult result);

} // namespace dice
} // namespace tcat
