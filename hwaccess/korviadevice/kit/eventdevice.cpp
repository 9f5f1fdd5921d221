/*
 * Turns each device notification into one operation on every attached device_listener. The kit's
 * own handling runs first, then the code picks the operation each listener gets, in attach order.
 */
#include "hwaccess/korviadevice/kit/eventdevice.h"

namespace Vantorin::QX
{

using tcat::dice::device_notification;

void event_device::notify(device_notification code, uint32 arg1, uint32 arg2)
{
    // Comes before the fan-out, so a listener that asks the device about its state from inside its
    // call finds the kit's handling already done.
    device::notify(code, arg1, arg2);
    listeners.for_each(
        [&](device_listener& each)
        {
            switch (code)
            {
            case device_notification::status1:
                each.status1_changed();
                break;
            case device_notification::status2:
                each.status2_changed();
                break;
            case device_notification::status3:
                each.status3_changed();
                break;
            case device_notification::status4:
                each.status4_changed();
                break;
            case device_notification::status5:
                each.status5_changed();
                break;
            case device_notification::status6:
                each.status6_changed();
                break;
            case device_notification::status7:
                each.status7_changed();
                break;
            case device_notification::status8:
                each.status8_changed();
                break;
            case device_notification::status9:
                each.status9_changed();
                break;
            // The one code whose arguments reach the listener; the status operations drop arg1 and
            // arg2. A code with no case here calls nothing.
            case device_notification::message:
                each.message(arg1, arg2);
                break;
            }
        });
}

} // namespace Vantorin::QX
