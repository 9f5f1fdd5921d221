// The process-wide ILogger behind GetLogger. Internal to the system library.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/zyksystem/ilogger.h"

#include <mutex>
#include <string>

namespace Zyk
{

class Logger final : public ILogger
{
public:
    // Never destroyed: modules and their threads may still log while the process ends.
    static Logger& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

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
