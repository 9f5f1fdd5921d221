#include "hwaccess/korviadevice/core/debugprintf.h"

#include <cstdarg>
#include <cstdio>

namespace Core::Portable
{

void debugPrintf(const char* format, ...)
{
    char text[kDebugTextMaxChars + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length <= 0)
        return;
    // One write per call, so that lines of different threads do not interleave.
    std::fwrite(text, 1, length < kDebugTextMaxChars ? std::size_t(length) : std::size_t(kDebugTextMaxChars),
                stderr);
}

} // namespace Core::Portable
