/*
 * Drives the system shell and the help manager through GetSystemShell and GetHelpManager, in both
 * the desktop and the headless form. For the desktop form, PATH is pointed at a scratch folder, so
 * a request either finds no opener or starts a script whose record is read once the main loop has
 * reaped it. For the headless form, requests are read back through IScriptedService and answers
 * are queued ahead of the call. The choice of form, the environment and the child processes belong
 * to the whole process, so the order of setup, call, wait and cleanup matters.
 */
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// A scratch folder below the test's home that stands in for PATH, so that "xdg-open" is
// either missing or a script that writes down the arguments it was given.
class DesktopOpener : public ::testing::Test
{
protected:
    std::string folder;
    std::string argumentsFile;
    // Empty when PATH was not set at all, so that TearDown can remove the variable instead of
    // leaving it set to an empty text.
    std::optional<std::string> savedPath;

    void SetUp() override
    {
        std::string pattern = std::string(std::getenv("HOME")) + "/opener-XXXXXX";
        fs::create_directories(std::getenv("HOME"));
        // mkdtemp makes only the last folder of the path, so the home has to exist by now. It
        // writes the final name over the six X in place, and pattern is the real path only after
        // the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        argumentsFile = folder + "/arguments";
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        // PATH holds nothing but the scratch folder, so an opener installed on the machine is not
        // found. The script therefore names its shell by absolute path and uses what that shell
        // has built in.
        setenv("PATH", folder.c_str(), 1);
        setenv("ZYK_TEST_OPENER_OUT", argumentsFile.c_str(), 1);
        UseHeadlessDesktopServices(false);
    }
    void TearDown() override
    {
        if (savedPath)
            setenv("PATH", savedPath->c_str(), 1);
        else
            unsetenv("PATH");
        unsetenv("ZYK_TEST_OPENER_OUT");
        fs::remove_all(folder);
    }

    void installRecordingOpener()
    {
        const std::string script = folder + "/xdg-open";
        // printf reuses its format for each argument, giving the argument count on one line and
        // the first argument on the next: one argument "a b" is recorded as "1\na b\n". The
        // temporary stream closes at the end of the statement, so the script is complete before it
        // can be started.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$ZYK_TEST_OPENER_OUT\"\n";
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    }

    // Pumps the main loop until every child of this process has been reaped by the opener's
    // own timer (a child still running or waiting to be reaped keeps waitid answering).
    static bool allChildrenReaped()
    {
        // The limit on rounds turns an opener that is not reaped into a failed assertion instead
        // of an endless wait.
        for (int round = 0; round < 400; ++round)
        {
            siginfo_t info = {};
            // WNOWAIT leaves an ended child to be reaped, so this probe does not take it from the
            // timer under test.
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
                return true;
            GetMainLoop().pump(50);
        }
        return false;
    }

    std::string recordedArguments() const
    {
        std::ifstream in(argumentsFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DesktopOpener, AnswersFalseWhenTheOpenerIsMissing)
{
    EXPECT_FALSE(GetSystemShell().openUrl("https://example.invalid/"));
    EXPECT_FALSE(GetHelpManager().showHelpTopic("Contents"));
}

TEST_F(DesktopOpener, HandsTheTargetOverAsOneArgumentWithoutAShellAndReapsTheOpener)
{
    installRecordingOpener();
    // Spaces, quotes and shell syntax reach the opener untouched, as one argument.
    const std::string target = "https://example.invalid/a b?x=1;touch \"" + folder + "/pwned\"&y=$(id)`id`";
    ASSERT_TRUE(GetSystemShell().openUrl(target.c_str()));
    // openUrl does not wait for the opener, so the record may be read only after the child has
    // ended.
    ASSERT_TRUE(allChildrenReaped());
    EXPECT_EQ(recordedArguments(), "1\n" + target + "\n");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
}

TEST_F(DesktopOpener, RefusesATargetThatWouldBeReadAsAnOption)
{
    // With an opener installed, a false answer cannot be put down to a missing program.
    installRecordingOpener();
    EXPECT_FALSE(GetSystemShell().openUrl("--help"));
    EXPECT_FALSE(GetSystemShell().openUrl(""));
    EXPECT_FALSE(GetSystemShell().openUrl(nullptr));
    EXPECT_FALSE(fs::exists(argumentsFile));
}

TEST_F(DesktopOpener, OpensAHelpTopicAsAPageOfTheResourceFolder)
{
    installRecordingOpener();
    setenv("ZYK_RESOURCE_DIR", folder.c_str(), 1);
    ASSERT_TRUE(GetHelpManager().showHelpTopic("Keyboard Shortcuts"));
    ASSERT_TRUE(allChildrenReaped());
    EXPECT_EQ(recordedArguments(), "1\n" + folder + "/help/Keyboard Shortcuts.html\n");
    EXPECT_FALSE(GetHelpManager().showHelpTopic("../secret"));
    EXPECT_FALSE(GetHelpManager().showHelpTopic(".."));
    unsetenv("ZYK_RESOURCE_DIR");
}

class HeadlessDesktopServices : public ::testing::Test
{
protected:
    void SetUp() override { UseHeadlessDesktopServices(true); }
    void TearDown() override { UseHeadlessDesktopServices(false); }

    // Asks a service for its script and clears what an earlier test left there. The result is
    // empty when the service has no such interface. The reference queryInterface hands out is
    // taken over by adopt.
    static SharedPtr<IScriptedService> scriptOf(IUnknown& service)
    {
        IScriptedService* script = nullptr;
        service.queryInterface(IScriptedService::iid, reinterpret_cast<void**>(&script));
        auto held = SharedPtr<IScriptedService>::adopt(script);
        if (held)
            held->resetScript();
        return held;
    }
    static std::string request(IScriptedService& script, int32 index, int32& kind)
    {
        char buffer[256] = {};
        script.getRequest(index, kind, buffer, sizeof(buffer));
        return buffer;
    }
};

TEST_F(HeadlessDesktopServices, RecordWhatTheyWereAskedAndAnswerFromTheScript)
{
    auto shell = scriptOf(GetSystemShell());
    auto help = scriptOf(GetHelpManager());
    ASSERT_TRUE(shell && help);

    EXPECT_TRUE(GetSystemShell().openUrl("https://example.invalid/"));
    // Makes the next openUrl answer false; the call before it had no queued answer and got true.
    shell->queueAnswer(0);
    EXPECT_FALSE(GetSystemShell().openUrl("/home/user/.config/Vantorin"));
    // A target that reads as an option is refused before it is recorded, so three calls since the
    // reset leave two requests.
    EXPECT_FALSE(GetSystemShell().openUrl("-x"));
    ASSERT_EQ(shell->countRequests(), 2);
    int32 kind = -1;
    EXPECT_EQ(request(*shell, 1, kind), "/home/user/.config/Vantorin");
    EXPECT_EQ(kind, ISystemShell::kOpenRequest);

    EXPECT_TRUE(GetHelpManager().showContextHelp());
    EXPECT_TRUE(GetHelpManager().showHelpTopic("Contents"));
    ASSERT_EQ(help->countRequests(), 2);
    request(*help, 0, kind);
    EXPECT_EQ(kind, IHelpManager::kContextHelpRequest);
    EXPECT_EQ(request(*help, 1, kind), "Contents");
    EXPECT_EQ(kind, IHelpManager::kTopicRequest);
    // The services outlive the test, so their scripts are left empty for the next user.
    shell->resetScript();
    help->resetScript();
}

TEST_F(HeadlessDesktopServices, TheDesktopFormHasNoScript)
{
    UseHeadlessDesktopServices(false);
    EXPECT_FALSE(scriptOf(GetSystemShell()));
    EXPECT_FALSE(scriptOf(GetHelpManager()));
}

} // namespace
