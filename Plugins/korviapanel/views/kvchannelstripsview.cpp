#include "Plugins/korviapanel/views/kvchannelstripsview.h"

#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/channelgroup.h"
#include "framework/components/runtimeenvironment.h"
#include "platform/zykgui/controls.h"
#include "platform/zykgui/itheme.h"
#include "platform/zykgui/iusercontrol.h"
#include "platform/zykgui/theme.h"
#include "platform/zykgui/visualstyle.h"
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
    return SharedPtr<View>(View::fromIView(made.get()));
}

// The GUI library tells a user control nothing when its host view joins a view tree, and the
// strips' level meters build their images and start following their models only once they are
// told they are attached: the strip tells them when it is placed.
void attachUserControls(View& view)
{
    UnknownPtr<IUserControlHost> host(static_cast<IView*>(&view));
    if (IUserControl* control = host ? host->getUserControl() : nullptr)
    {
        GUIViewEvent attached;
        attached.type = GUIViewEvent::kAttached;
        control->handleEvent(attached);
    }
    for (int32 i = 0; i < view.countChildren(); i++)
        attachUserControls(*view.getChild(i));
}

} // namespace

KVChannelStripsView::KVChannelStripsView(KVMixerComponent& panel, const Rect& bounds)
    : content(SharedPtr<View>::adopt(new View))
{
    setKind(kViewName);
    setName(kViewName);
    setRect(bounds);
    content->setName("strips");
    addChild(content.get());
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    int32 x = 0, height = 0;
    for (int32 index = 0; theme && index < KVMixerComponent::kGroupCount; index++)
        if (QX::ChannelGroupComponent* group = panel.getChannelGroup(index))
            x = addGroup(*group, *theme, x);
    for (int32 i = 0; i < content->countChildren(); i++)
        height = std::max(height, content->getChild(i)->getRect().bottom);
    content->setRect({0, 0, std::max(0, x - kGroupGap), height});
}

int32 KVChannelStripsView::addGroup(Component& group, ITheme& theme, int32 x)
{
    SharedPtr<Control> box = styledControl("Container", theme, kGroupStyle);
    box->setName(group.getName().toUtf8());
    SharedPtr<Control> header = styledControl("Label", theme, kGroupHeaderStyle);
    header->setName("header");
    // The GUI library's one theme class stands behind every theme it loads.
    const std::string name = group.getName().toUtf8();
    const std::string* title = static_cast<Theme&>(theme).translate(kGroupTitleKey + name);
    header->setTitle(title ? *title : name);
    box->addChild(header.get());
    int32 width = 0, height = kHeaderHeight;
    for (int32 i = 0; i < group.countChildren(); i++)
    {
        auto* channel = unknown_cast<Component>(static_cast<IObjectNode*>(group.getChild(i)));
        SharedPtr<View> strip = channel ? makeStrip(*channel, theme) : nullptr;
        if (!strip)
            continue;
        const int32 stripWidth = strip->getWidth(), stripHeight = strip->getHeight();
        strip->setRect({width, kHeaderHeight, width + stripWidth, kHeaderHeight + stripHeight});
        box->addChild(strip.get());
        attachUserControls(*strip);
        width += stripWidth;
        height = std::max(height, kHeaderHeight + stripHeight);
    }
    if (width == 0)
        return x;
    header->setRect({0, 0, width, kHeaderHeight});
    box->setRect({x, 0, x + width, height});
    content->addChild(box.get());
    return x + width + kGroupGap;
}

int32 KVChannelStripsView::getContentWidth() const
{
    return content->getWidth();
}

void KVChannelStripsView::scrollTo(int32 position)
{
    const int32 next = std::clamp(position, 0, std::max(0, getContentWidth() - getWidth()));
    if (next == offset)
        return;
    offset = next;
    content->setRect({-offset, 0, getContentWidth() - offset, content->getHeight()});
}

bool KVChannelStripsView::onWheel(const WheelEvent& event)
{
    const int32 before = offset;
    scrollTo(offset - int32(event.delta * float(kWheelStep)));
    return offset != before;
}

Rect KVChannelStripsView::getBarTrack() const
{
    if (getContentWidth() <= getWidth() || getWidth() <= 0)
        return {};
    return {0, getHeight() - kBarHeight, getWidth(), getHeight()};
}

Rect KVChannelStripsView::getBarThumb() const
{
    const Rect track = getBarTrack();
    if (rectIsEmpty(track))
        return {};
    const int32 width = getWidth(), content = getContentWidth();
    const int32 length =
        std::clamp(int32(int64(width) * width / content), std::min(2 * kBarHeight, width), width);
    const int32 range = content - width;
    const int32 at = int32(int64(offset) * (width - length) / range);
    return {at, track.top, at + length, track.bottom};
}

void KVChannelStripsView::moveThumbTo(int32 x)
{
    const Rect thumb = getBarThumb();
    const int32 travel = getWidth() - thumb.getWidth();
    if (rectIsEmpty(thumb) || travel <= 0)
        return;
    scrollTo(int32(int64(std::clamp(x, 0, travel)) * (getContentWidth() - getWidth()) / travel));
}

bool KVChannelStripsView::onMouseDown(const MouseEvent& event)
{
    if (!rectContains(getBarTrack(), event.where))
        return false;
    // A press beside the thumb first centres the thumb there.
    const Rect thumb = getBarThumb();
    if (!rectContains(thumb, event.where))
        moveThumbTo(event.where.x - thumb.getWidth() / 2);
    dragStartX = event.where.x;
    dragStartOffset = getBarThumb().left;
    return true;
}

bool KVChannelStripsView::onMouseMove(const MouseEvent& event)
{
    if (dragStartX < 0)
        return false;
    moveThumbTo(dragStartOffset + event.where.x - dragStartX);
    return true;
}

bool KVChannelStripsView::onMouseUp(const MouseEvent&)
{
    const bool dragging = dragStartX >= 0;
    dragStartX = -1;
    return dragging;
}

bool KVChannelStripsView::coversChildrenAt(Point where) const
{
    return rectContains(getBarTrack(), where);
}

void KVChannelStripsView::drawOver(Graphics& graphics)
{
    const Rect track = getBarTrack();
    if (rectIsEmpty(track))
        return;
    graphics.fillRect(track, SolidBrush{kBarTrackColor});
    graphics.fillRect(getBarThumb(), SolidBrush{kBarThumbColor});
}

} // namespace Vantorin::Quillon
