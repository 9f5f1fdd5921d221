/*
 * Turns a driver result into the matching kit exception, so a caller wraps its driver call in
 * throw_on_failure and carries on only after success.
 */
#include "platform/firewire/kit/exceptions.h"

#include "platform/firewire/firewiredriver.h"

namespace tcat::dice
{

void throw_on_failure(Zyk::tresult result)
{
    using namespace Zyk::FireWire;
    switch (result)
    {
    case Zyk::kResultOk:
        return;
    case kResultVersion:
        throw xptn_driver_version();
    case kResultNoBus:
        throw xptn_bus_removed();
    case kResultNoDevice:
        throw xptn_device_removed();
    case kResultAccessFailed:
        throw xptn_device_access();
    case kResultTimeout:
        throw xptn_device_timeout();
    case kResultOutOfRange:
        throw xptn_out_of_range();
    case kResultNotSupported:
        throw xptn_not_supported();
    // Results without a case of their own, such as kResultNotOpen and kResultNoDriver, end here.
    default:
        throw xptn_driver_access();
    }
}

} // namespace tcat::dice
