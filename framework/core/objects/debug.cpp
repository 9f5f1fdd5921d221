/*
 * Formats a warning into a fixed buffer, prints it behind a prefix, then reports it under this
 * module's reference.
 */
#include "framework/core/objects/debug.h"

#include "framework/core/objects/kernel.h"
#include "platform/zyktext/string.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Zyk
{

namespace
{

constexpr int kWarningBufferSize = 4096;

} // namespace

void debugWarning(const char* format, ...)
{
    char text[kWarningBufferSize];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(text, sizeof(text), format ? format : "", args) < 0)
        text[0] = 0;
    va_end(args);

    DebugPrintCString("### Warning: ");
    DebugPrintCString(text);

    // Trimmed only after printing, so the debug output keeps its line feeds; "late\n\n" is
    // reported as "late". The length check stops text made of line feeds alone.
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        text[--length] = 0;
    String report(text);
    DebugReportWarning(Kernel::getModuleReference(), report.getTextObject());
}

} // namespace Zyk
