// KVChannelStripsView: the channel strips of a console panel's editor. For each group the panel
// shows strips of, in its order (inputs, returns, FX returns, talkback, then the buses), a
// header with the group's name over one strip per channel, each strip made by its channel from
// the channel's strip form, so it is bound to that channel's parameters. A channel that has no
// strip form of its own (the consoles' FX returns are plain mirrored components) shows the
// plain strip form with the channel as its controller.
//
// A channel whose property "visible" is 0 (the slave of a linked pair, an unused DCA group) shows no strip:
// the strips after it close up, and open again when it shows.
//
// The strips sit side by side, often wider than the window; the view follows the window's size
// (its form attaches it) and, while they do not fit, shows a scroll bar along its bottom edge
// whose thumb is the part in view. The wheel scrolls them sideways, a drag of the thumb moves
// them, a press on the bar beside the thumb moves the thumb there. The strips are as tall as
// the view leaves them above that bar (their forms let the meters and faders stretch), down to
// kMinStripHeight; below it a second bar along the right edge scrolls them up and down. Made by the panel's
// view factory for the editor form's view "ChannelStrips". Main thread only.
#pragma once

#include "platform/zykgui/views/view.h"

#include <memory>
#include <vector>

namespace Zyk
{
class Component;
struct ITheme;
} // namespace Zyk

namespace Vantorin::Quillon
{

class MixerPanel;

class KVChannelStripsView final : public Zyk::View
{
public:
    static constexpr const char* kViewName = "ChannelStrips";
    // The form of a strip for a channel without a form of its own.
    static constexpr const char* kPlainStripForm = "Korvia/PlainChannelView";
    // Pixels between two groups, the height of a group's header, pixels per wheel step.
    static constexpr Zyk::int32 kGroupGap = 6;
    static constexpr Zyk::int32 kHeaderHeight = 20;
    static constexpr Zyk::int32 kWheelStep = 64;
    static constexpr Zyk::int32 kBarHeight = 10;
    // The lowest a strip gets: its number, name, editor buttons, pan, solo, reduction meters, a
    // usable fader and its buttons.
    static constexpr Zyk::int32 kMinStripHeight = 440;

    // The strips of every group the panel has, in a view of the size of bounds.
    KVChannelStripsView(MixerPanel& panel, const Zyk::Rect& bounds);
    ~KVChannelStripsView() override;

    // The width of every group side by side, and how far the strips are scrolled to the left.
    Zyk::int32 getContentWidth() const;
    Zyk::int32 getScrollOffset() const { return offset; }
    // Scrolls to the offset, kept between 0 and the part of the content the view cannot show.
    void scrollTo(Zyk::int32 position);
    // The height of the header and strips, and how far they are scrolled up.
    Zyk::int32 getContentHeight() const;
    Zyk::int32 getVerticalOffset() const { return offsetY; }
    void scrollVerticallyTo(Zyk::int32 position);

    bool onWheel(const Zyk::WheelEvent& event) override;
    bool onMouseDown(const Zyk::MouseEvent& event) override;
    bool onMouseMove(const Zyk::MouseEvent& event) override;
    bool onMouseUp(const Zyk::MouseEvent& event) override;
    // Data dragged over a strip goes to its channel's drop target (the "dataTarget" of its
    // preset mediator): a preset of the channel's kind is restored onto the channel.
    bool onDataDrag(const Zyk::GUIDragEvent& event, Zyk::View& over) override;

    // The bar's track and thumb in the view's coordinates; empty while the strips fit.
    Zyk::Rect getBarTrack() const;
    Zyk::Rect getBarThumb() const;
    // The same of the bar along the right edge; empty while the strips fit in height.
    Zyk::Rect getVerticalBarTrack() const;
    Zyk::Rect getVerticalBarThumb() const;

protected:
    void drawOver(Zyk::Graphics& graphics) override;
    bool coversChildrenAt(Zyk::Point where) const override;
    void sizeChanged() override { layOut(); }

private:
    struct Strip;

    Zyk::int32 offset = 0;
    Zyk::int32 offsetY = 0;
    Zyk::int32 dragStartX = -1; // where along its bar a drag of a thumb began; -1 while none
    Zyk::int32 dragStartOffset = 0;
    bool draggingVertically = false;   // which bar's thumb the drag moves
    Zyk::SharedPtr<Zyk::View> content; // the groups, moved by the scroll offset
    std::vector<std::unique_ptr<Strip>> strips;
    // The drop target that took the drag over the current strip, while it is over it.
    Zyk::SharedPtr<Zyk::IUnknown> dropTarget;

    // Scrolls so that the (vertical) thumb starts at x (y) along its track.
    void moveThumbTo(Zyk::int32 x);
    void moveVerticalThumbTo(Zyk::int32 y);
    // Which bars the view's size needs.
    bool needsBar() const;
    bool needsVerticalBar() const;
    // The width and height the strips have in view, beside and above the bars.
    Zyk::int32 getVisibleWidth() const;
    Zyk::int32 getVisibleHeight() const;
    // The strips as tall as the view leaves them, and the content at the scroll offsets.
    void layOut();
    void placeContent();
    // The group's box with its header and strips.
    void addGroup(Zyk::Component& group, Zyk::ITheme& theme);
    // The shown strips side by side in their boxes, the boxes side by side; the content's width.
    void pack();
    bool isShown(const Zyk::View& strip) const;
    // The strip that view lies in, or null.
    Strip* findStrip(const Zyk::View& view) const;
};

} // namespace Vantorin::Quillon
