/*
 * Keeps the loaded themes under their ids and tracks which one is current. A load tries the
 * location as a folder first, then as a package, and passes the source it gets to the theme
 * reader; a failed load leaves the stored themes and the current one as they were. A theme loaded
 * while none is current becomes current, and unloading the current one leaves none until the next
 * successful load.
 */
#include "platform/zykgui/themes/thememanager.h"

#include "platform/zykgui/themes/themesource.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <iterator>

namespace Zyk
{

ThemeManager& ThemeManager::instance()
{
    static ThemeManager* manager = new ThemeManager;
    return *manager;
}

tresult ThemeManager::loadTheme(ITheme** theme, const SystemUrl& location, const char* themeId,
                                const char* language)
{
    if (theme)
        *theme = nullptr;
    SystemUrl folder = location;
    folder.type = SystemUrl::kFolder;
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder);
    if (!source)
    {
        // Not a folder: a package file with the same layout.
        SystemUrl file = location;
        file.type = SystemUrl::kFile;
        std::string reason;
        source = ThemeSource::openPackage(file, reason);
        if (!source)
        {
            lastError = std::string("no theme at \"") + location.protocol + "://" + location.host + "/" +
                        location.path + "\"" + (reason.empty() ? "" : ": " + reason);
            return kResultFailed;
        }
    }
    const std::string lang = language ? language : GetLocaleManager().getLanguage();
    SharedPtr<Theme> loaded = Theme::load(source.get(), lang, lastError);
    if (!loaded)
        return kResultFailed;
    // The map keeps its own reference, apart from the one the caller receives through detach
    // below. A null id is stored as "", and loading an id again replaces the theme under it, which
    // also changes the current theme when the id is the current one.
    themes[themeId ? themeId : ""] = loaded;
    if (!hasCurrentTheme)
    {
        currentThemeId = themeId ? themeId : "";
        hasCurrentTheme = true;
    }
    if (theme)
        *theme = loaded.detach();
    return kResultOk;
}

// The pointer is borrowed: no reference is added for the caller, unlike the theme that loadTheme
// hands out.
ITheme* ThemeManager::getTheme(const char* themeId)
{
    auto found = themes.find(themeId ? themeId : "");
    return found == themes.end() ? nullptr : found->second.get();
}

ITheme* ThemeManager::getThemeAt(int32 index)
{
    if (index < 0 || index >= countThemes())
        return nullptr;
    return std::next(themes.begin(), index)->second.get();
}

tresult ThemeManager::unloadTheme(const char* themeId)
{
    const std::string id = themeId ? themeId : "";
    if (hasCurrentTheme && id == currentThemeId)
        hasCurrentTheme = false;
    return themes.erase(id) ? kResultOk : kResultFailed;
}

ITheme* ThemeManager::getCurrentTheme()
{
    return hasCurrentTheme ? getTheme(currentThemeId.c_str()) : nullptr;
}

} // namespace Zyk
