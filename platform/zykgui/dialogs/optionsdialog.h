// The options dialog in its headless form (kOptionsDialogClassID, ioptionsdialog.h). It shows
// one page at a time: the page's view ("Options" from the page's view factory) in an offscreen
// window while the dialog runs; nobody clicks it, so its answer comes from the dialog script
// (headlessdialogs.h, kind kHeadlessDialogOptions, text "Options|" and the page's title), and a
// confirmed dialog applies every page that needs it. What it listed and showed is kept for
// tests. A desktop back end registers its own form under the same class. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

#include <string>
#include <vector>

namespace Zyk
{

class View;
struct IUserOption;

// The dialog's kind in the dialog script's record.
constexpr int32 kHeadlessDialogOptions = 4;

struct HeadlessOptionsLog
{
    // Of the last run: every page it listed, as "list title/page title" (line feeds in a
    // title read as spaces), and the name of the page it showed.
    std::vector<std::string> pages;
    std::string shownPage;
    int32 runs = 0;
    // Pages applied by the last run.
    int32 applied = 0;
};

ZYKGUI_API const HeadlessOptionsLog& GetHeadlessOptionsLog();

// Called while a page is shown, before the dialog's answer is taken: what a user would do on
// the page. content is the page's view (null when it has none). Null removes the hook.
using HeadlessOptionsHook = void (*)(void* context, IUserOption& page, View* content);
ZYKGUI_API void SetHeadlessOptionsHook(HeadlessOptionsHook hook, void* context);

} // namespace Zyk
