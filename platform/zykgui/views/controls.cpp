#include "platform/zykgui/views/controls.h"

#include "platform/base/iparameter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/menu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/tabview.h"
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

// Defaults of the look attributes: a dark panel with light text.
constexpr Color kDefaultBack{0, 0, 0, 0};
constexpr Color kDefaultText{230, 230, 230};
constexpr Color kDefaultFrame{110, 118, 126};
constexpr Color kDefaultHilite{64, 160, 255};
constexpr Color kDefaultThumb{230, 230, 230};
constexpr Color kDefaultScrollTrack{60, 64, 70};
// A slider's thumb: a bar across the track at the value, seen even at either end.
constexpr int32 kThumbPixels = 3;
// A fine drag moves the value this much slower.
constexpr float kFineDragFactor = 0.1f;
// A knob's full range takes this many pixels of vertical drag.
constexpr float kKnobDragPixels = 200.f;
// A wheel step moves a continuous control this far (normalized).
constexpr float kWheelStep = 0.02f;

int32 alignmentOf(const std::string& text, int32 fallback)
{
    if (text == "left")
        return kAlignLeft | kAlignVCenter;
    if (text == "right")
        return kAlignRight | kAlignVCenter;
    if (text == "center")
        return kAlignCenter;
    // Text of several lines, read from its start.
    if (text == "topleft")
        return kAlignLeft | kAlignTop;
    return fallback;
}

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

// Shows the parameter's text; with the focus, typed characters replace it until Return sets
// the parameter from the text (Escape drops the edit).
class TextBox final : public Control
{
public:
    bool wantsFocus() const override { return true; }
    bool onMouseDown(const MouseEvent&) override { return true; }
    bool onKey(const KeyEvent& event) override
    {
        if (event.type != KeyEvent::kKeyDown || !canEdit())
            return false;
        if (event.key == KeyEvent::kKeyReturn)
        {
            if (typing)
            {
                beginEdit();
                getParameter()->fromString(String::fromUTF8(buffer.c_str()), true);
                endEdit();
            }
            stopTyping();
            return true;
        }
        if (event.key == KeyEvent::kKeyEscape)
        {
            stopTyping();
            return true;
        }
        if (event.key == KeyEvent::kKeyBackspace)
        {
            startTyping();
            while (!buffer.empty() && (uint8(buffer.back()) & 0xC0) == 0x80)
                buffer.pop_back();
            if (!buffer.empty())
                buffer.pop_back();
            invalidate();
            return true;
        }
        if (event.character >= 0x20 && event.character != 0x7F && event.character <= 0x10FFFF)
        {
            startTyping();
            appendUtf8(event.character);
            invalidate();
            return true;
        }
        return false;
    }
    void onFocus(bool gained) override
    {
        if (!gained)
            stopTyping();
        invalidate();
    }

protected:
    void draw(Graphics& graphics) override
    {
        drawBackground(graphics);
        drawLabel(graphics, getLocalRect(), typing ? buffer : displayText());
        if (getWindow() && getWindow()->getFocusView() == this)
            graphics.drawRect(getLocalRect(), Pen{styleColor("hilitecolor", kDefaultHilite), 1.f});
    }

private:
    void startTyping()
    {
        if (!typing)
        {
            buffer.clear();
            typing = true;
        }
    }
    void stopTyping()
    {
        typing = false;
        buffer.clear();
        invalidate();
    }
    void appendUtf8(uint32 c)
    {
        if (c < 0x80)
            buffer += char(c);
        else if (c < 0x800)
        {
            buffer += char(0xC0 | (c >> 6));
            buffer += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            if (c >= 0xD800 && c <= 0xDFFF)
                return; // a lone surrogate is no character
            buffer += char(0xE0 | (c >> 12));
            buffer += char(0x80 | ((c >> 6) & 0x3F));
            buffer += char(0x80 | (c & 0x3F));
        }
        else
        {
            buffer += char(0xF0 | (c >> 18));
            buffer += char(0x80 | ((c >> 12) & 0x3F));
            buffer += char(0x80 | ((c >> 6) & 0x3F));
            buffer += char(0x80 | (c & 0x3F));
        }
    }

    bool typing = false;
    std::string buffer;
};

// Draws an image of the style ("image") when it has one, with the frame that the state picks.
class ImageView : public Control
{
protected:
    // Frame of the image: the parameter's value, clamped to the frames there are.
    virtual int32 currentFrame() const { return intValue(); }
    bool drawImage(Graphics& graphics)
    {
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
// fine-adjust modifier), the wheel steps it, a double click resets it to the default.
class Continuous : public Control
{
public:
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
        return true;
    }
    bool onMouseMove(const MouseEvent& event) override
    {
        if (!isEditing() || event.type != MouseEvent::kMouseMove)
            return false;
        const float factor = (event.modifiers & kFineAdjustModifier) ? kFineDragFactor : 1.f;
        const float moved = dragDelta(dragStart, event.where) * factor;
        setNormalized(std::clamp(startPosition + moved, 0.f, 1.f));
        return true;
    }
    bool onMouseUp(const MouseEvent&) override
    {
        if (!isEditing())
            return false;
        endEdit();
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

// Children scrolled within the view. Where they reach past its right or bottom edge, a scroll
// bar along that edge shows which part is in view; the wheel scrolls ("scrollstep" pixels a
// step; down first, else across), and a drag of a bar's thumb (or a press on its track, which
// moves the thumb there) scrolls that way.
class ScrollView final : public Control
{
public:
    bool onWheel(const WheelEvent& event) override
    {
        const Layout layout = measure();
        const int32 step = int32(event.delta * styleMetric("scrollstep", 20.f));
        const Point before = offset;
        if (layout.vertical)
            scrollTo({offset.x, offset.y - step});
        else if (layout.horizontal)
            scrollTo({offset.x - step, offset.y});
        return !(offset == before);
    }
    bool onMouseDown(const MouseEvent& event) override
    {
        const Layout layout = measure();
        for (int32 axis = 0; axis < 2; ++axis)
        {
            const Bar bar = barOf(layout, axis);
            if (!bar.shown || !rectContains(bar.track, event.where))
                continue;
            dragAxis = axis;
            dragStart = event.where;
            dragOffset = offset;
            // A press beside the thumb first centres the thumb there.
            if (!rectContains(bar.thumb, event.where))
                moveThumb(layout, axis,
                          along(event.where, axis) - along(bar.track, axis) - bar.thumbLength / 2);
            dragOffset = offset;
            return true;
        }
        return false;
    }
    bool onMouseMove(const MouseEvent& event) override
    {
        if (dragAxis < 0)
            return false;
        const Layout layout = measure();
        const Bar bar = barOf(layout, dragAxis);
        const int32 travel = bar.trackLength - bar.thumbLength;
        const int32 range = along(layout.extent, dragAxis) - along(layout.view, dragAxis);
        if (travel <= 0 || range <= 0)
            return true;
        const int32 moved = along(event.where, dragAxis) - along(dragStart, dragAxis);
        Point next = dragOffset;
        (dragAxis == 0 ? next.x : next.y) =
            along(dragOffset, dragAxis) + int32(int64(moved) * range / travel);
        scrollTo(next);
        return true;
    }
    bool onMouseUp(const MouseEvent&) override
    {
        const bool wasDragging = dragAxis >= 0;
        dragAxis = -1;
        return wasDragging;
    }
    bool coversChildrenAt(Point where) const override
    {
        const Layout layout = measure();
        return barOf(layout, 0).shown && rectContains(barOf(layout, 0).track, where)
                   ? true
                   : barOf(layout, 1).shown && rectContains(barOf(layout, 1).track, where);
    }

protected:
    void draw(Graphics& graphics) override { drawBackground(graphics); }
    void drawOver(Graphics& graphics) override
    {
        const Layout layout = measure();
        for (int32 axis = 0; axis < 2; ++axis)
        {
            const Bar bar = barOf(layout, axis);
            if (!bar.shown)
                continue;
            graphics.fillRect(bar.track, SolidBrush{styleColor("scrollbarcolor", kDefaultScrollTrack)});
            graphics.fillRect(bar.thumb, SolidBrush{styleColor("thumbcolor", kDefaultThumb)});
        }
    }
    void sizeChanged() override { scrollTo(offset); }
    void childrenChanged() override { invalidate(); }

private:
    struct Layout
    {
        Point extent; // the children's reach, unscrolled
        Point view;   // the part of the view left to them beside the bars
        bool horizontal = false;
        bool vertical = false;
        int32 barSize = 0;
    };
    struct Bar
    {
        bool shown = false;
        Rect track;
        Rect thumb;
        int32 trackLength = 0;
        int32 thumbLength = 0;
    };

    static int32 along(Point point, int32 axis) { return axis == 0 ? point.x : point.y; }
    static int32 along(const Rect& rect, int32 axis) { return axis == 0 ? rect.left : rect.top; }

    Layout measure() const
    {
        Layout layout;
        for (int32 i = 0; i < countChildren(); ++i)
        {
            const Rect& r = getChild(i)->getRect();
            layout.extent.x = std::max(layout.extent.x, r.right + offset.x);
            layout.extent.y = std::max(layout.extent.y, r.bottom + offset.y);
        }
        layout.barSize = std::max(1, int32(styleMetric("scrollbarsize", 10.f)));
        const int32 width = getWidth(), height = getHeight();
        layout.horizontal = layout.extent.x > width;
        layout.vertical = layout.extent.y > height;
        // One bar takes room that may make the other direction overflow too.
        if (layout.horizontal && !layout.vertical)
            layout.vertical = layout.extent.y > height - layout.barSize;
        if (layout.vertical && !layout.horizontal)
            layout.horizontal = layout.extent.x > width - layout.barSize;
        layout.view = {std::max(0, width - (layout.vertical ? layout.barSize : 0)),
                       std::max(0, height - (layout.horizontal ? layout.barSize : 0))};
        return layout;
    }

    Bar barOf(const Layout& layout, int32 axis) const
    {
        Bar bar;
        bar.shown = axis == 0 ? layout.horizontal : layout.vertical;
        if (!bar.shown)
            return bar;
        const int32 viewLength = along(layout.view, axis);
        const int32 extent = std::max(along(layout.extent, axis), 1);
        bar.trackLength = viewLength;
        bar.thumbLength = std::clamp(int32(int64(viewLength) * viewLength / extent),
                                     std::min(layout.barSize * 2, viewLength), viewLength);
        const int32 range = extent - viewLength;
        const int32 thumbAt =
            range > 0 ? int32(int64(along(offset, axis)) * (viewLength - bar.thumbLength) / range) : 0;
        if (axis == 0)
        {
            bar.track = {0, layout.view.y, viewLength, layout.view.y + layout.barSize};
            bar.thumb = {thumbAt, bar.track.top, thumbAt + bar.thumbLength, bar.track.bottom};
        }
        else
        {
            bar.track = {layout.view.x, 0, layout.view.x + layout.barSize, viewLength};
            bar.thumb = {bar.track.left, thumbAt, bar.track.right, thumbAt + bar.thumbLength};
        }
        return bar;
    }

    // Scrolls so that the thumb starts at position along its track.
    void moveThumb(const Layout& layout, int32 axis, int32 position)
    {
        const Bar bar = barOf(layout, axis);
        const int32 travel = bar.trackLength - bar.thumbLength;
        const int32 range = along(layout.extent, axis) - along(layout.view, axis);
        if (travel <= 0 || range <= 0)
            return;
        Point next = offset;
        (axis == 0 ? next.x : next.y) = int32(int64(std::clamp(position, 0, travel)) * range / travel);
        scrollTo(next);
    }

    void scrollTo(Point wanted)
    {
        const Layout layout = measure();
        const Point next{std::clamp(wanted.x, 0, std::max(0, layout.extent.x - layout.view.x)),
                         std::clamp(wanted.y, 0, std::max(0, layout.extent.y - layout.view.y))};
        if (next == offset)
            return;
        const Point shift{offset.x - next.x, offset.y - next.y};
        offset = next;
        for (int32 i = 0; i < countChildren(); ++i)
            getChild(i)->setRect(rectOffset(getChild(i)->getRect(), shift.x, shift.y));
        invalidate();
    }

    Point offset;
    int32 dragAxis = -1; // 0 across, 1 down; -1 without a drag
    Point dragStart;
    Point dragOffset;
};

} // namespace

//------------------------------------------------------------------------------------------------
// PropertyWatcher

PropertyWatcher::PropertyWatcher(IParameter* parameter, Callback callback) : callback(std::move(callback))
{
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
    return getTooltip().empty() && getParameter() ? displayText() : getTooltip();
}

void Control::paramChanged(ParamBinding&)
{
    invalidate();
}

bool Control::canEdit() const
{
    IParameter* parameter = getParameter();
    return parameter && isEnabled() && parameter->isEnabled() && !parameter->getState(IParameter::kReadOnly);
}

void Control::beginEdit()
{
    if (editing || !getParameter())
        return;
    editing = true;
    getParameter()->beginEdit();
}

void Control::endEdit()
{
    if (!editing)
        return;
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
    if (!isEnabled())
        color.setAlphaF(color.getAlphaF() * 0.5f);
    graphics.drawText(rect, text, styleFont(), SolidBrush{color},
                      alignmentOf(styleString("textalign"), kAlignCenter), true);
}

//------------------------------------------------------------------------------------------------
// VariantView

void VariantView::select(int32 index)
{
    selected = index;
    for (int32 i = 0; i < countChildren(); ++i)
        getChild(i)->setVisible(i == index);
}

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
