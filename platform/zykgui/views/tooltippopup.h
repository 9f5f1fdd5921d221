// Tooltips: the GUI's own tooltips (shown by the window for the view under the pointer) and the
// tooltip popup that a display opens itself, at a place it chooses, for as long as it likes (a
// value shown while dragging). The popup class is created through the plug-in manager; the
// headless form keeps its state for tests. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"

#include <string>

namespace Zyk
{

class String;
class View;
struct IView;

// {0D8C6E8D-C09A-4B88-B107-2929E2DCCFDF}
struct ITooltipPopup : IUnknown
{
    // True while another popup of the process is open: a new one then stays closed.
    virtual bool isActive() = 0;
    virtual void setOwner(IView* view) = 0;
    // Relative to the owner view.
    virtual void moveTo(Point where) = 0;
    virtual void moveToDefault() = 0;
    virtual void setText(const String& text) = 0;
    virtual void show() = 0;
    virtual void close(int32 flags) = 0;
    virtual void afterClose() = 0;

    ZYK_DECLARE_IID(0x0D8C6E8D, 0xC09A, 0x4B88, 0xB1, 0x07, 0x29, 0x29, 0xE2, 0xDC, 0xCF, 0xDF)
};

// {A077C193-3A76-4834-B234-0578F113AA32}
constexpr UIDBytes kTooltipPopupClassID{0xA077C193, 0x3A76, 0x4834, 0xB2, 0x34, 0x05,
                                        0x78,       0xF1,   0x13,   0xAA, 0x32};

// What the process's tooltips show now, for tests and diagnostics.
struct TooltipState
{
    int32 openPopups = 0; // popups shown and not closed
    bool popupVisible = false;
    Point popupPosition; // of the last popup moved
    bool popupAtDefault = false;
    std::string popupText;    // UTF-8, of the last popup given a text
    int32 hideCount = 0;      // how often the GUI's own tooltips were hidden
    int32 showCount = 0;      // how often a view's tooltip was shown at once
    std::string shownTooltip; // UTF-8, of the view whose tooltip was shown last
};

ZYKGUI_API const TooltipState& GetTooltipState();
// The tooltip the GUI shows for the pointer resting at where (coordinates of content's window):
// that of the deepest view there that has one, else of the nearest view around it; with the
// rectangle of the view it came from (window coordinates). Empty when none has one.
ZYKGUI_API std::string TooltipAt(View& content, Point where, Rect* viewRect = nullptr);
// Hides the GUI's own tooltip (the one the window shows for the view under the pointer).
ZYKGUI_API void HideTooltips();
// Shows the view's tooltip now, without waiting for the pointer to rest (a control whose tooltip
// changes while the pointer is over it).
ZYKGUI_API void ShowTooltip(IView* view);
// A new tooltip popup of the back end (kTooltipPopupClassID, made through the plug-in manager)
// for owner, which shows a text of its own in it (a value while it is dragged) and closes it
// before it goes; null when none can be made or another popup of the process is open.
ZYKGUI_API SharedPtr<ITooltipPopup> OpenTooltipPopup(IView* owner);

} // namespace Zyk
