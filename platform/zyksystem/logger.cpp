/*
 * Turns each log record into one line of text, writes it to the application log file, standard
 * error or both, then hands the record itself to the registered sinks. The line is built before
 * the lock is taken, and the lock covers the destination mask and the writes. The file is opened
 * and closed for each event, so no descriptor is held between calls.
 */
#include "platform/zyksystem/logger.h"

#include "platform/zyksystem/filesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace Zyk
{

namespace
{

constexpr const char* kLogFileName = "application.log";
constexpr int kLogFileMode = 0644;

// A text on one line: each line break becomes a space.
void appendFlat(std::string& line, const char* text)
{
    // A null text counts as empty. Each character is replaced on its own, so "\r\n" becomes two
    // spaces.
    for (const char* c = text ? text : ""; *c; ++c)
        line += (*c == '\n' || *c == '\r') ? ' ' : *c;
}

DateTimeData localNow()
{
    using namespace std::chrono;
    // One clock reading feeds both the calendar fields and the milliseconds; two readings could
    // pair an old second with a new millisecond.
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    // Fills the caller's own struct. This runs outside the logger's lock, where localtime's shared
    // buffer could be overwritten by another thread.
    localtime_r(&seconds, &parts);
    DateTimeData stamp;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    stamp.year = parts.tm_year + 1900;
    stamp.month = parts.tm_mon + 1;
    stamp.day = parts.tm_mday;
    stamp.hour = parts.tm_hour;
    stamp.minute = parts.tm_min;
    stamp.second = parts.tm_sec;
    stamp.millisecond = int32(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return stamp;
}

bool writeAll(int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        // A write may take fewer bytes than asked: after 60 of 100, the next round offers the
        // remaining 40.
        ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since retrying without progress could loop forever.
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

} // namespace

Logger& Logger::instance()
{
    static Logger* logger = new Logger;
    return *logger;
}

std::string Logger::formatLine(const LogRecord& record, const DateTimeData& now)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] ", now.year, now.month,
                  now.day, now.hour, now.minute, now.second, now.millisecond, record.severity);
    std::string line = stamp;
    appendFlat(line, record.message);
    // A null or empty extra is skipped with its separator, so a line with one extra does not show
    // which of the two it was.
    for (const char* extra : {record.firstText, record.secondText})
        if (extra && *extra)
        {
            line += " | ";
            appendFlat(line, extra);
        }
    line += '\n';
    return line;
}

bool Logger::appendToLogFile(const std::string& line)
{
    SystemUrl url;
    url.protocol = "local";
    url.host = "$appsupport";
    url.path = kLogFileName;
    std::string path;
    if (!FileSystem::resolve(path, url))
        return false;
    std::error_code error;
    // The result is not checked: if the directory is still missing, the open below fails and
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kLogFileMode);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, line);
    // The close stands first so that it also runs after a failed write.
    return (::close(descriptor) == 0) && written;
}

tresult Logger::logEvent(const LogRecord& record)
{
    std::string line = formatLine(record, localNow());
    bool ok = true;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The call stands left of "&& ok", so a failure at one destination never skips the next.
        if (destinations & kLogFile)
            ok = appendToLogFile(line) && ok;
        if (destinations & kStandardError)
            ok = writeAll(STDERR_FILENO, line) && ok;
    }
    // Runs after the lock is released, so a sink can log or change the destinations without
    // deadlocking on it. Sinks are told even when a write failed.
    sinks.forEach([&record](ILogSink* sink) { sink->logEvent(record); });
    return ok ? kResultOk : kResultFailed;
}

void Logger::setDestinations(int32 newDestinations)
{
    std::lock_guard<std::mutex> guard(lock);
    // Unknown bits are dropped. Zero is valid and leaves only the sinks.
    destinations = newDestinations & (kLogFile | kStandardError);
}

int32 Logger::getDestinations() const
{
    std::lock_guard<std::mutex> guard(lock);
    return destinations;
}

tresult Logger::addSink(ILogSink* sink)
{
    if (!sink)
        return kResultFailed;
    return sinks.add(sink) ? kResultOk : kResultFalse;
}

tresult Logger::removeSink(ILogSink* sink)
{
    return sinks.remove(sink) ? kResultOk : kResultFalse;
}

ILogger& GetLogger()
{
    return Logger::instance();
}

} // namespace Zyk
