// Number texts that never depend on the process's C locale. A user with a German LC_NUMERIC must
// still see "1.00 kHz", and a value typed as "1.5" must still read as one and a half, because the
// texts travel between machines and are compared with the mixer's own. Printing gives exactly
// the text of printf in the "C" locale; scanning reads what sscanf reads in the "C" locale.
// Any thread may call these functions.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Core::NumberText
{

// printf in the "C" locale into buffer (always terminated when size > 0). Returns the length of
// the full text, as snprintf does.
int print(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int printv(char* buffer, int size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// Each reads one number from the start of text, after leading white space, and ignores what
// follows it. False when text is null or holds no number there, or when the number is not a
// finite value of the target type; value is then left unchanged.
bool scanFloat(const char* text, float& value);   // as "%f"
bool scanDouble(const char* text, double& value); // as "%lf"
bool scanInt64(const char* text, int64_t& value); // as "%lld", saturating at the 64-bit limits

// Truncation toward zero as a float-to-int conversion does, but defined for every input:
// out-of-range values saturate and NaN gives 0.
int32_t truncateToInt32(float value);

} // namespace Core::NumberText
