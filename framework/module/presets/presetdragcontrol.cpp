/*
 * Lets the preset component's grip start a drag: it titles itself with the translated hint and,
 * when a drag begins, fills the session from the component it holds.
 */
#include "framework/module/presets/presetdragcontrol.h"

#include "framework/core/text/localstring.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetmediator.h"
#include "platform/zykgui/views/idraghandler.h"

namespace Zyk
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kDragTitle("Click+Drag Preset");
ZYK_END_LOCAL_STRINGS

} // namespace

PresetDragControl::PresetDragControl(PresetComponent& component, const Rect& size)
    : DragControl(size), component(&component)
{
    setTitle(kDragTitle.getText());
}

void PresetDragControl::startDrag(IDragSession& session)
{
    session.setSource(static_cast<IObject*>(component.get()));
    // The mediator is read when the drag starts, so one set after this control was created is
    // used. Without a mediator the session gets its source but no item from here.
    if (IPresetMediator* mediator = component->getMediator())
        session.addItem(mediator);
}

} // namespace Zyk
