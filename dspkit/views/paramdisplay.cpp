/*
 * Gives curve views their link to the component, their mode bits and their background. Attaching
 * reports the view to the component once and then reads the background from the host view's theme;
 * removal reports it gone before the base class runs its own removal. ParamEqCurveDisplay calls
 * these base versions from its overrides, and its painting starts with draw(), which lays down the
 * image or the colour.
 */
#include "dspkit/views/paramdisplay.h"

#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/view.h"

#include <algorithm>
#include <cstring>

namespace DSPKit
{

using namespace Zyk;

// Not made by name: the views need their component from construction on.
ZYK_DEFINE_CLASS_ABSTRACT(ParamDisplay, UserControl)

ParamDisplay::ParamDisplay(const Rect& size, IDisplayComponent* component, int32 viewStyle, int32 mode)
    : UserControl(size, viewStyle, mode), component(component), micro((mode & kMicro) != 0),
      select((mode & kSelect) != 0)
{
}

ParamDisplay::~ParamDisplay() = default;

VisualStyle* ParamDisplay::style() const
{
    // May be null, so callers carry their own fallbacks.
    View* host = View::fromIView(getView());
    return host ? host->getStyle() : nullptr;
}

Point ParamDisplay::viewSize() const
{
    const Rect client = getClientRect();
    return {std::max(0, client.getWidth()), std::max(0, client.getHeight())};
}

void ParamDisplay::invalidate()
{
    ViewBox(getView()).invalidate();
}

void ParamDisplay::onAttached(const GUIViewEvent& event)
{
    UserControl::onAttached(event);
    // The flag pairs each addDisplay with one removeDisplay, even if an attach or a removal is
    // reported twice.
    if (!attached)
    {
        if (component)
            component->addDisplay();
        attached = true;
    }
    const VisualStyle* look = style();
    if (look)
    {
        backgroundImage = look->getImage("backimage", 1.f);
        backgroundColor = look->getColor("displayback", backgroundColor);
    }
}

void ParamDisplay::onRemoved()
{
    if (attached)
    {
        if (component)
            component->removeDisplay();
        attached = false;
    }
    UserControl::onRemoved();
}

bool ParamDisplay::draw(GUIViewEvent& event)
{
    if (!event.graphics)
        return true;
    if (backgroundImage)
    {
        // Drawn at its own size from the origin; the colour is not painted around a smaller image.
        event.graphics->drawImage(*backgroundImage,
                                  {0, 0, backgroundImage->getWidth(), backgroundImage->getHeight()});
        return true;
    }
    event.graphics->fillRect(event.rect, SolidBrush{backgroundColor});
    return true;
}

int32 ParamDisplay::modeForViewName(const char* name)
{
    if (!name)
        return -1;
    if (std::strcmp(name, "CurveDisplay") == 0)
        return 0;
    if (std::strcmp(name, "CurveMicroDisplay") == 0)
        return kMicro;
    if (std::strcmp(name, "CurveSelectDisplay") == 0)
        return kMicro | kSelect;
    return -1;
}

} // namespace DSPKit
