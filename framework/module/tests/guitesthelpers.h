// Helpers of the module's GUI tests: texts as UTF-8, the framework's own theme as the module
// theme, and the headless alert service's script.
#pragma once

#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(root.loadTheme(Url(String::fromUTF8("file://" ZYK_FRAMEWORK_THEME_DIR "/"), Url::kFolder)));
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
