// The system logger: where the framework's log events end up. An event goes, as one line, to
// the log file and to standard error when those are switched on, and to every sink added (the
// tests add one to see what was logged).
//
// The log file is "application.log" in the application support folder ('Supp', see
// isystem.h), made with its folders on the first event written to it; lines are appended, so
// the file keeps earlier runs. A line reads
//     2024-03-05 14:05:09.250 [0] message | first extra | second extra
// with the logger's own local time, the severity in brackets and each extra text only when it
// is not empty. Line breaks inside the texts are written as spaces so that one event stays one
// line.
//
// Process-wide and thread-safe; the caller does not release it. Sinks are called in the order
// they were added, after the line is written and without the logger's lock, so a sink may add
// and remove sinks (one removed during an event does not hear it); a sink must not log itself.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyksystem/ilocalemanager.h"

namespace Zyk
{

// A log event as the logger reads it. Texts are UTF-8 and never null; the time stamp is the
// event's own (1900-01-01 when its maker gave none).
struct LogRecord
{
    int32 severity = 0;
    const char* message = "";
    DateTimeData time;
    const char* firstText = "";
    const char* secondText = "";
};

// Receives every event logged while it is added; borrowed by the logger, not retained.
struct ILogSink
{
    virtual void logEvent(const LogRecord& record) = 0;

protected:
    ~ILogSink() = default;
};

struct ILogger : IUnknown
{
    enum Destinations : int32
    {
        kLogFile = 1 << 0,
        kStandardError = 1 << 1,
    };

    // kResultFailed when a destination switched on could not be written (the sinks are told
    // all the same); kResultOk otherwise.
    virtual tresult logEvent(const LogRecord& record) = 0;
    // Destinations bits; kLogFile as the process starts.
    virtual void setDestinations(int32 destinations) = 0;
    virtual int32 getDestinations() const = 0;
    // kResultFalse when the sink was added already (or removed twice).
    virtual tresult addSink(ILogSink* sink) = 0;
    virtual tresult removeSink(ILogSink* sink) = 0;

    // {2D7C4E19-5B83-4A6F-8E21-C94F0B3D7A58}
    ZYK_DECLARE_IID(0x2D7C4E19, 0x5B83, 0x4A6F, 0x8E, 0x21, 0xC9, 0x4F, 0x0B, 0x3D, 0x7A, 0x58)
};

} // namespace Zyk
