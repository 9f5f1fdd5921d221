// The system library's error handler (ierrorhandler.h). Internal; reached through
// GetErrorHandler.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyktext/string.h"

#include <memory>
#include <vector>

namespace Zyk
{

// One context's errors in the order they were reported. It is uncounted: ErrorHandler owns it, and
// holders of the pointer must drop it once the context ends.
class ErrorCollection final : public Uncounted<IErrorContext>
{
public:
    static constexpr int32 kErrorSeverity = 2;

    struct Entry
    {
        String text;
        int32 severity = kErrorSeverity;
        int32 code = 0;
    };

    int32 countErrors() override { return int32(errors.size()); }
    bool getError(int32 index, String& text) override;
    bool getErrorCode(int32 index, int32& severity, int32& code) override;

    // Open to ErrorHandler, which appends reports here and moves the entries outward when a
    // context closes.
    std::vector<Entry> errors;
};

class ErrorHandler final : public Uncounted<IErrorHandler>
{
public:
    // Never destroyed, like the library's other services.
    static ErrorHandler& instance();

    IErrorContext* beginContext() override;
    tresult endContext(IErrorContext* context) override;
    IErrorContext* getCurrentContext() override;
    void reportError(const String& text) override;
    void reportEvent(const LogRecord& event, int32 code) override;

private:
    // The open contexts, innermost last. Holding them by pointer keeps a context's address stable
    // when the vector grows, which the pointers given out by beginContext rely on.
    std::vector<std::unique_ptr<ErrorCollection>> contexts;
};

} // namespace Zyk
