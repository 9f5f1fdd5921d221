// Debug output and the record of the last warnings.
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace Zyk
{

namespace
{

constexpr std::size_t kKeptWarnings = 32;
constexpr int32 kMaxWarningBytes = 16384;

struct Warning
{
    std::string text;
    const void* module;
};

struct WarningLog
{
    std::mutex lock;
    std::deque<Warning> newestFirst;
};

WarningLog& warningLog()
{
    static WarningLog* log = new WarningLog; // lives until the process ends
    return *log;
}

// A warning's text as kept: UTF-8, cut to kMaxWarningBytes whatever the text's length.
std::string keptText(IString* text)
{
    if (!text)
        return {};
    int32 size = std::min(text->getLength() * 3 + 1, kMaxWarningBytes);
    std::string out(std::size_t(size), '\0');
    text->toCString(kEncodingUTF8, out.data(), size);
    out.resize(std::strlen(out.c_str()));
    return out;
}

} // namespace

// Debug output is the developer's: a debug build writes it to stderr, a release build only when
// ZYK_DEBUG_OUTPUT is 1, so a user's terminal is not flooded with the model's diagnostics. The
// warning record below keeps every warning either way.
namespace
{
bool debugOutputWanted()
{
#ifdef NDEBUG
    static const bool wanted = [] {
        const char* setting = std::getenv("ZYK_DEBUG_OUTPUT");
        return setting && std::strcmp(setting, "1") == 0;
    }();
    return wanted;
#else
    return true;
#endif
}
} // namespace

void DebugPrintCString(const char* text)
{
    if (text && debugOutputWanted())
        std::fputs(text, stderr);
}

void DebugReportWarning(const void* module, IString* text)
{
    // The reporting side has already written the text to the debug output; printing it again
    // here would show every warning twice.
    std::string utf8 = keptText(text);
    WarningLog& log = warningLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.newestFirst.push_front({std::move(utf8), module});
    if (log.newestFirst.size() > kKeptWarnings)
        log.newestFirst.pop_back();
}

int32 DebugCountWarnings()
{
    WarningLog& log = warningLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return int32(log.newestFirst.size());
}

tresult DebugGetWarning(int32 index, char* buffer, int32 size, const void** module)
{
    WarningLog& log = warningLog();
    std::lock_guard<std::mutex> guard(log.lock);
    if (index < 0 || std::size_t(index) >= log.newestFirst.size() || !buffer || size <= 0)
        return kResultFalse;
    const Warning& warning = log.newestFirst[std::size_t(index)];
    std::size_t n = std::min(warning.text.size(), std::size_t(size - 1));
    std::memcpy(buffer, warning.text.data(), n);
    buffer[n] = 0;
    if (module)
        *module = warning.module;
    return kResultOk;
}

void DebugClearWarnings()
{
    WarningLog& log = warningLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.newestFirst.clear();
}

void DebugExitProcess(int32 code)
{
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(code);
}

} // namespace Zyk
