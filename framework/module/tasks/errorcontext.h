// ErrorContext: collects the errors that work inside its scope reports to the system library's
// error handler, from construction to destruction. Scopes nest; what a closed scope collected
// goes on to the scope around it. A stack object of the main thread.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class String;
struct IErrorContext;

class ErrorContext
{
public:
    ErrorContext();
    ~ErrorContext();
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;

    // The handler's context of this scope (valid while this lives).
    IErrorContext* getContext() const { return context; }
    int32 countErrors() const;
    // The text of the first error collected here; false (text untouched) when there is none.
    bool getFirstError(String& text) const;

    // Adds an error (severity 2) with its text and result code to the innermost open scope.
    static void report(const String& text, int32 code);

private:
    IErrorContext* context;
};

} // namespace Zyk
