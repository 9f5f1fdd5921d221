/*
 * Keeps a stack of error contexts and files reported errors in the innermost one. beginContext
 * pushes a collection and endContext pops it, passing its entries to the context around it, so an
 * inner operation's errors reach the outer one. With no context open, reports are dropped.
 */
#include "platform/zyksystem/errorhandler.h"

namespace Zyk
{

bool ErrorCollection::getError(int32 index, String& text)
{
    if (index < 0 || index >= int32(errors.size()))
        return false;
    text = errors[std::size_t(index)].text;
    return true;
}

bool ErrorCollection::getErrorCode(int32 index, int32& severity, int32& code)
{
    if (index < 0 || index >= int32(errors.size()))
        return false;
    severity = errors[std::size_t(index)].severity;
    code = errors[std::size_t(index)].code;
    return true;
}

ErrorHandler& ErrorHandler::instance()
{
    static ErrorHandler* handler = new ErrorHandler;
    return *handler;
}

IErrorContext* ErrorHandler::beginContext()
{
    contexts.push_back(std::make_unique<ErrorCollection>());
    return contexts.back().get();
}

// Contexts must be closed in reverse order of opening; one that is not innermost is refused and
// stays open. After success the pointer is dead, so errors have to be read before this call.
tresult ErrorHandler::endContext(IErrorContext* context)
{
    if (contexts.empty() || contexts.back().get() != context)
        return kResultFailed;
    std::unique_ptr<ErrorCollection> closed = std::move(contexts.back());
    contexts.pop_back();
    // Entries are appended behind the outer context's own, in their order; those of the outermost
    // context are discarded.
    if (!contexts.empty())
        for (ErrorCollection::Entry& entry : closed->errors)
            contexts.back()->errors.push_back(std::move(entry));
    return kResultOk;
}

IErrorContext* ErrorHandler::getCurrentContext()
{
    return contexts.empty() ? nullptr : contexts.back().get();
}

void ErrorHandler::reportError(const String& text)
{
    if (!contexts.empty())
        contexts.back()->errors.push_back({text, ErrorCollection::kErrorSeverity, 0});
}

void ErrorHandler::reportEvent(const LogRecord& event, int32 code)
{
    if (!contexts.empty())
        contexts.back()->errors.push_back(
            {String::fromUTF8(event.message ? event.message : ""), event.severity, code});
}

IErrorHandler& GetErrorHandler()
{
    return ErrorHandler::instance();
}

} // namespace Zyk
