// View creation by name. A form's custom views ("View" elements) and a window's content are made
// by the controller behind them: the GUI library asks the controller for IViewFactory and hands
// it the view's name, its data and its bounds. Components answer it; so the GUI library creates
// views without knowing the framework. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
class Variant;

// A rectangle in a view's coordinates: left and top inside, right and bottom just outside.
struct Rect
{
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    constexpr int32 getWidth() const { return right - left; }
    constexpr int32 getHeight() const { return bottom - top; }
    constexpr bool operator==(const Rect&) const = default;
};

// A view of the GUI library's view tree, as the framework holds it: counted, and queried for the
// GUI's own interfaces. The view tree adds what a view offers.
struct IView : IUnknown
{
    // {F5B09F71-6F3F-4F03-A54A-B249B82962D6}
    ZYK_DECLARE_IID(0xF5B09F71, 0x6F3F, 0x4F03, 0xA5, 0x4A, 0xB2, 0x49, 0xB8, 0x29, 0x62, 0xD6)
};

struct IViewFactory : IUnknown
{
    // A new view of that name with data, placed at bounds, or null when the factory makes no
    // view of the name; one reference for the caller.
    virtual IView* createView(const CString& name, const Variant& data, const Rect& bounds) = 0;

    // {94FD1217-5A3B-4AA1-9A4A-067E57052B95}
    ZYK_DECLARE_IID(0x94FD1217, 0x5A3B, 0x4AA1, 0x9A, 0x4A, 0x06, 0x7E, 0x57, 0x05, 0x2B, 0x95)
};

} // namespace Zyk
