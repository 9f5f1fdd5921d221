/*
 * Checks the lock that lets one holder at a time run under a program id: taking and releasing it,
 * the lock file's mode and lifetime, the folder it falls back to, and the file name made from an
 * id. The fixture points XDG_RUNTIME_DIR at a fresh folder before each of its tests and puts the
 * process-wide environment back afterwards. The file name test needs no folder and runs without
 * the fixture.
 */
#include "app/program/instancelock.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// A private runtime folder for each test, with the variables it changes put back.
class InstanceLockTest : public ::testing::Test
{
protected:
    std::string folder;
    // Empty when the variable was not set at all, which differs from set to an empty text.
    std::optional<std::string> savedRuntime;
    std::optional<std::string> savedState;

    void SetUp() override
    {
        std::string pattern = std::string(std::getenv("HOME")) + "/lock-XXXXXX";
        fs::create_directories(std::getenv("HOME"));
        // mkdtemp replaces the six X in place, so the pattern must be a writable string and
        // afterwards holds the folder's real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        if (const char* value = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime = value;
        if (const char* value = std::getenv("XDG_STATE_HOME"))
            savedState = value;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("XDG_STATE_HOME", savedState);
        // The identity is process-wide too; the settings folder test sets it.
        GetSystem().setApplicationIdentity(nullptr, nullptr);
        fs::remove_all(folder);
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
};

TEST_F(InstanceLockTest, OnlyOneHolderAtATimeAndTheLockIsFreeAgainAfterRelease)
{
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.acquire("qxapp"), InstanceLock::kAcquired);
    EXPECT_EQ(first.getPath(), folder + "/qxapp.lock");
    EXPECT_EQ(first.acquire("qxapp"), InstanceLock::kAcquired); // held already
    // Two objects in one process exclude each other just as two processes would.
    EXPECT_EQ(second.acquire("qxapp"), InstanceLock::kHeldElsewhere);
    EXPECT_FALSE(second.isHeld());
    InstanceLock other;
    EXPECT_EQ(other.acquire("otherapp"), InstanceLock::kAcquired);

    first.release();
    EXPECT_EQ(second.acquire("qxapp"), InstanceLock::kAcquired);
}

TEST_F(InstanceLockTest, TheLockFileIsOnlyTheUsersAndOutlivesTheLock)
{
    {
        InstanceLock lock;
        ASSERT_EQ(lock.acquire("qxapp"), InstanceLock::kAcquired);
        struct stat info = {};
        ASSERT_EQ(::stat(lock.getPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The lock was destroyed at the end of the block above, yet its file remains.
    EXPECT_TRUE(fs::exists(folder + "/qxapp.lock"));
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheAlternativeSettingsFolderHoldsIt)
{
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    GetSystem().setApplicationIdentity("Vantorin", "Consolo NX");
    InstanceLock lock;
    ASSERT_EQ(lock.acquire("qxapp"), InstanceLock::kAcquired);
    EXPECT_EQ(lock.getPath(), folder + "/state/Vantorin/Consolo NX/qxapp.lock");
    // A relative runtime folder is no folder.
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(InstanceLock::getFolder(), folder + "/state/Vantorin/Consolo NX");
}

TEST(InstanceLockName, IsAPlainFileNameWhateverTheId)
{
    struct Case
    {
        const char* id;
        const char* name;
    };
    // Slashes and spaces become underscores while dots stay; an id of ".." or an empty one gets a
    // leading underscore, so ".." gives "_" + ".." + ".lock".
    for (const Case& c : {Case{"qxapp", "qxapp.lock"}, Case{"zyk.app-1_2", "zyk.app-1_2.lock"},
                          Case{"../etc/passwd", ".._etc_passwd.lock"}, Case{"..", "_...lock"},
                          Case{"", "_.lock"}, Case{"a b/c", "a_b_c.lock"}})
        EXPECT_EQ(InstanceLock::getFileName(c.id), c.name) << c.id;
}

} // namespace
