#include "framework/module/tasks/errorcontext.h"

#include "platform/zyksystem/ierrorhandler.h"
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
    return context->countErrors() > 0 && context->getError(0, text);
}

} // namespace Zyk
