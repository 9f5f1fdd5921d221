// The theme manager (ithememanager.h). Never destroyed; main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"

#include <map>
#include <string>

namespace Zyk
{

class ThemeManager final : public Uncounted<IThemeManager>
{
public:
    static ThemeManager& instance();

    tresult loadTheme(ITheme** theme, const SystemUrl& location, const char* themeId,
                      const char* language) override;
    ITheme* getTheme(const char* themeId) override;
    tresult unloadTheme(const char* themeId) override;
    const char* getThemeExtension() const override { return "theme"; }
    // Points into lastError, so the text must be copied if it is needed after another loadTheme
    // call.
    const char* getLastError() const override { return lastError.c_str(); }
    int32 countThemes() const override { return int32(themes.size()); }
    ITheme* getThemeAt(int32 index) override;
    ITheme* getCurrentTheme() override;

private:
    // Ordered by id, which is the order getThemeAt counts in; an index can name another theme
    // after a load or unload.
    std::map<std::string, SharedPtr<Theme>> themes;
    std::string lastError;
    std::string currentThemeId;
    // A separate flag, because "" is a valid id and so an empty currentThemeId cannot mean that
    // there is no current theme.
    bool hasCurrentTheme = false;
};

} // namespace Zyk
