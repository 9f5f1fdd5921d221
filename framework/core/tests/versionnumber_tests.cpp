/*
 * Checks how version numbers are read, printed and ordered, and how a log event travels to a sink.
 * The version table scans a text, compares the four parts, then prints them in both forms. The log
 * test swaps the shared logger's destinations for a recording sink, sends one event and inspects
 * the copy after the logger is restored.
 */
#include "platform/zyktext/cstring.h"
#include "framework/core/settings/logevent.h"
#include "framework/core/objects/versionnumber.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

std::string ascii(const String& text)
{
    return std::string(MutableCString(text, kEncodingUTF8).str());
}

TEST(VersionNumberTest, ScansAndPrints)
{
    struct Row
    {
        const char* text;
        VersionNumber expected;
        const char* shortForm;
        const char* longForm;
    };
    // Missing parts become 0, and a part that is no number also reads as 0 without stopping the
    // scan: "2.x.5.1" gives 2, 0, 5, 1.
    const Row rows[] = {
        {"1.2", {1, 2, 0, 0}, "1.2", "1.2.0.0"},
        {"", {0, 0, 0, 0}, "0.0", "0.0.0.0"},
        {"3.14.159.2653", {3, 14, 159, 2653}, "3.14", "3.14.159.2653"},
        {"7", {7, 0, 0, 0}, "7.0", "7.0.0.0"},
        {"2.1.5", {2, 1, 5, 0}, "2.1", "2.1.5.0"},
        {"2.x.5.1", {2, 0, 5, 1}, "2.0", "2.0.5.1"},
        {"1.2.3.-4", {1, 2, 3, -4}, "1.2", "1.2.3.-4"},
        {"9.8.7.6.5", {9, 8, 7, 6}, "9.8", "9.8.7.6"}, // the last part "6.5" is cut to 6
        {"beta", {0, 0, 0, 0}, "0.0", "0.0.0.0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        VersionNumber version;
        version.scan(String(row.text));
        EXPECT_EQ(version, row.expected);
        EXPECT_EQ(ascii(version.toString(VersionNumber::kShort)), row.shortForm);
        EXPECT_EQ(ascii(version.toString(VersionNumber::kLong)), row.longForm);
        // A form code that is neither short nor long prints the long form.
        EXPECT_EQ(ascii(version.toString(7)), row.longForm);
    }
}

TEST(VersionNumberTest, ComparesPartByPartFromMajorDown)
{
    EXPECT_LT(VersionNumber(1, 2, 9, 9), VersionNumber(1, 3));
    EXPECT_LT(VersionNumber(1, 3, 0, 1), VersionNumber(1, 3, 1, 0));
    EXPECT_GT(VersionNumber(2, 0), VersionNumber(1, 99, 99, 99));
    // scan() returns the version, so it can be compared in the same expression.
    EXPECT_EQ(VersionNumber(1, 2), VersionNumber().scan(String("1.2.0.0")));
}

struct RecordingSink : ILogSink
{
    struct Entry
    {
        int32 severity;
        // Own copies, so the texts can be read after log() has returned.
        std::string message, first, second;
        DateTimeData time;
    };
    std::vector<Entry> entries;
    void logEvent(const LogRecord& record) override
    {
        entries.push_back(
            {record.severity, record.message, record.firstText, record.secondText, record.time});
    }
};

TEST(LogEventTest, ReachesTheLoggerWithItsFields)
{
    // The literal is split because "e" is a hex digit and would otherwise join the escape before
    // it.
    LogEvent event(String::fromUTF8("Gr\xC3\xBC\xC3\x9F"
                                    "e"),
                   2);
    EXPECT_EQ(event.reserved1, 0);
    EXPECT_EQ(event.reserved2, 0);
    EXPECT_TRUE(event.firstText.isEmpty() && event.secondText.isEmpty());
    // A new event carries the default time of 1900, not the current one, and logging must pass it
    // on unchanged.
    EXPECT_EQ(event.time, DateTime());
    EXPECT_EQ(event.time.year, 1900);
    event.secondText = "extra";

    RecordingSink sink;
    ILogger& logger = GetLogger();
    int32 destinations = logger.getDestinations();
    // The logger is shared by the whole process, so the old destinations are put back below.
    logger.setDestinations(0);
    ASSERT_EQ(logger.addSink(&sink), kResultOk);
    EXPECT_TRUE(event.log());
    // The sink is a local variable and has to be removed before it goes out of scope.
    logger.removeSink(&sink);
    logger.setDestinations(destinations);

    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].severity, 2);
    EXPECT_EQ(sink.entries[0].message, "Gr\xC3\xBC\xC3\x9F"
                                       "e");
    EXPECT_EQ(sink.entries[0].first, "");
    EXPECT_EQ(sink.entries[0].second, "extra");
    EXPECT_EQ(sink.entries[0].time.year, 1900);
}

} // namespace
