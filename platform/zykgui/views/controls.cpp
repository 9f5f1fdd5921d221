/*
 * Ties controls to parameters and gives them their look. When a parameter changes, its
 * ParamBinding calls paramChanged, where a control just invalidates itself; value and text are
 * read from the binding afresh when asked for. Edits go the other way as a gesture of beginEdit,
 * setValue or setNormalized, and endEdit, with the editing flag keeping the parameter's calls
 * paired. Colours, fonts and metrics come from the visual style, or from a fallback without one.
 */
#include "platform/zykgui/views/controls.h"

#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/controllook.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

using namespace ControlLook;

//------------------------------------------------------------------------------------------------
// PropertyWatcher

PropertyWatcher::PropertyWatcher(IParameter* parameter, Callback callback) : callback(std::move(callback))
{
    // Bound in the body because binding is declared before callback: a change reported any earlier
    // would call a function not yet constructed.
    binding.bind(parameter);
}

void PropertyWatcher::paramChanged(ParamBinding&)
{
    callback(getValue());
}

int32 PropertyWatcher::getValue() const
{
    Variant value;
    binding.getValue(value);
    return value.asInt();
}

//------------------------------------------------------------------------------------------------
// Control

Control::Control() = default;

Control::~Control()
{
    // A control destroyed in the middle of a gesture still closes it, so that the parameter is not
    // left with an unpaired beginEdit.
    if (editing && getParameter())
        getParameter()->endEdit();
}

void Control::setTitle(std::string text)
{
    title = std::move(text);
    invalidate();
}

std::string Control::getTooltipText() const
{
    // An unbound control without a tooltip returns the empty tooltip, although displayText would
    // give its title.
    return getTooltip().empty() && getParameter() ? displayText() : getTooltip();
}

void Control::paramChanged(ParamBinding&)
{
    invalidate();
}

void Control::paramFocusRequested(ParamBinding&)
{
    // Another view of the same parameter (a hidden page, the other side of a Variant) leaves
    // the focus where it is.
    if (!wantsFocus() || !canEdit())
        return;
    for (const View* view = this; view; view = view->getParent())
        if (!view->isVisible() || !view->isEnabled())
            return;
    if (Window* window = getWindow())
        window->setFocusView(this);
}

bool Control::canEdit() const
{
    IParameter* parameter = getParameter();
    // beginEdit, setValue and setNormalized test only for a parameter, so the caller has to ask
    // here first.
    return parameter && isEnabled() && parameter->isEnabled() && !parameter->getState(IParameter::kReadOnly);
}

void Control::beginEdit()
{
    // A second begin within a gesture is ignored, not counted: two begins and one end reach the
    // parameter as one pair.
    if (editing || !getParameter())
        return;
    editing = true;
    getParameter()->beginEdit();
}

void Control::endEdit()
{
    if (!editing)
        return;
    // Cleared before the call, so that an endEdit made from within the parameter's own endEdit
    // returns at once.
    editing = false;
    if (getParameter())
        getParameter()->endEdit();
}

void Control::setValue(const Variant& value)
{
    if (getParameter())
        getParameter()->setValue(value, true);
}

void Control::setNormalized(float value)
{
    if (getParameter())
        getParameter()->setNormalized(value, true);
}

Color Control::styleColor(const char* key, Color fallback) const
{
    VisualStyle* style = getStyle();
    return style ? style->getColor(key, fallback) : fallback;
}

Font Control::styleFont() const
{
    VisualStyle* style = getStyle();
    return style ? style->getFont("textfont", Font::getDefaultFont()) : Font::getDefaultFont();
}

std::string Control::styleString(const char* key, const char* fallback) const
{
    VisualStyle* style = getStyle();
    return style ? style->getString(key, fallback) : std::string(fallback);
}

float Control::styleMetric(const char* key, float fallback) const
{
    VisualStyle* style = getStyle();
    return style ? style->getMetric(key, fallback) : fallback;
}

std::string Control::displayText() const
{
    IParameter* parameter = getParameter();
    if (!parameter)
        return title;
    String text;
    binding.getText(text);
    std::string shown = text.toUtf8();
    // A bare number gets the unit the form names; a formatter writes its own.
    const int32 type = parameter->getType();
    // With the unit "dB", a text of "-6" becomes "-6 dB"; an empty text stays empty.
    if ((type == IParameter::kFloat || type == IParameter::kInteger) && !parameter->getFormatter() &&
        !shown.empty())
        if (const std::string unit = styleString("unit"); !unit.empty())
            shown += " " + unit;
    return shown;
}

int32 Control::intValue() const
{
    Variant value;
    binding.getValue(value);
    return value.asInt();
}

void Control::drawBackground(Graphics& graphics)
{
    const Color back = styleColor("backcolor", kDefaultBack);
    if (back.alpha != 0)
        graphics.fillRect(getLocalRect(), SolidBrush{back});
}

void Control::drawLabel(Graphics& graphics, const Rect& rect, const std::string& text)
{
    if (text.empty())
        return;
    Color color = styleColor("textcolor", kDefaultText);
    // A control whose parameter is disabled cannot be pressed: it looks like it.
    if (!isEnabled() || (getParameter() && !getParameter()->isEnabled()))
        color.setAlphaF(color.getAlphaF() * 0.5f);
    // The final true lets drawText shorten a text wider than rect with an ellipsis.
    graphics.drawText(rect, text, styleFont(), SolidBrush{color},
                      alignmentOf(styleString("textalign"), kAlignCenter), true);
}

//------------------------------------------------------------------------------------------------
// VariantView

void VariantView::select(int32 index)
{
    // An index without a child hides them all but is still kept: with two children, select(2)
    // shows neither, and childrenChanged applies it again once a third is there.
    selected = index;
    for (int32 i = 0; i < countChildren(); ++i)
        getChild(i)->setVisible(i == index);
}

} // namespace Zyk
