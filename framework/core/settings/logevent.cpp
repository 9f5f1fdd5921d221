/*
 * Turns a log event into the record that the system logger takes, with its texts as UTF-8.
 */
#include "framework/core/settings/logevent.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

bool LogEvent::log() const
{
    // Named locals, so that the converted texts outlive the call to logEvent below.
    MutableCString messageText(message, kEncodingUTF8);
    MutableCString first(firstText, kEncodingUTF8);
    MutableCString second(secondText, kEncodingUTF8);
    LogRecord record;
    record.severity = severity;
    record.message = messageText.str();
    record.time = time;
    record.firstText = first.str();
    record.secondText = second.str();
    return GetLogger().logEvent(record) == kResultOk;
}

} // namespace Zyk
