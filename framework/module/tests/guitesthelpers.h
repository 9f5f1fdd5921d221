// Helpers of the module's GUI tests: texts as UTF-8, the framework's own theme as the module
// theme, themes a test writes itself, and the headless alert service's script.
#pragma once

#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ZykModuleGuiTest
{

using namespace Zyk;

inline std::string text(const String& value)
{
    MutableCString utf8(value, kEncodingUTF8);
    return utf8.str();
}

inline void loadFrameworkTheme()
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId("zyk.guitests");
    ASSERT_TRUE(root.loadTheme(Url(
        String::fromUTF8((std::string("file://") + ZYK_FRAMEWORK_THEME_DIR + "/").c_str()), Url::kFolder)));
}

// The framework's own theme as the module theme while it lives, none again after it: each test
// (and each repetition of the run) starts as the program does, before it loads its theme.
class ScopedFrameworkTheme
{
public:
    ScopedFrameworkTheme() { loadFrameworkTheme(); }
    ~ScopedFrameworkTheme() { RuntimeEnvironment::instance().unloadTheme(); }
    ScopedFrameworkTheme(const ScopedFrameworkTheme&) = delete;
    ScopedFrameworkTheme& operator=(const ScopedFrameworkTheme&) = delete;
};

// An empty theme folder "<name>.theme" with its "images" folder, below the test's home.
inline std::filesystem::path makeThemeFolder(const char* name)
{
    const char* home = std::getenv("HOME");
    const std::filesystem::path root =
        std::filesystem::path(home ? home : "/tmp") / "themes" / (std::string(name) + ".theme");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "images");
    return root;
}

// The theme in the folder, loaded as a theme of its own (not the module's); null, with a
// failure, when it does not load.
inline SharedPtr<Theme> loadThemeFolder(const std::filesystem::path& root)
{
    const std::string path = root.string().substr(1);
    SystemUrl url;
    url.protocol = "file";
    url.path = path.c_str();
    url.type = SystemUrl::kFolder;
    std::string error;
    SharedPtr<Theme> theme = Theme::load(ThemeSource::openFolder(url).get(), "en", error);
    EXPECT_TRUE(theme) << error;
    return theme;
}

inline IScriptedService& alertScript()
{
    IScriptedService* script = nullptr;
    GetAlertService().queryInterface(IScriptedService::iid, reinterpret_cast<void**>(&script));
    script->release(); // the service lives as long as the process
    return *script;
}

inline std::string requestText(IScriptedService& script, int32 index, int32& kind)
{
    char text[256] = {};
    EXPECT_EQ(script.getRequest(index, kind, text, sizeof(text)), kResultOk);
    return text;
}

} // namespace ZykModuleGuiTest
