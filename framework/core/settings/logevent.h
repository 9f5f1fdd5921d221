// LogEvent: the record of one event for the system library's logger (ilogger.h): a severity,
// a message, a time stamp and two extra texts. The application logs one with severity 0 when
// it starts.
#pragma once

#include "framework/core/objects/datetime.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct LogEvent
{
    int32 severity = 0;
    String message;
    int32 reserved1 = 0;
    // 1900-01-01 00:00:00.000 unless its maker sets one; the logger stamps its own time.
    DateTime time;
    String firstText;
    String secondText;
    int32 reserved2 = 0;

    LogEvent(const String& message, int32 severity) : severity(severity), message(message) {}

    // Hands the event to the system logger; false when a destination could not be written.
    bool log() const;
};

} // namespace Zyk
