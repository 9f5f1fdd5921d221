// The preset messages the panel sends the mixer: "StorePreset" (the mixer writes a component's
// state into a file of its preset memory), "RestorePreset" (it applies such a file to a
// component, or, for a channel-names file, to the channel names) and "ReorderPreset" (it moves a
// preset onto another slot). Each goes to the mixer's preset component ("url" "presets") as an
// uncompressed JSON message through the panel's connection; none is answered.
//
// Main thread, with the panel that sends them.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{
class Component;
}

namespace Vantorin::QX
{
class ControlPanel;
}

namespace Vantorin::Quillon
{

class KVPresetMessages
{
public:
    static constexpr const char* kPresetComponentUrl = "presets";

    // The component's path below its tree's root: the names joined by "/", the root left out
    // ("line/ch1").
    static Zyk::String componentPath(const Zyk::Component& component);
    // The mixer panel the component belongs to: its tree's root when that is one; else null.
    static QX::ControlPanel* findPanel(const Zyk::Component& component);

    static void sendStorePreset(QX::ControlPanel& panel, const Zyk::String& target, const Zyk::String& file);
    static void sendRestorePreset(QX::ControlPanel& panel, const Zyk::String& target, const Zyk::String& file,
                                  bool channelNames);
    static void sendReorderPreset(QX::ControlPanel& panel, const Zyk::String& file,
                                  const Zyk::String& target);
};

} // namespace Vantorin::Quillon
