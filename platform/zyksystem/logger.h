// The process-wide ILogger behind GetLogger. Internal to the system library.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ilogger.h"

#include <mutex>
#include <string>

namespace Zyk
{

class Logger final : public Uncounted<ILogger>
{
public:
    // Never destroyed: modules and their threads may still log while the process ends.
    static Logger& instance();

    tresult logEvent(const LogRecord& record) override;
    void setDestinations(int32 newDestinations) override;
    int32 getDestinations() const override;
    tresult addSink(ILogSink* sink) override;
    tresult removeSink(ILogSink* sink) override;

    // The line of a record, stamped with the given local time, ending in "\n".
    static std::string formatLine(const LogRecord& record, const DateTimeData& now);

private:
    mutable std::mutex lock; // keeps the lines of concurrent events whole
    int32 destinations = kLogFile;
    ListenerList<ILogSink> sinks;

    static bool appendToLogFile(const std::string& line);
};

} // namespace Zyk
