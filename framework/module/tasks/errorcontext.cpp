/*
 * Ties one context of the global error handler to a C++ scope: the constructor opens it, the
 * destructor closes it, and the queries read straight from it. report goes to the handler instead,
 * so it needs no ErrorContext at hand.
 */
#include "framework/module/tasks/errorcontext.h"

#include "framework/core/settings/logevent.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

ErrorContext::ErrorContext() : context(GetErrorHandler().beginContext()) {}

ErrorContext::~ErrorContext()
{
    GetErrorHandler().endContext(context);
}

int32 ErrorContext::countErrors() const
{
    return context->countErrors();
}

bool ErrorContext::getFirstError(String& text) const
{
    // Index 0 is only asked for once the count shows that it exists.
    return context->countErrors() > 0 && context->getError(0, text);
}

void ErrorContext::report(const String& text, int32 code)
{
    constexpr int32 kErrorSeverity = 2;
    const LogEvent event(text, kErrorSeverity);
    // A named local, so that the text from str() stays valid through reportEvent.
    MutableCString message(event.message, kEncodingUTF8);
    LogRecord record;
    record.severity = event.severity;
    record.message = message.str();
    record.time = event.time;
    GetErrorHandler().reportEvent(record, code);
}

} // namespace Zyk
