// GCC 12 warns of overlapping copies (-Wrestrict) inside libstdc++'s inlined std::string code
// where a string is built from a literal ("." + name, text += "/" + number, path = "/"): false
// reports (GCC bug 105329, mended in GCC 13), one for every function that inlines such code. A
// function that builds strings so is wrapped in these two macros, which silence that warning for
// GCC 12 alone, so that a clean build shows only warnings worth reading.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define ZYK_BEGIN_GCC12_STRING_BUILDING                                                                      \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define ZYK_END_GCC12_STRING_BUILDING _Pragma("GCC diagnostic pop")
#else
#define ZYK_BEGIN_GCC12_STRING_BUILDING
#define ZYK_END_GCC12_STRING_BUILDING
#endif
