/*
 * Keeps number texts in the "C" locale along two paths. Printing goes through printv, which
 * switches the calling thread's locale for the length of one vsnprintf call; scanning hands the
 * same shared locale object to the strto*_l functions and leaves the thread's locale alone. Each
 * scan assigns its output only after its last check.
 */
#include "framework/core/portable/numbertext.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Core::NumberText
{

namespace
{

// glibc hands out its built-in "C" locale object here without allocating, so it is never freed.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime.
class ScopedCLocale
{
public:
    // uselocale returns LC_GLOBAL_LOCALE, which is not null, for a thread without a locale of its
    // own, so the destructor restores that state too. A null previous means that cLocale() failed
    // and nothing was switched.
    ScopedCLocale() : previous(cLocale() ? uselocale(cLocale()) : locale_t(nullptr)) {}
    ~ScopedCLocale()
    {
        if (previous)
            uselocale(previous);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous;
};

bool hasNumberAt(const char* text, const char* end)
{
    return end != text;
}

} // namespace

int print(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = printv(buffer, size, format, args);
    va_end(args);
    return length;
}

int printv(char* buffer, int size, const char* format, va_list args)
{
    ScopedCLocale cLocaleScope;
    // A negative size would become a huge size_t; as 0 it makes vsnprintf write nothing and still
    // return the length.
    return std::vsnprintf(buffer, size > 0 ? size_t(size) : 0, format, args);
}

bool scanFloat(const char* text, float& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    const float number = strtof_l(text, &end, cLocale());
    // "1e39" overflows to infinity and is refused here, like "inf" and "nan".
    if (!hasNumberAt(text, end) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool scanDouble(const char* text, double& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    const double number = strtod_l(text, &end, cLocale());
    if (!hasNumberAt(text, end) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool scanInt64(const char* text, int64_t& value)
{
    if (!text)
        return false;
    char* end = nullptr;
    const long long number = strtoll_l(text, &end, 10, cLocale());
    if (!hasNumberAt(text, end))
        return false;
    value = int64_t(number);
    return true;
}

int32_t truncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in single precision; every float below it truncates into range.
    constexpr float kLimit = 2147483648.0f;
    // 2^31 itself is one above the largest int32_t, hence >= and not >.
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

} // namespace Core::NumberText
