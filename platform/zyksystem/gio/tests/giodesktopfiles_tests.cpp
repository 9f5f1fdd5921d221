// The GIO form of the desktop's file services through the file system's kRemoveToTrash: files
// and folders land in the freedesktop trash (files/ and info/<name>.trashinfo), a trash that
// cannot be made leaves the item where it was, the plain form has no trash, and volumes.
#include "platform/zyksystem/gio/giodesktopfiles.h"
#include "platform/zyksystem/gio/tests/temporaryhome.h"
#include "platform/zyksystem/idesktopfiles.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// "YYYY-MM-DDThh:mm:ss", as the trash info keeps the deletion date.
bool isDeletionDate(const std::string& text)
{
    // Each 'd' stands for one digit and any other character for itself. Only the shape counts:
    // "2031-04-09T08:05:00" passes, and so would a month of 99.
    const std::string layout = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != layout.size())
        return false;
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (layout[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != layout[i])
            return false;
    return true;
}

class GioDesktopFilesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = &TemporaryHome::forProcess();
        home->clear();
        UseGioDesktopFileServices();
    }
    static void TearDownTestSuite()
    {
        // Null puts the plain form back, so suites that run later in this process do not move
        // files through GIO.
        SetDesktopFileServices(nullptr);
        home = nullptr;
    }

    // The file system's removal of the path, below the work folder, with flags.
    static tresult remove(const fs::path& path, int32 flags)
    {
        // A SystemUrl path has no leading "/", so "/tmp/a" becomes "tmp/a". The url keeps only a
        // pointer to this text, which therefore has to outlive the call below.
        const std::string relative = path.string().substr(1);
        // The disk decides between file and folder; a path with nothing there counts as a file and
        // goes to removeFile.
        const bool folder = fs::is_directory(path);
        SystemUrl url{"file", "", relative.c_str(), folder ? SystemUrl::kFolder : SystemUrl::kFile};
        return folder ? GetFileSystem().removeFolder(url, flags) : GetFileSystem().removeFile(url, flags);
    }

    static TemporaryHome* home;
};

TemporaryHome* GioDesktopFilesTest::home = nullptr;

TEST_F(GioDesktopFilesTest, FilesAndFoldersGoIntoTheTrashWithTheirTrashInfo)
{
    // Without a root the home's paths would be relative, and the test would write into the current
    // folder.
    ASSERT_TRUE(home->isValid());
    struct Case
    {
        const char* name;
        const char* escapedName; // as the trash info's Path keeps it
        bool folder;
    };
    // The names cover the escaping in Path: a space becomes %20, and a literal percent sign
    // becomes %25 so that decoding gives it back.
    for (const Case& each : {Case{"take two.wav", "take%20two.wav", false}, Case{"Session", "Session", true},
                             Case{"50%.txt", "50%25.txt", false}})
    {
        const fs::path item = home->work() / each.name;
        if (each.folder)
        {
            fs::create_directories(item / "inner");
            TemporaryHome::writeFile(item / "inner" / "a.txt", "a");
        }
        else
            TemporaryHome::writeFile(item, "content");

        ASSERT_EQ(remove(item, IFileSystem::kRemoveToTrash), kResultOk) << each.name;
        EXPECT_FALSE(fs::exists(item)) << each.name;
        // The item keeps its own name here because the suite starts from an empty trash and no two
        // cases share a name.
        const fs::path trashed = home->trash() / "files" / each.name;
        EXPECT_TRUE(each.folder ? fs::exists(trashed / "inner" / "a.txt") : fs::is_regular_file(trashed))
            << each.name;
        const std::string info =
            TemporaryHome::readFile(home->trash() / "info" / (std::string(each.name) + ".trashinfo"));
        const std::string head =
            "[Trash Info]\nPath=" + home->work().string() + "/" + each.escapedName + "\nDeletionDate=";
        // Has to stop the test on a mismatch: the next line cuts at head.size(), and substr throws
        // when info is shorter than that.
        ASSERT_EQ(info.substr(0, head.size()), head) << info;
        // The last character, the closing newline, is left out of the date and checked on its own
        // below.
        EXPECT_TRUE(isDeletionDate(info.substr(head.size(), info.size() - head.size() - 1))) << info;
        EXPECT_EQ(info.back(), '\n');
    }
}

TEST_F(GioDesktopFilesTest, ATrashThatCannotBeMadeLeavesTheItemAndThePlainFormHasNone)
{
    ASSERT_TRUE(home->isValid());
    const fs::path item = home->work() / "kept.txt";
    TemporaryHome::writeFile(item, "kept");

    // A file where the trash folder should be: the trash cannot be made.
    fs::path aside = home->dataHome() / "Trash.aside";
    // The trash exists only if an earlier test made it; when this test runs alone there is nothing
    // to set aside.
    if (fs::exists(home->trash()))
        fs::rename(home->trash(), aside);
    TemporaryHome::writeFile(home->trash(), "not a folder");
    EXPECT_EQ(remove(item, IFileSystem::kRemoveToTrash), kResultFailed);
    EXPECT_TRUE(fs::exists(item));
    // The file must go first, since a folder cannot be renamed onto a regular file.
    fs::remove(home->trash());
    if (fs::exists(aside))
        fs::rename(aside, home->trash());

    SetDesktopFileServices(nullptr);
    EXPECT_EQ(remove(item, IFileSystem::kRemoveToTrash), kNotImplemented);
    EXPECT_TRUE(fs::exists(item));
    // Later checks and tests of the suite expect the GIO form again, as the suite's setup runs
    // only once.
    UseGioDesktopFileServices();

    // Nothing there, or the root: nothing is handed to the trash.
    EXPECT_EQ(remove(home->work() / "none.txt", IFileSystem::kRemoveToTrash), kResultFailed);
    // With the leading "/" left out, the empty path is the root folder itself.
    SystemUrl root{"file", "", "", SystemUrl::kFolder};
    EXPECT_EQ(GetFileSystem().removeFolder(root, IFileSystem::kRemoveToTrash), kResultFailed);
}

TEST_F(GioDesktopFilesTest, AVolumeHasItsMountPointSizesAndFileSystemType)
{
    ASSERT_TRUE(home->isValid());
    fs::create_directories(home->work() / "deep" / "er");
    SystemVolumeInfo work, deeper, root;
    ASSERT_EQ(GetDesktopFileServices().getVolumeInfo(work, home->work().c_str()), kResultOk);
    ASSERT_EQ(GetDesktopFileServices().getVolumeInfo(deeper, (home->work() / "deep" / "er").c_str()),
              kResultOk);
    ASSERT_EQ(GetDesktopFileServices().getVolumeInfo(root, "/"), kResultOk);

    EXPECT_STREQ(root.mountPath, "/");
    EXPECT_STREQ(work.mountPath, deeper.mountPath);
    // rfind from position 0 is a prefix test: a mount path of "/" or "/tmp" both fit a work folder
    // below /tmp.
    EXPECT_EQ(home->work().string().rfind(work.mountPath, 0), 0u) << work.mountPath;
    EXPECT_GT(work.totalBytes, 0);
    EXPECT_LE(work.freeBytes, work.totalBytes);
    EXPECT_NE(work.name[0], 0); // GIO names the file system's type
    // The range 1 to 5 leaves out kUnknown and lets in kMemoryDisk, as the temporary folder may be
    // a tmpfs.
    EXPECT_GE(work.type, SystemVolumeInfo::kLocal);
    EXPECT_LE(work.type, SystemVolumeInfo::kMemoryDisk);

    SystemVolumeInfo none;
    EXPECT_EQ(GetDesktopFileServices().getVolumeInfo(none, (home->work() / "missing").c_str()),
              kResultFailed);
    EXPECT_EQ(GetDesktopFileServices().getVolumeInfo(none, "relative"), kResultFailed);
}

} // namespace
