// MixerPanel: what the parts of the panel ask of the mixer panel they belong to (the settings
// a strip reads, the windows an editor opens, the groups the strips show, the measurement
// client that serves the mixer, the graphic EQ or effect unit a preset clipboard fills). The
// console and rack panels implement it beside the component tree's control panel, so that the
// channels, presets, views and measurement parts need neither mixer's class; the tree itself
// they reach as the control panel. Main thread only.
#pragma once

#include <vector>

namespace Zyk
{
class Component;
class ObjectNode;
class String;
} // namespace Zyk

namespace Vantorin::QX
{
class ControlPanel;
}

namespace Vantorin::Quillon
{

class KVMixerSettings;
class PanelWorkspace;
class SonalyxClientComponent;

class MixerPanel
{
public:
    // The mixer panel the node is; null for null or any other node.
    static MixerPanel* of(Zyk::ObjectNode* node);

    virtual QX::ControlPanel& getControlPanel() = 0;
    // The windows the panel's parts open (the channel editors, the browser, the room analysis).
    virtual PanelWorkspace& getWorkspace() = 0;
    // This mixer's local settings; null before initialisation.
    virtual KVMixerSettings* getMixerSettings() const = 0;
    // The local peak-hold setting, on the strips of the inputs and the output buses.
    virtual void setPeakHold(bool on) = 0;
    // The groups the editor shows strips of, in order.
    virtual std::vector<Zyk::Component*> getStripGroups() const = 0;
    // The measurement client that serves this mixer, or null (not held).
    virtual void setSonalyxClient(SonalyxClientComponent* client) = 0;
    // The device the panel is connected to lives in this process (a demo mixer).
    virtual bool isDemoDevice() const = 0;
    // The name of the mixer connected; empty when not connected.
    virtual Zyk::String getDeviceName() const = 0;
    // The graphic EQ of a bus, or null (a console's buses have none of their own).
    virtual Zyk::Component* findGeqForChannel(const Zyk::Component* channel) const;
    // For an FX bus, its effect unit; null for any other channel or a console.
    virtual Zyk::Component* findFxForBus(const Zyk::Component* channel) const;

protected:
    ~MixerPanel() = default;
};

} // namespace Vantorin::Quillon
