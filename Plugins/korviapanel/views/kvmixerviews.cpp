/*
 * Maps a view name from the editor form to a newly made view of the panel, and gives null for a
 * null or unknown name.
 */
#include "Plugins/korviapanel/views/kvmixerviews.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/views/kvchannelstripsview.h"
#include "Plugins/korviapanel/views/kvdeviceiconview.h"
#include "componenttree/client/controlpanel.h"
#include "platform/base/iparamtypes.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

IView* createMixerView(MixerPanel& panel, const char* name, const Rect& bounds)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, KVChannelStripsView::kViewName) == 0)
        return new KVChannelStripsView(panel, bounds);
    // The view's name also serves to find the parameter holding the image, so the two must stay
    // equal.
    if (std::strcmp(name, KVDeviceIconView::kViewName) == 0)
        return new KVDeviceIconView(
            UnknownPtr<IImageProvider>(panel.getControlPanel().findParameter(name)).get(), bounds);
    return nullptr;
}

} // namespace Vantorin::Quillon
