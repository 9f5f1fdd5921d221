// Previews of parameter values and menus: a view asks the component that controls a parameter
// before it shows a value the user is about to pick, or before the parameter's menu opens, so
// that the component can change what is shown. Main thread.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

struct IParameter;

struct ParamPreviewEvent
{
    enum Kind : int32
    {
        kValue = 2, // a value is previewed; the handler may change it
        kMenu = 4,  // the parameter's menu is about to open
    };

    int32 kind = kValue;
    Variant value;
};

struct IParamPreviewHandler : IUnknown
{
    // True when the handler took care of the preview.
    virtual bool previewParam(IParameter* parameter, ParamPreviewEvent& event) = 0;

    // {B17E3F80-0E16-4FC8-852D-30F2F82AC8F9}
    ZYK_DECLARE_IID(0xB17E3F80, 0x0E16, 0x4FC8, 0x85, 0x2D, 0x30, 0xF2, 0xF8, 0x2A, 0xC8, 0xF9)
};

} // namespace Zyk
