// PresetDragControl: the preset component's grip ("DragControl" in its skins). Dragging it
// carries the component's current settings: the drag's source is the component and its one
// item the component's mediator itself, so a preset list or a folder the drag reaches can store
// them as a preset. Its tooltip is "Click+Drag Preset"; any press on it that the pointer
// carries past the drag threshold starts the drag. Lives as long as its view; main thread.
#pragma once

#include "framework/module/gui/dragcontrol.h"

namespace Zyk
{

class PresetComponent;

class PresetDragControl : public DragControl
{
public:
    static constexpr const char* kViewName = "DragControl";

    // Holds a reference to the component for its whole life.
    explicit PresetDragControl(PresetComponent& component, const Rect& size = {});

protected:
    // The whole control can be grabbed.
    bool isOverGrabArea(const GUIMouseEvent&) override { return true; }
    void startDrag(IDragSession& session) override;

private:
    SharedPtr<PresetComponent> component;
};

} // namespace Zyk
