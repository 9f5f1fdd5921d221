// Helpers of the framework GUI tests: the test fonts, texts as UTF-8, a control's view.
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <cstdlib>
#include <string>

namespace ZykGuiTest
{

using namespace Zyk;

// Renders must not depend on the machine's fonts.
inline const bool kTestFontsSet = []
{
    const char* data = std::getenv("ZYK_TEST_DATA");
    const std::string file =
        std::string(data ? data : ".") + "/../../../../platform/zykgui/tests/data/fonts.conf";
    return setenv("FONTCONFIG_FILE", file.c_str(), 1) == 0;
}();

inline std::string text(const String& value)
{
    MutableCString utf8(value, kEncodingUTF8);
    return utf8.str();
}

// The creator of a user control holds its host view's creation reference.
inline SharedPtr<IView> viewOf(UserControl* control)
{
    return SharedPtr<IView>::adopt(control->getView());
}

inline void pump()
{
    GetMainLoop().pump(0);
}

} // namespace ZykGuiTest
