/*
 * Ties a controller's property to the life of a view: 1 on construction, 0 on removal.
 */
#include "Plugins/qxnetmonitor/monitor/activitytrigger.h"

#include "framework/core/objects/object.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <utility>

namespace Vantorin::QX
{

using namespace Zyk;

ActivityTrigger::ActivityTrigger(const Rect& bounds, IObject* controller)
    : UserControl(bounds), controller(controller)
{
    if (controller)
        controller->setProperty(CString(kProperty), Variant(int32(1)));
}

void ActivityTrigger::onRemoved()
{
    // The pointer is cleared before the call, so a second removal does nothing.
    if (IObject* target = std::exchange(controller, nullptr))
        target->setProperty(CString(kProperty), Variant(int32(0)));
}

} // namespace Vantorin::QX
