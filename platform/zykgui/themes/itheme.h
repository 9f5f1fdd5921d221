// A loaded theme as modules see it: its visual styles, its named resources, and the one way
// views are made, createView(form, controller). See SKINS.md for the format. Main thread only.
#pragma once

#include "platform/base/iviewfactory.h"

namespace Zyk
{

struct IVisualStyle;

struct ITheme : IUnknown
{
    // The name of theme.xml's root ("<Theme name=...>").
    virtual const char* getThemeName() const = 0;
    // Not counted for the caller; null when the theme has no style of the name.
    virtual IVisualStyle* getVisualStyle(const char* name) = 0;
    // A new view (one reference for the caller) of the named form bound to the controller (an
    // IController, or null); null when the theme has no such form.
    virtual IView* createView(const char* formName, IUnknown* controller) = 0;
    // A named resource ("<Resource name=...>"); not counted; null when none.
    virtual IUnknown* getResource(const char* name) = 0;
    // The named image ("<Image name=...>") at scale 1, an Image of the graphics library; not
    // counted (the theme keeps it); null when the theme has none or its file cannot be loaded.
    virtual IUnknown* getImage(const char* name) = 0;

    // {8A1F3E27-4C6D-4E95-B7A0-3D52E9C61F08}
    ZYK_DECLARE_IID(0x8A1F3E27, 0x4C6D, 0x4E95, 0xB7, 0xA0, 0x3D, 0x52, 0xE9, 0xC6, 0x1F, 0x08)
};

} // namespace Zyk
