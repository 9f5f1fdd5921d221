/*
 * Shows a panel's channel strips side by side in titled group boxes and scrolls them behind bars
 * the view draws itself. The constructor builds the boxes once; after that, a change of a
 * channel's "visible" runs the layout again, which packs the widths, sets a common height, limits
 * the scroll offsets and places the content. Bar geometry is not stored but computed from the
 * view's size, the content's size and the offsets, so drawing, hit tests and thumb drags agree.
 * Preset drags are traced from the view under the pointer up to its strip, and the target that
 * accepted on entry is kept for the drop.
 */
#include "Plugins/korviapanel/views/kvchannelstripsview.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/presets/kvpresetdraghandler.h"
#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "componenttree/model/channelgroup.h"
#include "framework/components/runtimeenvironment.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/idatatarget.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/parambinding.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr const char* kGroupStyle = "KVGroup";
constexpr const char* kGroupHeaderStyle = "KVGroupHeader";
// The theme's text key of a group's title is this followed by the group's name.
constexpr const char* kGroupTitleKey = "KVGroup.";
// The scroll bar in the colours of the GUI library's scroll views.
constexpr Color kBarTrackColor{60, 64, 70};
constexpr Color kBarThumbColor{230, 230, 230};

// A control of the kind with the theme's style of that name (none when the theme lacks it).
SharedPtr<Control> styledControl(const char* kind, ITheme& theme, const char* styleName)
{
    SharedPtr<Control> control = createControl(kind);
    // The GUI library's one style class stands behind every style of its themes.
    control->setStyle(static_cast<VisualStyle*>(theme.getVisualStyle(styleName)));
    return control;
}

// The channel's strip: its own view "Channel" (the form of its kind), else the plain strip form
// with the channel as controller.
SharedPtr<View> makeStrip(Component& channel, ITheme& theme)
{
    auto made = SharedPtr<IView>::adopt(channel.createView(CString("Channel"), Variant(), Rect()));
    if (!made)
        made = SharedPtr<IView>::adopt(
            theme.createView(KVChannelStripsView::kPlainStripForm, static_cast<IController*>(&channel)));
    // The returned pointer takes its own reference, as the adopted one is released when this
    // function ends. The result is null when neither source gave a view.
    return SharedPtr<View>(View::fromIView(made.get()));
}

} // namespace

// A strip and its channel's "visible", which it follows.
struct KVChannelStripsView::Strip final : ParamBinding::Listener
{
    Strip(KVChannelStripsView& owner, View& view, Component& channel)
        : owner(owner), view(view), channel(channel)
    {
    }
    void paramChanged(ParamBinding&) override
    {
        // Hiding one strip shifts those after it and may change which bars are needed, so the
        // whole view is laid out again.
        view.setVisible(shown());
        owner.layOut();
    }
    bool shown() const
    {
        // A channel without a "visible" parameter always shows its strip.
        if (!visible.getParameter())
            return true;
        Variant value;
        visible.getValue(value);
        return value.asInt() != 0;
    }

    KVChannelStripsView& owner;
    // A plain reference: the group's box holds the strip view, not this entry.
    View& view;
    Component& channel; // the panel's, which outlives its editor
    ParamBinding visible{*this};
};

KVChannelStripsView::KVChannelStripsView(MixerPanel& panel, const Rect& bounds)
    : content(SharedPtr<View>::adopt(new View))
{
    setKind(kViewName);
    setName(kViewName);
    setRect(bounds);
    content->setName("strips");
    addChild(content.get());
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    // Without a theme no group is built, and the layout below runs on empty content.
    if (theme)
        for (Component* group : panel.getStripGroups())
            addGroup(*group, *theme);
    layOut();
}

KVChannelStripsView::~KVChannelStripsView() = default;

bool KVChannelStripsView::isShown(const View& strip) const
{
    for (const auto& entry : strips)
        if (&entry->view == &strip)
            return entry->shown();
    // A view with no entry of its own counts as shown.
    return true;
}

// Places shown strips edge to edge in each box and the boxes in a row, changing only horizontal
// positions and widths apart from the header. With three strips of 80 where the second is hidden,
// the first starts at 0, the second and third both at 80, and the box is 160 wide.
void KVChannelStripsView::pack()
{
    int32 x = 0;
    for (int32 i = 0; i < content->countChildren(); i++)
    {
        View& box = *content->getChild(i);
        int32 width = 0;
        View* header = nullptr;
        for (int32 k = 0; k < box.countChildren(); k++)
        {
            View& strip = *box.getChild(k);
            // The header is known by its name alone; it is set aside because its width is the sum
            // found after the loop.
            if (strip.getName() == "header")
            {
                header = &strip;
                continue;
            }
            const bool shown = isShown(strip);
            strip.setVisible(shown);
            const Rect at = strip.getRect();
            // A hidden strip is moved too and keeps its width, so it can return at full size
            // later.
            strip.setRect({width, at.top, width + at.getWidth(), at.bottom});
            if (shown)
                width += at.getWidth();
        }
        if (header)
            header->setRect({0, 0, width, kHeaderHeight});
        // A box whose strips are all hidden disappears and adds no gap to the row.
        box.setVisible(width > 0);
        const Rect place = box.getRect();
        box.setRect({x, place.top, x + width, place.bottom});
        if (width > 0)
            x += width + kGroupGap;
    }
    const Rect whole = content->getRect();
    // The last box also added a gap, which is taken off here: boxes of 160 and 80 with a gap of 10
    // leave x at 260 and give a content width of 250. With no box shown, the lower limit keeps the
    // width at 0.
    content->setRect({whole.left, whole.top, whole.left + std::max(0, x - kGroupGap), whole.bottom});
}

void KVChannelStripsView::addGroup(Component& group, ITheme& theme)
{
    SharedPtr<Control> box = styledControl("Container", theme, kGroupStyle);
    box->setName(group.getName().toUtf8());
    SharedPtr<Control> header = styledControl("Label", theme, kGroupHeaderStyle);
    header->setName("header");
    // The GUI library's one theme class stands behind every theme it loads.
    const std::string name = group.getName().toUtf8();
    // A title the theme does not translate falls back to the group's own name.
    const std::string* title = static_cast<Theme&>(theme).translate(kGroupTitleKey + name);
    header->setTitle(title ? *title : name);
    box->addChild(header.get());
    int32 width = 0, height = kHeaderHeight;
    for (int32 i = 0; i < group.countChildren(); i++)
    {
        auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(group.getChild(i)));
        // Children that are not components, and channels that yield no view, are skipped without
        // leaving a space.
        SharedPtr<View> strip = channel ? makeStrip(*channel, theme) : nullptr;
        if (!strip)
            continue;
        // The strip's own size sets its width for good; later layouts change only its position and
        // height.
        const int32 stripWidth = strip->getWidth(), stripHeight = strip->getHeight();
        strip->setRect({width, kHeaderHeight, width + stripWidth, kHeaderHeight + stripHeight});
        box->addChild(strip.get());
        AttachUserControls(*strip);
        // The binding inside the entry reports to the entry's address. Holding entries by
        // unique_ptr keeps that address fixed when the vector grows.
        auto entry = std::make_unique<Strip>(*this, *strip, *channel);
        entry->visible.bind(static_cast<IController*>(channel), CString("visible"));
        strips.push_back(std::move(entry));
        width += stripWidth;
        height = std::max(height, kHeaderHeight + stripHeight);
    }
    if (width == 0)
        return;
    box->setRect({0, 0, width, height});
    content->addChild(box.get());
}

KVChannelStripsView::Strip* KVChannelStripsView::findStrip(const View& view) const
{
    // Climbs from the given view to this one, so a knob deep inside a strip finds its strip, while
    // a group header or the space between groups finds null.
    for (const View* up = &view; up && up != this; up = up->getParent())
        for (const auto& entry : strips)
            if (&entry->view == up)
                return entry.get();
    return nullptr;
}

bool KVChannelStripsView::onDataDrag(const GUIDragEvent& event, View& over)
{
    Strip* strip = findStrip(over);
    if (!strip)
        return false;
    UnknownPtr<IDragSession> session(static_cast<IUnknown*>(event.session));
    switch (event.type)
    {
    case GUIDragEvent::kDragEnter:
    {
        // Cleared first, so that a strip which refuses the data cannot leave an earlier strip's
        // target in place for the drop.
        dropTarget = nullptr;
        // A channel without a preset mediator gives a null target and is treated like one that
        // refuses the data.
        auto* mediator = unknown_cast<Component>(
            static_cast<IObjectNode*>(strip->channel.findChild(String(KVPresetMediator::kName))));
        UnknownPtr<IDataTarget> target(mediator ? mediator->getObject(KVPresetMediator::kDataTargetName)
                                                : nullptr);
        if (target && target->canInsertData(event.session, event.session, &over, DataTargetIndex()))
        {
            dropTarget = SharedPtr<IUnknown>(static_cast<IUnknown*>(target.get()));
            // The whole strip takes the drop, whichever of its controls is under the pointer.
            IDragHandler* handler = session ? session->getDragHandler() : nullptr;
            if (auto* presets = handler ? unknown_cast<KVPresetDragHandler>(handler) : nullptr)
                presets->showHighlight(strip->view, strip->view.getLocalRect());
        }
        else if (session)
            session->setResult(IDragSession::kDropNone);
        break;
    }
    case GUIDragEvent::kDrop:
        // The drop goes to the target accepted on entry. If none was, nothing is inserted, though
        // the event still counts as handled.
        if (UnknownPtr<IDataTarget> target{dropTarget.get()})
            target->insertData(event.session, event.session, DataTargetIndex());
        dropTarget = nullptr;
        break;
    case GUIDragEvent::kDragLeave:
        // Off the strips nothing takes the drop until another strip does.
        dropTarget = nullptr;
        if (session)
            session->setResult(IDragSession::kDropNone);
        break;
    default:
        break;
    }
    return true;
}

int32 KVChannelStripsView::getContentWidth() const
{
    return content->getWidth();
}

int32 KVChannelStripsView::getContentHeight() const
{
    return content->getHeight();
}

namespace
{

// The scroll bars' sides: which bars a view of the size needs for content of the width, with
// strips at least minHeight tall under their header. Each bar takes from the other's length.
struct Bars
{
    bool horizontal = false;
    bool vertical = false;

    // The tests run twice because one bar can make the other necessary. For a view of 1000 by 300,
    // content 1005 wide, a minimum height of 290 and bars of 12, the first pass finds only the
    // horizontal bar; that leaves a height of 288, so the vertical one is needed as well.
    Bars(int32 width, int32 height, int32 contentWidth, int32 minHeight, int32 bar)
    {
        vertical = height < minHeight;
        horizontal = contentWidth > width - (vertical ? bar : 0);
        vertical = height - (horizontal ? bar : 0) < minHeight;
        horizontal = contentWidth > width - (vertical ? bar : 0);
    }
};

// A thumb's start and length along a track as long as the part in view.
std::pair<int32, int32> thumbAlong(int32 visible, int32 content, int32 offset, int32 thickness)
{
    // The thumb takes the same share of the track as the visible part does of the content, but at
    // least twice the thickness. With 400 of 1000 visible, offset 300 and thickness 10, the length
    // is 160 and the start 300 * 240 / 600 = 120. The inner min keeps the lower limit from passing
    // the upper one on a very short track. content must not be 0.
    const int32 length =
        std::clamp(int32(int64(visible) * visible / content), std::min(2 * thickness, visible), visible);
    const int32 range = content - visible;
    return {range > 0 ? int32(int64(offset) * (visible - length) / range) : 0, length};
}

// The offset that puts a thumb of the length at position along the track.
int32 offsetForThumb(int32 position, int32 visible, int32 content, int32 length)
{
    // The inverse of thumbAlong: position 120 with the same numbers gives 120 * 600 / 240 = 300.
    // Positions past the end stop at the largest offset, here 600, and a thumb that fills the
    // track returns 0 instead of dividing by zero.
    const int32 travel = visible - length;
    if (travel <= 0)
        return 0;
    return int32(int64(std::clamp(position, 0, travel)) * (content - visible) / travel);
}

} // namespace

bool KVChannelStripsView::needsBar() const
{
    // Uses the minimum strip height, not the content's current height, since layOut stretches the
    // strips to the space the bars leave and the answer would otherwise depend on itself.
    return Bars(getWidth(), getHeight(), getContentWidth(), kHeaderHeight + kMinStripHeight, kBarHeight)
        .horizontal;
}

bool KVChannelStripsView::needsVerticalBar() const
{
    return Bars(getWidth(), getHeight(), getContentWidth(), kHeaderHeight + kMinStripHeight, kBarHeight)
        .vertical;
}

int32 KVChannelStripsView::getVisibleWidth() const
{
    return std::max(0, getWidth() - (needsVerticalBar() ? kBarHeight : 0));
}

int32 KVChannelStripsView::getVisibleHeight() const
{
    return std::max(0, getHeight() - (needsBar() ? kBarHeight : 0));
}

// The order matters: packing settles the content width, which decides the bars, which decide the
// height left for strips. Strips fill that height but never go below kMinStripHeight, and vertical
// scrolling covers the rest.
void KVChannelStripsView::layOut()
{
    pack();
    const int32 stripHeight = std::max(kMinStripHeight, getVisibleHeight() - kHeaderHeight);
    for (int32 i = 0; i < content->countChildren(); i++)
    {
        View& box = *content->getChild(i);
        const Rect place = box.getRect();
        box.setRect({place.left, 0, place.right, kHeaderHeight + stripHeight});
        for (int32 k = 0; k < box.countChildren(); k++)
            if (View& strip = *box.getChild(k); strip.getName() != "header")
            {
                const Rect at = strip.getRect();
                strip.setRect({at.left, kHeaderHeight, at.right, kHeaderHeight + stripHeight});
            }
    }
    // The new size must be in place before the limits below, which read the content's height back
    // from this rectangle.
    content->setRect({0, 0, getContentWidth(), kHeaderHeight + stripHeight});
    // Pulls the view back when the content has shrunk: with 400 visible and offset 600, content
    // going from 1000 to 900 wide moves the offset to 500.
    offset = std::clamp(offset, 0, std::max(0, getContentWidth() - getVisibleWidth()));
    offsetY = std::clamp(offsetY, 0, std::max(0, getContentHeight() - getVisibleHeight()));
    placeContent();
}

void KVChannelStripsView::placeContent()
{
    // Scrolling moves the whole content view to negative coordinates, so the strips keep their
    // positions inside it.
    content->setRect({-offset, -offsetY, getContentWidth() - offset, getContentHeight() - offsetY});
    // The bars' thumbs move with the strips.
    invalidate();
}

void KVChannelStripsView::scrollTo(int32 position)
{
    const int32 next = std::clamp(position, 0, std::max(0, getContentWidth() - getVisibleWidth()));
    // Nothing is moved or repainted when the limited position equals the present one.
    if (next == offset)
        return;
    offset = next;
    placeContent();
}

void KVChannelStripsView::scrollVerticallyTo(int32 position)
{
    const int32 next = std::clamp(position, 0, std::max(0, getContentHeight() - getVisibleHeight()));
    if (next == offsetY)
        return;
    offsetY = next;
    placeContent();
}

bool KVChannelStripsView::onWheel(const WheelEvent& event)
{
    const int32 before = offset;
    scrollTo(offset - int32(event.delta * float(kWheelStep)));
    // True only if the content moved, so a wheel turn at either end is reported as not handled.
    return offset != before;
}

Rect KVChannelStripsView::getBarTrack() const
{
    if (!needsBar() || getVisibleWidth() <= 0)
        return {};
    // Ends at the visible width, which leaves the corner to neither track when both bars show.
    return {0, getHeight() - kBarHeight, getVisibleWidth(), getHeight()};
}

Rect KVChannelStripsView::getBarThumb() const
{
    const Rect track = getBarTrack();
    if (rectIsEmpty(track))
        return {};
    const auto [at, length] = thumbAlong(track.getWidth(), getContentWidth(), offset, kBarHeight);
    return {at, track.top, at + length, track.bottom};
}

Rect KVChannelStripsView::getVerticalBarTrack() const
{
    if (!needsVerticalBar() || getVisibleHeight() <= 0)
        return {};
    return {getWidth() - kBarHeight, 0, getWidth(), getVisibleHeight()};
}

Rect KVChannelStripsView::getVerticalBarThumb() const
{
    const Rect track = getVerticalBarTrack();
    if (rectIsEmpty(track))
        return {};
    const auto [at, length] = thumbAlong(track.getHeight(), getContentHeight(), offsetY, kBarHeight);
    return {track.left, at, track.right, at + length};
}

void KVChannelStripsView::moveThumbTo(int32 x)
{
    const Rect thumb = getBarThumb();
    // Both tracks start at 0 in the view, so a view coordinate serves directly as the position
    // along the track.
    if (!rectIsEmpty(thumb))
        scrollTo(offsetForThumb(x, getVisibleWidth(), getContentWidth(), thumb.getWidth()));
}

void KVChannelStripsView::moveVerticalThumbTo(int32 y)
{
    const Rect thumb = getVerticalBarThumb();
    if (!rectIsEmpty(thumb))
        scrollVerticallyTo(offsetForThumb(y, getVisibleHeight(), getContentHeight(), thumb.getHeight()));
}

bool KVChannelStripsView::onMouseDown(const MouseEvent& event)
{
    draggingVertically = rectContains(getVerticalBarTrack(), event.where);
    if (!draggingVertically && !rectContains(getBarTrack(), event.where))
        return false;
    // A press beside the thumb first centres the thumb there.
    if (draggingVertically)
    {
        const Rect thumb = getVerticalBarThumb();
        // A press at 200 with a thumb 60 long asks for a start of 170; offsetForThumb limits this
        // near the ends.
        if (!rectContains(thumb, event.where))
            moveVerticalThumbTo(event.where.y - thumb.getHeight() / 2);
        dragStartX = event.where.y;
        // Read again after the possible jump, because limits and rounding may have put the thumb
        // elsewhere than asked. For a vertical drag dragStartX holds the y coordinate.
        dragStartOffset = getVerticalBarThumb().top;
        return true;
    }
    const Rect thumb = getBarThumb();
    if (!rectContains(thumb, event.where))
        moveThumbTo(event.where.x - thumb.getWidth() / 2);
    dragStartX = event.where.x;
    dragStartOffset = getBarThumb().left;
    return true;
}

bool KVChannelStripsView::onMouseMove(const MouseEvent& event)
{
    // A negative start means that no drag is running, for either bar.
    if (dragStartX < 0)
        return false;
    if (draggingVertically)
        moveVerticalThumbTo(dragStartOffset + event.where.y - dragStartX);
    else
        moveThumbTo(dragStartOffset + event.where.x - dragStartX);
    return true;
}

bool KVChannelStripsView::onMouseUp(const MouseEvent&)
{
    // Read before the reset, so only the release that ends a drag is reported as handled.
    const bool dragging = dragStartX >= 0;
    dragStartX = -1;
    return dragging;
}

bool KVChannelStripsView::coversChildrenAt(Point where) const
{
    // The content is not cut to the visible size, so strips can lie beneath the tracks.
    return rectContains(getBarTrack(), where) || rectContains(getVerticalBarTrack(), where);
}

void KVChannelStripsView::drawOver(Graphics& graphics)
{
    // Both tracks are filled before either thumb, which keeps the thumbs on top.
    for (const Rect& track : {getBarTrack(), getVerticalBarTrack()})
        if (!rectIsEmpty(track))
            graphics.fillRect(track, SolidBrush{kBarTrackColor});
    for (const Rect& thumb : {getBarThumb(), getVerticalBarThumb()})
        if (!rectIsEmpty(thumb))
            graphics.fillRect(thumb, SolidBrush{kBarThumbColor});
}

} // namespace Vantorin::Quillon
