// The control kinds of forms and the registry that makes them by name (SKINS.md lists the
// kinds with the attributes each reads).
#include "platform/zykgui/views/controls.h"

#include "platform/base/iparameter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/menu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/controllook.h"
#include "platform/zykgui/views/scrollview.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/views/textbox.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace Zyk
{

namespace
{

using namespace ControlLook;

// A slider's thumb: a bar across the track at the value, seen even at either end.
constexpr int32 kThumbPixels = 3;
// A fine drag moves the value this much slower.
constexpr float kFineDragFactor = 0.1f;
// A knob's full range takes this many pixels of vertical drag.
constexpr float kKnobDragPixels = 200.f;
// A wheel step moves a continuous control this far (normalized).
constexpr float kWheelStep = 0.02f;

//------------------------------------------------------------------------------------------------

class Container final : public Control
{
protected:
    void draw(Graphics& graphics) override { drawBackground(graphics); }
};

class Label final : public Control
{
protected:
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        drawLabel(graphics, getLocalRect(), displayText());
    }
};

// Draws an image of the style ("image") when it has one, with the frame that the state picks.
class ImageView : public Control
{
protected:
    // Frame of the image: the parameter's value, clamped to the frames there are.
    virtual int32 currentFrame() const { return intValue(); }
    bool drawImage(Graphics& graphics)
    {
        // Bound to an image parameter, the control shows the parameter's image.
        if (UnknownPtr<IImageProvider> provider{getParameter()})
        {
            auto* shown = dynamic_cast<Image*>(provider->getImage());
            if (shown)
                graphics.drawImage(*shown, getLocalRect(), isEnabled() ? 1.f : 0.5f);
            return shown != nullptr;
        }
        VisualStyle* style = getStyle();
        Window* window = getWindow();
        SharedPtr<Image> image =
            style ? style->getImage("image", window ? window->getContentScale() : 1.f) : nullptr;
        if (!image)
            return false;
        graphics.drawImage(*image, getLocalRect(), isEnabled() ? 1.f : 0.5f, currentFrame());
        return true;
    }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        drawImage(graphics);
    }
};

class Toggle final : public ImageView
{
public:
    bool onMouseDown(const MouseEvent&) override
    {
        if (!canEdit())
            return false;
        beginEdit();
        setValue(Variant(int32(isOn() ? 0 : 1)));
        endEdit();
        return true;
    }

protected:
    bool isOn() const { return intValue() != 0; }
    int32 currentFrame() const override { return isOn() ? 1 : 0; }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        if (drawImage(graphics))
            return;
        const Rect r = getLocalRect();
        if (isOn())
            graphics.fillRect(r, SolidBrush{styleColor("hilitecolor", kDefaultHilite)});
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
        drawLabel(graphics, r, getTitle());
    }
};

// One value of a list parameter: on while the parameter holds it ("value", default 0).
class RadioButton final : public ImageView
{
public:
    bool onMouseDown(const MouseEvent&) override
    {
        if (!canEdit())
            return false;
        beginEdit();
        setValue(Variant(myValue()));
        endEdit();
        return true;
    }

protected:
    int32 myValue() const { return int32(styleMetric("value", 0)); }
    int32 currentFrame() const override { return intValue() == myValue() ? 1 : 0; }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        if (drawImage(graphics))
            return;
        const Rect r = getLocalRect();
        if (intValue() == myValue())
            graphics.fillRect(r, SolidBrush{styleColor("hilitecolor", kDefaultHilite)});
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
        drawLabel(graphics, r, getTitle());
    }
};

// A momentary button: a press sets the parameter to 1 and the release to 0 (a command
// parameter runs its command on 1).
class Button final : public ImageView
{
public:
    bool onMouseDown(const MouseEvent&) override
    {
        if (!canEdit())
            return false;
        pressed = true;
        beginEdit();
        setValue(Variant(int32(1)));
        invalidate();
        return true;
    }
    bool onMouseUp(const MouseEvent&) override
    {
        if (!pressed)
            return false;
        pressed = false;
        if (getParameter() && getParameter()->getType() != IParameter::kCommand)
            setValue(Variant(int32(0)));
        endEdit();
        invalidate();
        return true;
    }

protected:
    int32 currentFrame() const override { return pressed ? 1 : 0; }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        if (drawImage(graphics))
            return;
        const Rect r = getLocalRect();
        if (pressed)
            graphics.fillRect(r, SolidBrush{styleColor("hilitecolor", kDefaultHilite)});
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
        // What a press does is its title; a momentary value says little.
        drawLabel(graphics, r, getTitle().empty() ? displayText() : getTitle());
    }

private:
    bool pressed = false;
};

// A read-only bar of the parameter's position along the control, from the bottom (the left when
// horizontal); "inverted" draws 1 - position from the top (the right) instead, as a gain
// reduction meter that rests at 1 hangs from its far end.
class Meter final : public Control
{
protected:
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        const Rect r = getLocalRect();
        const bool vertical =
            styleString("orientation", r.getHeight() > r.getWidth() ? "vertical" : "horizontal") ==
            "vertical";
        const bool inverted = styleMetric("inverted", 0.f) != 0.f;
        const float position = std::clamp(getBinding().getNormalized(), 0.f, 1.f);
        const float lit = inverted ? 1.f - position : position;
        Rect bar = r;
        if (vertical)
        {
            const int32 length = int32(std::lround(lit * r.getHeight()));
            if (inverted)
                bar.bottom = r.top + length;
            else
                bar.top = r.bottom - length;
        }
        else
        {
            const int32 length = int32(std::lround(lit * r.getWidth()));
            if (inverted)
                bar.left = r.right - length;
            else
                bar.right = r.left + length;
        }
        if (!rectIsEmpty(bar))
            graphics.fillRect(bar, SolidBrush{styleColor("hilitecolor", kDefaultHilite)});
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
    }
};

// Slider and knob: a drag moves the value relative to where it started (finer with the
// fine-adjust modifier), the wheel steps it, a double click resets it to the default. Bound to a
// parameter, its tooltip is the value with its unit, so a user can read what a knob is set to;
// during a drag the value shows in the back end's tooltip popup beside the pointer, following
// each step (a desktop hides its own tooltips while a button is held), until the release.
class Continuous : public Control
{
public:
    ~Continuous() override { closeDragTip(); }
    std::string getTooltipText() const override { return getParameter() ? displayText() : getTooltip(); }
    bool onMouseDown(const MouseEvent& event) override
    {
        if (!canEdit())
            return false;
        if (event.clickCount == 2)
        {
            Variant value;
            getParameter()->getDefault(value);
            beginEdit();
            setValue(value);
            endEdit();
            return false;
        }
        beginEdit();
        dragStart = event.where;
        startPosition = getBinding().getNormalized();
        HideTooltips();
        dragTip = OpenTooltipPopup(this);
        showDragTip();
        return true;
    }
    bool onMouseMove(const MouseEvent& event) override
    {
        if (!isEditing() || event.type != MouseEvent::kMouseMove)
            return false;
        const float factor = (event.modifiers & kFineAdjustModifier) ? kFineDragFactor : 1.f;
        const float moved = dragDelta(dragStart, event.where) * factor;
        setNormalized(std::clamp(startPosition + moved, 0.f, 1.f));
        showDragTip();
        return true;
    }
    bool onMouseUp(const MouseEvent&) override
    {
        if (!isEditing())
            return false;
        endEdit();
        closeDragTip();
        return true;
    }
    bool onWheel(const WheelEvent& event) override
    {
        if (!canEdit())
            return false;
        const float factor = (event.modifiers & kFineAdjustModifier) ? kFineDragFactor : 1.f;
        beginEdit();
        setNormalized(std::clamp(getBinding().getNormalized() + event.delta * kWheelStep * factor, 0.f, 1.f));
        endEdit();
        return true;
    }

protected:
    // The change of the normalized value for a drag from one point to another.
    virtual float dragDelta(Point from, Point to) const = 0;
    Point dragStart;
    float startPosition = 0;

private:
    SharedPtr<ITooltipPopup> dragTip; // shown from press to release while bound

    void showDragTip()
    {
        if (!dragTip || !getParameter())
            return;
        dragTip->setText(String::fromUTF8(getTooltipText().c_str()));
        dragTip->moveToDefault();
        dragTip->show();
    }
    void closeDragTip()
    {
        SharedPtr<ITooltipPopup> closing = std::move(dragTip);
        if (!closing)
            return;
        closing->close(0);
        closing->afterClose();
    }
};

class Slider final : public Continuous
{
protected:
    bool isVertical() const
    {
        return styleString("orientation", getHeight() > getWidth() ? "vertical" : "horizontal") == "vertical";
    }
    float dragDelta(Point from, Point to) const override
    {
        if (isVertical())
            return float(from.y - to.y) / float(std::max(1, getHeight()));
        return float(to.x - from.x) / float(std::max(1, getWidth()));
    }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        const Rect r = getLocalRect();
        const float value = getBinding().getNormalized();
        Rect filled = r;
        if (isVertical())
            filled.top = r.bottom - int32(std::lround(value * r.getHeight()));
        else
            filled.right = r.left + int32(std::lround(value * r.getWidth()));
        graphics.fillRect(filled, SolidBrush{styleColor("hilitecolor", kDefaultHilite)});
        graphics.fillRect(thumbRect(r, value), SolidBrush{styleColor("thumbcolor", kDefaultThumb)});
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
    }
    Rect thumbRect(const Rect& r, float value) const
    {
        Rect thumb = r;
        if (isVertical())
        {
            const int32 at =
                r.bottom - int32(std::lround(value * (r.getHeight() - kThumbPixels))) - kThumbPixels;
            thumb.top = at;
            thumb.bottom = at + kThumbPixels;
        }
        else
        {
            const int32 at = r.left + int32(std::lround(value * (r.getWidth() - kThumbPixels)));
            thumb.left = at;
            thumb.right = at + kThumbPixels;
        }
        return thumb;
    }
};

class Knob final : public Continuous
{
protected:
    float dragDelta(Point from, Point to) const override { return float(from.y - to.y) / kKnobDragPixels; }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        const Rect r = getLocalRect();
        const float cx = r.getWidth() / 2.f, cy = r.getHeight() / 2.f;
        const float radius = std::max(1.f, std::min(cx, cy) - 2.f);
        constexpr float kStart = 0.75f * float(M_PI), kSweep = 1.5f * float(M_PI);
        graphics.arc(cx, cy, radius, kStart, kStart + kSweep);
        graphics.strokePath(Pen{styleColor("framecolor", kDefaultFrame), 2.f});
        const float angle = kStart + kSweep * getBinding().getNormalized();
        graphics.drawLine(cx, cy, cx + radius * std::cos(angle), cy + radius * std::sin(angle),
                          Pen{styleColor("hilitecolor", kDefaultHilite), 2.f});
    }
};

// The entries of a select box's menu: the command names the entry's index; the selected entry
// reports its check mark, choosing one selects it in one edit gesture.
class ListEntryHandler final : public RefCounted<ICommandHandler>
{
public:
    static constexpr const char* kCategory = "ListEntry";

    explicit ListEntryHandler(IParameter* parameter) : parameter(parameter) {}

    bool checkCommandCategory(const CommandMsg& message) override
    {
        return message.category == CString(kCategory);
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        if (!parameter->isEnabled() || parameter->getState(IParameter::kReadOnly))
            return false;
        const int32 entry = std::atoi(message.name.str());
        if (message.checkOnly())
        {
            Variant value;
            parameter->getValue(value);
            SetMenuItemChecked(message.invoker, value.asInt() == entry);
            return true;
        }
        parameter->beginEdit();
        parameter->setValue(Variant(entry), true);
        parameter->endEdit();
        return true;
    }

private:
    SharedPtr<IParameter> parameter;
};

// A list or menu parameter: shows the current entry; a click opens its menu under the box, the
// wheel steps up and down. Bound to another parameter, a click steps to the next value (wrapping).
class SelectBox final : public Control
{
public:
    // Lists longer than this show their first entries only.
    static constexpr int32 kMaxMenuEntries = 4096;

    bool onMouseDown(const MouseEvent&) override
    {
        if (!canEdit())
            return false;
        if (getParameter()->getType() == IParameter::kList)
            openMenu();
        else
            step(1, true);
        return true;
    }
    bool onWheel(const WheelEvent& event) override
    {
        if (!canEdit() || event.delta == 0)
            return false;
        step(event.delta > 0 ? -1 : 1, false);
        return true;
    }

protected:
    // The list's entries (separators where an entry reads "-"), then what the parameter's menu
    // extension adds (a menu parameter's controller fills it).
    void openMenu()
    {
        SharedPtr<IParameter> parameter(getParameter());
        auto menu = SharedPtr<Menu>::adopt(new Menu);
        menu->setContextId(parameter->getName().str());
        auto entries = SharedPtr<ListEntryHandler>::adopt(new ListEntryHandler(parameter.get()));
        Variant minimum, maximum;
        parameter->getMin(minimum);
        parameter->getMax(maximum);
        const int32 last = std::min(maximum.asInt(), minimum.asInt() + kMaxMenuEntries - 1);
        for (int32 i = minimum.asInt(); i <= last; ++i)
        {
            String text;
            parameter->toString(text, Variant(i));
            if (text.toUtf8() == "-")
                menu->addSeparator();
            else if (!text.isEmpty())
                menu->addCommandItem(text.getChars(), ListEntryHandler::kCategory, std::to_string(i).c_str(),
                                     entries.get());
        }
        IParameter* original = parameter->getOriginal();
        if (UnknownPtr<IMenuExtension> extension{original ? original : parameter.get()})
            extension->extendMenu(static_cast<IMenu*>(menu.get()), nullptr);
        if (menu->countItems() == 0)
            return;
        SharedPtr<View> self(this); // a command may take the box out of its window
        PopupMenu(*menu, *this, getLocalRect());
    }

    void step(int32 direction, bool wrap)
    {
        IParameter* parameter = getParameter();
        Variant minimum, maximum;
        parameter->getMin(minimum);
        parameter->getMax(maximum);
        int32 next = intValue() + direction;
        if (next > maximum.asInt())
            next = wrap ? minimum.asInt() : maximum.asInt();
        if (next < minimum.asInt())
            next = wrap ? maximum.asInt() : minimum.asInt();
        beginEdit();
        setValue(Variant(next));
        endEdit();
    }
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        const Rect r = getLocalRect();
        graphics.drawRect(r, Pen{styleColor("framecolor", kDefaultFrame), 1.f});
        // A menu's box is the menu's name: its entries are made as it opens, it has no value.
        const std::string text = isMenu() && !getTitle().empty() ? getTitle() : displayText();
        drawLabel(graphics, {r.left + 4, r.top, r.right - 4, r.bottom}, text);
    }

private:
    bool isMenu() const
    {
        IParameter* parameter = getParameter();
        IParameter* original = parameter ? parameter->getOriginal() : nullptr;
        UnknownPtr<IMenuExtension> menu{original ? original : parameter};
        return menu.get() != nullptr;
    }
};

// Dragged, it moves across its longer side and the views just before and after it in its parent
// follow: the one before ends at the divider, the one after starts behind it; neither gets
// smaller than "minsize" (20).
class Divider final : public Control
{
public:
    bool onMouseDown(const MouseEvent& event) override
    {
        pressAt = along(event.where) + along({getRect().left, getRect().top});
        startAt = along({getRect().left, getRect().top});
        return getParent() != nullptr;
    }
    bool onMouseMove(const MouseEvent& event) override
    {
        View* parent = getParent();
        if (!parent || !getWindow() || getWindow()->getMouseCapture() != this)
            return false;
        View* before = nullptr;
        View* after = nullptr;
        for (int32 i = 0; i < parent->countChildren(); ++i)
            if (parent->getChild(i) == this)
            {
                before = parent->getChild(i - 1);
                after = parent->getChild(i + 1);
            }
        const Rect r = getRect();
        const int32 thickness = vertical() ? r.getWidth() : r.getHeight();
        const int32 minimum = int32(styleMetric("minsize", 20.f));
        const int32 low = before ? along({before->getRect().left, before->getRect().top}) + minimum : 0;
        const int32 high = (after ? along({after->getRect().right, after->getRect().bottom}) - minimum
                                  : along({parent->getWidth(), parent->getHeight()})) -
                           thickness;
        const int32 wanted = startAt + along(event.where) + along({r.left, r.top}) - pressAt;
        const int32 at = std::max(low, std::min(high, wanted));
        if (vertical())
        {
            setRect({at, r.top, at + thickness, r.bottom});
            if (before)
                before->setRect(
                    {before->getRect().left, before->getRect().top, at, before->getRect().bottom});
            if (after)
                after->setRect(
                    {at + thickness, after->getRect().top, after->getRect().right, after->getRect().bottom});
        }
        else
        {
            setRect({r.left, at, r.right, at + thickness});
            if (before)
                before->setRect({before->getRect().left, before->getRect().top, before->getRect().right, at});
            if (after)
                after->setRect(
                    {after->getRect().left, at + thickness, after->getRect().right, after->getRect().bottom});
        }
        parent->invalidate();
        return true;
    }

protected:
    void draw(Graphics& graphics) override
    {
        const Rect r = getLocalRect();
        const Pen pen{styleColor("forecolor", kDefaultFrame), 1.f};
        if (r.getWidth() >= r.getHeight())
            graphics.drawLine(0, r.getHeight() / 2.f, float(r.right), r.getHeight() / 2.f, pen);
        else
            graphics.drawLine(r.getWidth() / 2.f, 0, r.getWidth() / 2.f, float(r.bottom), pen);
    }

private:
    int32 pressAt = 0; // where the press was, along the parent's axis
    int32 startAt = 0; // where the divider was then

    bool vertical() const { return getHeight() > getWidth(); }
    int32 along(Point point) const { return vertical() ? point.x : point.y; }
};

} // namespace

//------------------------------------------------------------------------------------------------

SharedPtr<Control> createControl(const std::string& kind)
{
    using Maker = Control* (*)();
    static const std::map<std::string, Maker, std::less<>> makers = {
        {"Container", []() -> Control* { return new Container; }},
        {"Form", []() -> Control* { return new Container; }},
        {"View", []() -> Control* { return new Container; }},
        {"ScrollView", []() -> Control* { return new ScrollView; }},
        {"Label", []() -> Control* { return new Label; }},
        {"TextBox", []() -> Control* { return new TextBox; }},
        {"Button", []() -> Control* { return new Button; }},
        {"Toggle", []() -> Control* { return new Toggle; }},
        {"RadioButton", []() -> Control* { return new RadioButton; }},
        {"Slider", []() -> Control* { return new Slider; }},
        {"Knob", []() -> Control* { return new Knob; }},
        {"Meter", []() -> Control* { return new Meter; }},
        {"SelectBox", []() -> Control* { return new SelectBox; }},
        {"ListView", []() -> Control* { return new ListView; }},
        {"TreeView", []() -> Control* { return new TreeView; }},
        {"Image", []() -> Control* { return new ImageView; }},
        {"Divider", []() -> Control* { return new Divider; }},
        {"TabView", []() -> Control* { return new TabView; }},
        {"Variant", []() -> Control* { return new VariantView; }},
    };
    auto found = makers.find(kind);
    if (found == makers.end())
        return nullptr;
    SharedPtr<Control> control = SharedPtr<Control>::adopt(found->second());
    control->setKind(kind);
    return control;
}

} // namespace Zyk
