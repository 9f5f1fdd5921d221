// The library's log channel: one process-wide report function.
#include "platform/qxnet/qxnet.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
std::atomic<Vantorin::QX::ReportFunction> reportFunction{nullptr};
constexpr int kMaxReportBytes = 1024;
} // namespace

void QXSetReportFunction(Vantorin::QX::ReportFunction function)
{
    reportFunction.store(function);
}

void QXReportMessage(Vantorin::QX::int32 level, const char* format, ...)
{
    // Loaded once into a local, so that a concurrent QXSetReportFunction cannot make the pointer
    // null between the test and the call.
    Vantorin::QX::ReportFunction function = reportFunction.load();
    if (!function || !format)
        return;
    char text[kMaxReportBytes];
    va_list args;
    va_start(args, format);
    // Cuts a longer message to 1023 bytes and the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    function(level, text);
}
