/*
 * Checks that a log record becomes one formatted line in the log file, and that registered sinks
 * hear it even when the file cannot be written. The fixture sets XDG_DATA_HOME to a folder under
 * HOME and gives the system an identity; together they decide the path of the file. The tests then
 * log through the shared logger and either read the file back or look at the sink. A sink is
 * registered by its address, so it has to be removed before it goes out of scope.
 */
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

struct CountingSink : ILogSink
{
    int count = 0;
    std::string last;
    void logEvent(const LogRecord& record) override
    {
        ++count;
        last = record.message;
    }
};

// The log file of the identity "Vantorin/LogTest" in a support folder of its own.
class LoggerTest : public ::testing::Test
{
protected:
    std::string folder;
    std::string saved;
    // Tells a variable that was unset from one that was set to an empty string, because the first
    // has to be unset again afterwards.
    bool hadValue = false;

    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        folder = std::string(home) + "/logger-data";
        fs::remove_all(folder);
        if (const char* value = std::getenv("XDG_DATA_HOME"))
            saved = value, hadValue = true;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        GetSystem().setApplicationIdentity("Vantorin", "LogTest");
    }
    void TearDown() override
    {
        // A test may have switched the file off, and the logger is shared with the tests that
        // follow.
        GetLogger().setDestinations(ILogger::kLogFile);
        if (hadValue)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        GetSystem().setApplicationIdentity(nullptr, nullptr);
        fs::remove_all(folder);
    }
    std::string logFile() const { return folder + "/Vantorin/LogTest/application.log"; }
    std::string readLog() const
    {
        std::ifstream in(logFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LoggerTest, AppendsOneLinePerEventToTheLogFile)
{
    LogRecord record;
    // The line break would split the event over two lines, so it is expected as a space in the
    // file.
    record.message = "started\nagain";
    record.firstText = "first";
    ASSERT_EQ(GetLogger().logEvent(record), kResultOk);
    record.severity = 3;
    record.message = "second";
    // An empty text is left out together with its separator: the line reads "second | two".
    record.firstText = "";
    record.secondText = "two";
    ASSERT_EQ(GetLogger().logEvent(record), kResultOk);

    std::string text = readLog();
    std::istringstream lines(text);
    std::string line1, line2, extra;
    ASSERT_TRUE(std::getline(lines, line1));
    ASSERT_TRUE(std::getline(lines, line2));
    EXPECT_FALSE(std::getline(lines, extra));
    // "YYYY-MM-DD hh:mm:ss.mmm " comes first.
    ASSERT_GT(line1.size(), 24u);
    // The time varies, so just its separators are checked. Ten characters of date, a space, twelve
    // of time and another space make 24, where the fixed part begins.
    EXPECT_EQ(line1[4], '-');
    EXPECT_EQ(line1[10], ' ');
    EXPECT_EQ(line1.substr(24), "[0] started again | first");
    EXPECT_EQ(line2.substr(24), "[3] second | two");
}

TEST_F(LoggerTest, SinksHearEveryEventAndAFailingFileIsReported)
{
    CountingSink sink;
    ILogger& logger = GetLogger();
    ASSERT_EQ(logger.addSink(&sink), kResultOk);
    // Adding the sink twice does not register it twice, as the count of 1 below confirms.
    EXPECT_EQ(logger.addSink(&sink), kResultFalse);

    // A folder where the log file should be: the file cannot be written.
    fs::create_directories(logFile());
    LogRecord record;
    record.message = "lost";
    // The result reports the failed file, but the sink has still been told.
    EXPECT_EQ(logger.logEvent(record), kResultFailed);
    EXPECT_EQ(sink.count, 1);
    EXPECT_EQ(sink.last, "lost");

    // With no destination the blocked file is not tried, so logging succeeds again and the sink
    // still hears the event.
    logger.setDestinations(0);
    record.message = "quiet";
    EXPECT_EQ(logger.logEvent(record), kResultOk);
    EXPECT_EQ(sink.count, 2);

    EXPECT_EQ(logger.removeSink(&sink), kResultOk);
    EXPECT_EQ(logger.removeSink(&sink), kResultFalse);
    EXPECT_EQ(logger.logEvent(record), kResultOk);
    EXPECT_EQ(sink.count, 2);
}

} // namespace
