// Registers the rack templates' strip class names with the component model's class registry, so
// that a rack panel's channels and DCA filter groups are the rack strips (kvrackchannelkinds.h,
// kvfiltergroupcomponent.h) that its inspectors list and its selection, link and mute rules act
// on. Runs once, as a start-up hook of the module's kernel.
#pragma once

namespace Vantorin::Quillon
{

bool registerRackChannelClasses();

} // namespace Vantorin::Quillon
