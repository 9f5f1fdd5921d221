// Warnings to the developer's debug output.
#pragma once

namespace Zyk
{

// Formats like printf (at most 4095 characters), writes "### Warning: " and the text to the
// debug output, and reports the text without its trailing line feeds as a warning of this
// module.
void debugWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Zyk
