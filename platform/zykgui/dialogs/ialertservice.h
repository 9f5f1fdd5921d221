// The alert service: the one way the program tells the user something (information, a
// warning, an error) or asks a question. Two forms: the desktop back end's message boxes, and
// the headless form (the library's own, used by tests and by programs without a window), which
// shows nothing, records each alert and question and answers from a script (IScriptedService,
// asked of the service). Texts are UTF-16 and terminated.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IAlertService : IUnknown
{
    // The kinds of an alert, and of a recorded request of the headless form.
    enum Kind : int32
    {
        kInformation = 0,
        kWarning = 1,
        kError = 2,
        kQuestion = 3, // recorded for ask
    };
    // The answer of ask that confirms; any other value declines.
    static constexpr int32 kAnswerConfirm = 0;
    // What the headless form answers a question when no answer was queued: the user declined.
    static constexpr int32 kAnswerDecline = 1;

    // Shows text as an alert of kind; returns once the user has seen it. kResultFailed for a
    // null text or an unknown kind.
    virtual tresult showAlert(const uchar16* text, int32 kind) = 0;
    // Asks a question; kAnswerConfirm when the user agrees. buttons tells which answers are
    // offered (the back end's choice of buttons; the headless form ignores it).
    virtual int32 ask(const uchar16* text, int32 buttons) = 0;

    // The application title shown on every alert (copied; null for none).
    virtual void setTitle(const uchar16* title) = 0;
    // The title, terminated and cut to size (in UTF-16 units, the terminator included).
    virtual void getTitle(uchar16* buffer, int32 size) = 0;
    // The notification icon that shows notifications; null for none. The service holds a
    // reference until it is replaced.
    virtual void setNotifyIcon(IUnknown* icon) = 0;
    virtual IUnknown* getNotifyIcon() = 0;

    // {E84C2A17-3D6B-4F02-9A5E-71C0B8D4F263}
    ZYK_DECLARE_IID(0xE84C2A17, 0x3D6B, 0x4F02, 0x9A, 0x5E, 0x71, 0xC0, 0xB8, 0xD4, 0xF2, 0x63)
};

} // namespace Zyk
