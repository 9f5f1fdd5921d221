// The console panel's own views of its editor form, made by the panel's view factory by name:
// "ChannelStrips" (the channel strips of every group) and "deviceIcon" (the model's picture).
// Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"

namespace Vantorin::Quillon
{

class MixerPanel;

// Null for other names. The caller takes the view's creation reference, as a view factory's
// caller does.
Zyk::IView* createMixerView(MixerPanel& panel, const char* name, const Zyk::Rect& bounds);

} // namespace Vantorin::Quillon
