// The services that open something outside the program: the system shell (a URL or a file
// with the desktop's handler for it) and the help viewer. Two forms of each: the desktop form
// starts "xdg-open" with the target as its one argument (no shell in between), and the
// headless form records each request and answers from a script (IScriptedService, asked of
// the service); tests and programs without a desktop use that one. Main thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ISystemShell : IUnknown
{
    // The kind of a recorded request of the headless form.
    static constexpr int32 kOpenRequest = 0;

    // Opens a URL ("https://...", "file:///...") or an absolute path, UTF-8. True when the
    // handler was started (the headless form: its scripted answer, true unless told
    // otherwise). An empty target, or one that starts with "-" (it would be read as an
    // option), is refused.
    virtual bool openUrl(const char* url) = 0;

    // {0C6B3E8A-91D4-4F27-B5A0-7E2C1D9F4B36}
    ZYK_DECLARE_IID(0x0C6B3E8A, 0x91D4, 0x4F27, 0xB5, 0xA0, 0x7E, 0x2C, 0x1D, 0x9F, 0x4B, 0x36)
};

struct IHelpManager : IUnknown
{
    // The kinds of a recorded request of the headless form.
    static constexpr int32 kContextHelpRequest = 0;
    static constexpr int32 kTopicRequest = 1;

    // Help on what the user is looking at; without a context known, the "Contents" topic.
    virtual bool showContextHelp() = 0;
    // A topic by name ("Contents", "Keyboard Shortcuts"): the desktop form opens the page
    // "help/<topic>.html" of the resource folder. A name with "/" or ".." names no page.
    virtual bool showHelpTopic(const char* topic) = 0;

    // {7A2E5D14-C83B-4E96-8F01-B4D6A93C2E57}
    ZYK_DECLARE_IID(0x7A2E5D14, 0xC83B, 0x4E96, 0x8F, 0x01, 0xB4, 0xD6, 0xA9, 0x3C, 0x2E, 0x57)
};

} // namespace Zyk
