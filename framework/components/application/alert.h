// Alert: how framework code tells the user something or asks a question, through the GUI
// library's alert service (which shows a message box, or records the alert when the program
// runs headless). Main thread.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class String;

class Alert
{
public:
    // The answer of ask that confirms; any other answer declines.
    static constexpr int32 kConfirm = 0;

    static void info(const String& text);
    static void warn(const String& text);
    static void error(const String& text);
    // Asks the question; buttons is handed to the service unchanged. kConfirm when the user
    // agreed.
    static int32 ask(const String& text, int32 buttons);
};

} // namespace Zyk
