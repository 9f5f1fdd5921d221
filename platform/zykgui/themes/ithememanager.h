// The theme manager: loads a module's theme package and keeps it under the module's theme id
// until it is unloaded. Process-wide (GetThemeManager); main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ITheme;
struct SystemUrl;

struct IThemeManager : IUnknown
{
    // Loads the theme at location (a folder "<name>.theme", or a package file with the same
    // layout) in language (null: the locale manager's), keeps it under themeId (replacing one
    // loaded before) and hands it out in theme, one reference for the caller (theme may be
    // null). kResultFailed when it cannot be loaded (getLastError says why, with the file and
    // line of a file that is not well formed); a theme kept under the id stays then.
    virtual tresult loadTheme(ITheme** theme, const SystemUrl& location, const char* themeId,
                              const char* language) = 0;
    // Not counted for the caller; null when none is loaded under the id.
    virtual ITheme* getTheme(const char* themeId) = 0;
    virtual tresult unloadTheme(const char* themeId) = 0;
    // The extension of theme packages, without the dot: "theme".
    virtual const char* getThemeExtension() const = 0;
    virtual const char* getLastError() const = 0;
    // The loaded themes, in the order of their ids; not counted for the caller; null outside
    // 0..count-1.
    virtual int32 countThemes() const = 0;
    virtual ITheme* getThemeAt(int32 index) = 0;
    // The theme the program shows itself in: the first one loaded (the program loads its own
    // before any plug-in does) while it stays loaded; not counted; null when none is.
    virtual ITheme* getCurrentTheme() = 0;

    // {D46B2A95-0E7C-4F13-8C29-B5F04A1E7D36}
    ZYK_DECLARE_IID(0xD46B2A95, 0x0E7C, 0x4F13, 0x8C, 0x29, 0xB5, 0xF0, 0x4A, 0x1E, 0x7D, 0x36)
};

} // namespace Zyk
