// The plug-in's diagnostics: text for a developer watching the program, written to the standard
// error output, which stands in for a debugger's output on Linux. Any thread may call it.
#pragma once

namespace Core::Portable
{

// Formats like printf and writes at most kDebugTextMaxChars characters of the result; the rest is cut.
inline constexpr int kDebugTextMaxChars = 4095;
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Core::Portable
