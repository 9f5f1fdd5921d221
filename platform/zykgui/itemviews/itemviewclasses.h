// Internal: the makers of the classes that the library's factory of list and user-control
// classes (itemviewclasses.cpp) offers through the plug-in manager: the host view of user
// controls, the column list of item models, the drag session and the tooltip popup.
#pragma once

#include "platform/base/sharedptr.h"

namespace Zyk
{

SharedPtr<IUnknown> createHostView();
SharedPtr<IUnknown> createColumnHeaderList();
SharedPtr<IUnknown> createDragSession();
SharedPtr<IUnknown> createTooltipPopup();

} // namespace Zyk
