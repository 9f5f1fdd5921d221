/*
 * Registers the group class with the class system under its base.
 */
#include "Plugins/korviapanel/channels/kvchannelgroup.h"

namespace Vantorin::Quillon
{

ZYK_DEFINE_CLASS(KVChannelGroupComponent, QX::ChannelGroupComponent)

} // namespace Vantorin::Quillon
