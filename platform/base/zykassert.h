// ZYK_ASSERT(condition): stops a debug build at a programmer error that no result code can
// answer: a call from the wrong thread, a reference count that falls below zero, a class's own
// invariant broken. It writes "### ASSERT FAILED: " with the condition, the file and the line
// to the debug output (standard error) and aborts, so a debugger, a sanitizer build or a death
// test stops right there instead of running on into the damage.
//
// Active wherever NDEBUG is not defined (Debug builds, and so the sanitizer builds); a Release
// build compiles it out and does not evaluate the condition, which must therefore have no
// effect of its own.
//
// Not for what a caller can be told: an interface that answers a null or bad argument with a
// result code returns that code, and input from outside (files, packets, peers, users) is
// checked and refused with an error, never asserted on.
#pragma once

#ifdef NDEBUG

// Type-checked but never evaluated.
#define ZYK_ASSERT(condition) static_cast<void>(sizeof(!(condition)))

#else

#include <cstdio>
#include <cstdlib>

namespace Zyk::AssertDetail
{

[[noreturn]] __attribute__((cold, noinline)) inline void fail(const char* condition, const char* file,
                                                              int line) noexcept
{
    std::fprintf(stderr, "### ASSERT FAILED: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace Zyk::AssertDetail

#define ZYK_ASSERT(condition)                                                                                \
    ((condition) ? static_cast<void>(0) : ::Zyk::AssertDetail::fail(#condition, __FILE__, __LINE__))

#endif
