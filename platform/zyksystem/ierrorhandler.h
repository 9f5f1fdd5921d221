// The error handler: collects the error texts that work reports while it runs, so that whoever
// started the work can show the first one. Work opens a collection context around itself;
// contexts nest, a report goes to the innermost open one, and a context that closes hands what
// it collected to the one around it. Reports with no context open are dropped. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"
#include "platform/zyksystem/ilogger.h"

namespace Zyk
{

class String;

// The errors collected in one context, oldest first.
struct IErrorContext : IUnknown
{
    virtual int32 countErrors() = 0;
    // The text of the error at index; false (text untouched) outside 0..count-1.
    virtual bool getError(int32 index, String& text) = 0;
    // The severity and result code the error was reported with (a text alone: severity 2 and
    // code 0); false outside 0..count-1.
    virtual bool getErrorCode(int32 index, int32& severity, int32& code) = 0;

    // {8B2C6E14-5F3A-4D97-A1E0-3C7B9D4F2A61}
    ZYK_DECLARE_IID(0x8B2C6E14, 0x5F3A, 0x4D97, 0xA1, 0xE0, 0x3C, 0x7B, 0x9D, 0x4F, 0x2A, 0x61)
};

struct IErrorHandler : IUnknown
{
    // Opens a context inside the current one, which it becomes (not a new reference: the
    // handler keeps it until endContext).
    virtual IErrorContext* beginContext() = 0;
    // Closes the context, which must be the innermost; its errors go on to the context around it.
    // kResultFailed (nothing closed) for any other context.
    virtual tresult endContext(IErrorContext* context) = 0;
    // The innermost open context, or null.
    virtual IErrorContext* getCurrentContext() = 0;
    // Adds an error text to the innermost open context.
    virtual void reportError(const String& text) = 0;
    // Adds an event (its message is the error's text) with a result code.
    virtual void reportEvent(const LogRecord& event, int32 code) = 0;

    // {4E9A0C37-B216-4F85-8D4C-A7E51F3C90B2}
    ZYK_DECLARE_IID(0x4E9A0C37, 0xB216, 0x4F85, 0x8D, 0x4C, 0xA7, 0xE5, 0x1F, 0x3C, 0x90, 0xB2)
};

ZYKSYSTEM_API IErrorHandler& GetErrorHandler();

} // namespace Zyk
