// Registers the rack templates' strip class names with the component model's class registry, so
// that a rack panel's channels are channel strips that its inspectors list and its selection,
// link and mute rules act on. Each name is served by the console strip class it derives from;
// the rack strips' own forms, gate-reduction display and aux stereo widths come with their own
// classes, which then take the names. The filter groups stay plain components until theirs
// exist. Runs once, as a start-up hook of the module's kernel.
#pragma once

namespace Vantorin::Quillon
{

bool registerRackChannelClasses();

} // namespace Vantorin::Quillon
