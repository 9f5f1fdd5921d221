/*
 * Exercises the folder lookup, the file system, its streams and listings, the name and copy
 * helpers and the file type registry, mostly on real files. Each file system test gets its own
 * scratch folder, builds SystemUrls into it with fileUrl, calls a service and then compares the
 * disk through the standard library or stat. Environment variables and the application identity
 * are shared by the process, so SetUp saves or sets them and TearDown undoes that. The registry
 * cannot be emptied between runs, so its tests make up new extensions on each run.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/idesktopfiles.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// A scratch folder below the test's home, with the environment variables the tests change put
// back afterwards.
class FileSystemTest : public ::testing::Test
{
protected:
    std::string root;
    // A SystemUrl points at its path text rather than owning it. A deque leaves its elements in
    // place when it grows at the end; a vector would move them, and a short text stored inside its
    // string object would move along, leaving earlier URLs pointing at nothing.
    std::deque<std::string> paths;

    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        std::string pattern = std::string(home) + "/fs-XXXXXX";
        fs::create_directories(home);
        // mkdtemp needs an existing parent, hence the create_directories before it, and a writable
        // buffer, since it puts the final name over the X characters.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR",
                                 "ZYK_RESOURCE_DIR", "HOME"})
        {
            const char* value = std::getenv(name);
            // An unset variable is remembered as nullopt, apart from one set to an empty text,
            // because TearDown must unset the first and restore the second.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        GetSystem().setApplicationIdentity("Vantorin", "TestApp");
    }

    void TearDown() override
    {
        // Restoring comes before the folder is removed and covers HOME too, which one test points
        // at the scratch folder.
        for (auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        GetSystem().setApplicationIdentity(nullptr, nullptr);
        fs::remove_all(root);
    }

    // The texts of the URLs made here live as long as the test.
    SystemUrl fileUrl(const std::string& absolute, int32 type = SystemUrl::kFile)
    {
        SystemUrl url;
        url.protocol = "file";
        // A URL's path has no leading slash, so "/tmp/a.txt" is stored as "tmp/a.txt" and "/" as
        // an empty path. The argument must therefore be absolute and not empty.
        url.path = paths.emplace_back(absolute).c_str() + 1;
        url.type = type;
        return url;
    }

    static void writeFile(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the text is on file
        // before the service under test looks at it.
        std::ofstream(path) << text;
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string folder(uint32 code)
    {
        char buffer[PATH_MAX];
        // Stands for any failed lookup. The paths expected here are absolute, so the text cannot
        // be mistaken for one of them.
        return GetSystem().getLocation(buffer, sizeof(buffer), code) == kResultOk ? buffer : "<none>";
    }

    static std::string native(const SystemUrl& url)
    {
        char buffer[PATH_MAX];
        return GetFileSystem().getNativePath(buffer, sizeof(buffer), url) == kResultOk ? buffer : "<none>";
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(FileSystemTest, FoldersFollowTheEnvironment)
{
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // The trailing slash is deliberate: the expected path below has a single slash between "state"
    // and the company name.
    setenv("XDG_STATE_HOME", (root + "/state/").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
    EXPECT_EQ(folder(ISystem::kSettingsFolder), root + "/config");
    EXPECT_EQ(folder(ISystem::kAppSettingsFolder), root + "/config/Vantorin/TestApp");
    EXPECT_EQ(folder(ISystem::kAltAppSettingsFolder), root + "/state/Vantorin/TestApp");
    EXPECT_EQ(folder(ISystem::kAppSupportFolder), root + "/data/Vantorin/TestApp");
    EXPECT_EQ(folder(ISystem::kContentFolder), root + "/docs/Vantorin/TestApp");
    // A code that names no folder is a failure, not a fallback to some default folder.
    EXPECT_EQ(folder(FourCC("Nope")), "<none>");

    // Relative XDG values are ignored; the home folder serves instead. Identity parts that are
    // not legal names cannot climb out of the folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("HOME", root.c_str(), 1);
    // The empty company adds no level to the path, and each slash in the title becomes an
    // underscore: "../Evil/App" turns into the single name ".._Evil_App", which no longer leads
    // upwards.
    GetSystem().setApplicationIdentity("", "../Evil/App");
    EXPECT_EQ(folder(ISystem::kAppSettingsFolder), root + "/.config/.._Evil_App");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(folder(ISystem::kAltAppSettingsFolder), root + "/.local/state/.._Evil_App");

    // A buffer that is too small gets nothing rather than a cut path.
    char small[8] = "x";
    // "/.config" alone is eight characters, so with its terminator it cannot fit into eight bytes.
    // The old "x" must be gone as well, so that a caller who ignores the result does not use stale
    // text.
    EXPECT_EQ(GetSystem().getLocation(small, sizeof(small), ISystem::kSettingsFolder), kResultFailed);
    EXPECT_STREQ(small, "");
}

TEST_F(FileSystemTest, IdentityAndNames)
{
    char text[256];
    ASSERT_EQ(GetSystem().getApplicationTitle(text, sizeof(text)), kResultOk);
    EXPECT_STREQ(text, "TestApp");
    ASSERT_EQ(GetSystem().getCompanyName(text, sizeof(text)), kResultOk);
    EXPECT_STREQ(text, "Vantorin");
    ASSERT_EQ(GetSystem().getOSName(text, sizeof(text)), kResultOk);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // "Linux".
    EXPECT_EQ(std::string(text).rfind("Linux", 0), 0u);
    ASSERT_EQ(GetSystem().getComputerName(text, sizeof(text)), kResultOk);
    EXPECT_GT(std::string(text).size(), 0u);
}

TEST_F(FileSystemTest, SchemesResolveAndConfinedPathsStayInside)
{
    setenv("ZYK_RESOURCE_DIR", (root + "/res").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    struct Row
    {
        const char* protocol;
        const char* host;
        const char* path;
        std::string expected;
    };
    // Each row gives a URL's parts and the native path expected. For "file", the host must be
    // empty or "localhost" in any case, and a trailing slash is dropped. For "resource" and
    // "local", a path with an empty, "." or ".." part is refused as a whole, even where it is not
    // the first part. The protocol itself is compared with its case, so "FILE" is unknown.
    const Row rows[] = {
        {"file", "", "tmp/a.txt", "/tmp/a.txt"},
        {"file", "localhost", "tmp/a.txt", "/tmp/a.txt"},
        {"file", "LocalHost", "tmp/dir/", "/tmp/dir"},
        {"file", "server", "share/a.txt", "<none>"},
        {"resource", "", "commands.xml", root + "/res/commands.xml"},
        {"resource", "module.id", "skins/a.xml", root + "/res/skins/a.xml"},
        {"resource", "", "", root + "/res"},
        {"resource", "", "../secret", "<none>"},
        {"resource", "", "skins/../../secret", "<none>"},
        {"resource", "", "skins//a.xml", "<none>"},
        {"resource", "", "./a.xml", "<none>"},
        {"local", "$appsettings", "developermode", root + "/config/Vantorin/TestApp/developermode"},
        {"local", "$settings", "x/y.settings", root + "/config/x/y.settings"},
        {"local", "$appsettings", "..", "<none>"},
        {"local", "$nowhere", "a", "<none>"},
        {"package", "", "a", "<none>"},
        {"FILE", "", "tmp/a", "<none>"},
    };
    for (const Row& row : rows)
    {
        SystemUrl url;
        url.protocol = row.protocol;
        url.host = row.host;
        url.path = row.path;
        EXPECT_EQ(native(url), row.expected) << row.protocol << "://" << row.host << "/" << row.path;
    }

    // Too long for the system: an error, not a shorter path.
    std::string longPath(PATH_MAX + 10, 'a');
    SystemUrl url;
    url.protocol = "file";
    url.path = longPath.c_str();
    EXPECT_EQ(native(url), "<none>");
    char small[16] = "x";
    // "/long-enough-name" is 17 characters before the scratch folder is even counted, so 16 bytes
    // cannot hold the path and the buffer must come back empty.
    EXPECT_EQ(GetFileSystem().getNativePath(small, sizeof(small), fileUrl(root + "/long-enough-name")),
              kResultFailed);
    EXPECT_STREQ(small, "");
}

TEST_F(FileSystemTest, StreamsCreateReadAndRefuse)
{
    // Neither "new" nor "sub" exists yet; opening in create mode has to make both.
    std::string path = root + "/new/sub/file.txt";
    IFileSystem& files = GetFileSystem();
    {
        auto stream =
            SharedPtr<IStream>::adopt(files.openStream(fileUrl(path), IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->write("hello", 5), 5);
        // sync belongs to IFileStream, not to IStream, so the stream is asked for that interface
        // first.
        UnknownPtr<IFileStream> file(stream.get());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->sync(), kResultOk);
    }
    struct stat info;
    ASSERT_EQ(stat((root + "/new").c_str(), &info), 0);
    // Folders made on the way to a new file are open to their owner only. The mask drops the file
    // type bits, leaving just the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    {
        // The block above has released the writing stream by now, so this is a fresh opening of a
        // closed file.
        auto stream = SharedPtr<IStream>::adopt(files.openStream(fileUrl(path), IFileSystem::kOpenModeRead));
        ASSERT_TRUE(stream);
        char buffer[16] = {};
        // Sixteen bytes are asked for and five are there: a short read reports what it got. The
        // zeroed buffer supplies the terminator that the comparison needs.
        EXPECT_EQ(stream->read(buffer, sizeof(buffer)), 5);
        EXPECT_STREQ(buffer, "hello");
        // From offset 1, reading two bytes leaves the position at 3, which tell must report.
        EXPECT_EQ(stream->seek(1, IStream::kSeekSet), 1);
        EXPECT_EQ(stream->read(buffer, 2), 2);
        EXPECT_EQ(stream->tell(), 3);
        EXPECT_EQ(stream->write("x", 1), -1) << "opened for reading only";
    }
    EXPECT_EQ(files.openStream(fileUrl(root + "/missing.txt"), IFileSystem::kOpenModeRead), nullptr);
    // A folder is no stream, whether opened for reading or for creating; both answer null.
    EXPECT_EQ(files.openStream(fileUrl(root + "/new"), IFileSystem::kOpenModeRead), nullptr);
    EXPECT_EQ(files.openStream(fileUrl(root + "/new"), IFileSystem::kOpenModeCreate), nullptr);
    // Creating truncates what was there.
    {
        // Nothing is written through this stream, so the empty file afterwards shows that opening
        // alone truncates.
        auto stream =
            SharedPtr<IStream>::adopt(files.openStream(fileUrl(path), IFileSystem::kOpenModeCreate));
        ASSERT_TRUE(stream);
    }
    EXPECT_EQ(readFile(path), "");
}

TEST_F(FileSystemTest, ExistsAndRemove)
{
    IFileSystem& files = GetFileSystem();
    writeFile(root + "/dir/a.txt", "a");
    // The URL's type takes part in the question: a file asked for as a folder does not exist, nor
    // does a folder asked for as a file.
    EXPECT_TRUE(files.fileExists(fileUrl(root + "/dir/a.txt")));
    EXPECT_FALSE(files.fileExists(fileUrl(root + "/dir/a.txt", SystemUrl::kFolder)));
    EXPECT_TRUE(files.fileExists(fileUrl(root + "/dir", SystemUrl::kFolder)));
    EXPECT_FALSE(files.fileExists(fileUrl(root + "/dir")));

    EXPECT_EQ(files.removeFile(fileUrl(root + "/dir", SystemUrl::kFolder), 0), kResultFailed);
    EXPECT_EQ(files.removeFolder(fileUrl(root + "/dir/a.txt"), 2), kResultFailed);
    EXPECT_EQ(files.removeFolder(fileUrl(root + "/dir", SystemUrl::kFolder), 0), kResultFailed)
        << "not empty";
    EXPECT_TRUE(fs::exists(root + "/dir/a.txt"));
    // fileUrl turns "/" into an empty path, the root of the whole file system. It must be refused
    // even with the recursive flag.
    EXPECT_EQ(files.removeFolder(fileUrl("/", SystemUrl::kFolder), IFileSystem::kRemoveRecursive),
              kResultFailed);

    // A link inside a folder removed with its content goes, its target stays.
    writeFile(root + "/keep/precious.txt", "p");
    fs::create_directory_symlink(root + "/keep", root + "/dir/link");
    EXPECT_EQ(files.removeFolder(fileUrl(root + "/dir", SystemUrl::kFolder), IFileSystem::kRemoveRecursive),
              kResultOk);
    EXPECT_FALSE(fs::exists(root + "/dir"));
    EXPECT_EQ(readFile(root + "/keep/precious.txt"), "p");
    EXPECT_EQ(files.removeFile(fileUrl(root + "/keep/precious.txt"), 0), kResultOk);
    // Removing what is already gone is reported as a failure, not as success.
    EXPECT_EQ(files.removeFile(fileUrl(root + "/keep/precious.txt"), 0), kResultFailed);
}

TEST_F(FileSystemTest, AListingTellsAGoneFolderFromAnUnreadableOne)
{
    writeFile(root + "/list/a.preset", "a");
    writeFile(root + "/list/sub/b.preset", "b");
    fs::create_symlink(root + "/list/sub", root + "/list/link");
    // This link's target does not exist, so the entry is neither file nor folder and is missing
    // from the expected listing. The link to "sub" is listed as what it leads to.
    fs::create_symlink(root + "/nowhere", root + "/list/dangling");

    IFileIterator* raw = nullptr;
    ASSERT_EQ(GetFileSystem().newIterator(raw, fileUrl(root + "/list", SystemUrl::kFolder)), kResultOk);
    auto iterator = SharedPtr<IFileIterator>::adopt(raw);
    std::map<std::string, int32> entries;
    const char* name = nullptr;
    int32 type = 0;
    // A listing has no promised order, so the entries are gathered in a map. Only direct entries
    // count: "sub/b.preset" must not turn up. The name is copied into the map at once, before next
    // is called again.
    while (iterator->next(name, type) == kResultOk)
        entries[name] = type;
    EXPECT_EQ(entries, (std::map<std::string, int32>{{"a.preset", IFileIterator::kFileEntry},
                                                     {"sub", IFileIterator::kFolderEntry},
                                                     {"link", IFileIterator::kFolderEntry}}));
    EXPECT_EQ(iterator->next(name, type), kResultFalse) << "the end stays the end";

    // raw still holds the first iterator's address here, so the null check that follows proves
    // that a refused listing clears the caller's pointer. kResultFalse means the folder is not
    // there; kResultFailed is kept for one that cannot be resolved or read.
    EXPECT_EQ(GetFileSystem().newIterator(raw, fileUrl(root + "/gone", SystemUrl::kFolder)), kResultFalse);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(GetFileSystem().newIterator(raw, fileUrl(root + "/list/a.preset", SystemUrl::kFolder)),
              kResultFalse)
        << "a file where the folder was: the folder is gone";
    SystemUrl unknown;
    unknown.protocol = "nope";
    EXPECT_EQ(GetFileSystem().newIterator(raw, unknown), kResultFailed);

    FileInfo info;
    ASSERT_EQ(GetFileSystem().getFileInfo(info, fileUrl(root + "/list/a.preset")), kResultOk);
    EXPECT_EQ(info.fileSize, 1);
    struct stat status;
    ASSERT_EQ(stat((root + "/list/a.preset").c_str(), &status), 0);
    EXPECT_EQ(info.modifiedSeconds, int64(status.st_mtim.tv_sec));
    // Only the part below a second, cut and not rounded: 123456789 nanoseconds give 123. The whole
    // seconds are in modifiedSeconds.
    EXPECT_EQ(info.modifiedMilliseconds, int32(status.st_mtim.tv_nsec / 1000000));
    EXPECT_EQ(info.flags, 0);
    ASSERT_EQ(GetFileSystem().getFileInfo(info, fileUrl(root + "/list/sub", SystemUrl::kFolder)), kResultOk);
    EXPECT_EQ(info.flags, FileInfo::kFolder);
    EXPECT_EQ(GetFileSystem().getFileInfo(info, fileUrl(root + "/list/none")), kResultFailed);

    // The plain desktop form: no trash, so the file stays; its volume is read from the file
    // system, the same for every place on it.
    EXPECT_EQ(GetFileSystem().removeFile(fileUrl(root + "/list/a.preset"), IFileSystem::kRemoveToTrash),
              kNotImplemented);
    EXPECT_TRUE(fs::exists(root + "/list/a.preset"));
    SystemVolumeInfo volume, inner;
    ASSERT_EQ(GetDesktopFileServices().getVolumeInfo(volume, root.c_str()), kResultOk);
    ASSERT_EQ(GetDesktopFileServices().getVolumeInfo(inner, (root + "/list/sub").c_str()), kResultOk);
    EXPECT_STREQ(volume.mountPath, inner.mountPath);
    // The mount path must be a prefix of the scratch folder's path, since a volume contains what
    // lies below its mount point.
    EXPECT_EQ(root.rfind(volume.mountPath, 0), 0u);
    EXPECT_GT(volume.totalBytes, 0);
    EXPECT_STREQ(volume.label, "");

    // Skipping returns from the test, so this part stands last, where the checks above have
    // already run.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a folder whatever its permissions";
    fs::permissions(root + "/list/sub", fs::perms::none);
    EXPECT_EQ(GetFileSystem().newIterator(raw, fileUrl(root + "/list/sub", SystemUrl::kFolder)),
              kResultFailed);
    EXPECT_EQ(raw, nullptr);
    // TearDown deletes the scratch folder recursively and could not look into "sub" without these
    // permissions.
    fs::permissions(root + "/list/sub", fs::perms::owner_all);
}

TEST_F(FileSystemTest, CreateFolderMakesTheMissingFoldersAndRefusesAFileInTheWay)
{
    IFileSystem& files = GetFileSystem();
    // Three levels are missing here, and one call makes them all.
    EXPECT_EQ(files.createFolder(fileUrl(root + "/new/deep/Presets", SystemUrl::kFolder)), kResultOk);
    EXPECT_TRUE(fs::is_directory(root + "/new/deep/Presets"));
    EXPECT_EQ(files.createFolder(fileUrl(root + "/new/deep/Presets", SystemUrl::kFolder)), kResultOk)
        << "a folder that is there";
    writeFile(root + "/plain.txt", "keep");
    EXPECT_EQ(files.createFolder(fileUrl(root + "/plain.txt", SystemUrl::kFolder)), kResultFailed);
    // Here the file stands where a parent folder would be needed; it must be neither replaced nor
    // changed.
    EXPECT_EQ(files.createFolder(fileUrl(root + "/plain.txt/below", SystemUrl::kFolder)), kResultFailed);
    EXPECT_EQ(readFile(root + "/plain.txt"), "keep");
}

TEST_F(FileSystemTest, AFolderMovedToAnotherVolumeArrivesWholeAndOnlyThenLeavesItsPlace)
{
    // Another volume: the shared-memory file system, when this machine has it apart from ours.
    const std::string far = "/dev/shm/zyk-move-" + std::to_string(::getpid());
    struct stat near = {}, other = {};
    fs::create_directories(far);
    // Equal device numbers mean one file system, where a plain rename would do and the copy across
    // volumes would not be exercised.
    if (::stat(root.c_str(), &near) != 0 || ::stat(far.c_str(), &other) != 0 || near.st_dev == other.st_dev)
    {
        fs::remove_all(far);
        GTEST_SKIP() << "no other volume";
    }
    IFileSystem& files = GetFileSystem();
    writeFile(root + "/Kit/take.wav", "take");
    writeFile(root + "/Kit/Loops/loop.wav", "loop");
    writeFile(far + "/Taken/old.txt", "old");

    // A folder of that name there already is kept, and so is the one that was to move.
    EXPECT_EQ(files.moveFile(fileUrl(far + "/Taken", SystemUrl::kFolder),
                             fileUrl(root + "/Kit", SystemUrl::kFolder), 0),
              kResultFailed);
    EXPECT_EQ(readFile(far + "/Taken/old.txt"), "old");
    EXPECT_EQ(readFile(root + "/Kit/take.wav"), "take");

    // The destination comes first and the source second, as in the other move and copy calls here.
    // A rename cannot cross file systems, so the content, nested folder included, has to be copied
    // before the source is removed.
    EXPECT_EQ(files.moveFile(fileUrl(far + "/Kit", SystemUrl::kFolder),
                             fileUrl(root + "/Kit", SystemUrl::kFolder), 0),
              kResultOk);
    EXPECT_EQ(readFile(far + "/Kit/take.wav"), "take");
    EXPECT_EQ(readFile(far + "/Kit/Loops/loop.wav"), "loop");
    EXPECT_FALSE(fs::exists(root + "/Kit"));
    // This folder lies outside the scratch folder, so TearDown would not remove it.
    fs::remove_all(far);
}

TEST_F(FileSystemTest, RenameMoveAndCopyNeverReplaceUnasked)
{
    IFileSystem& files = GetFileSystem();
    writeFile(root + "/a.txt", "A");
    writeFile(root + "/b.txt", "B");
    // The new name must be one plain name. With a slash or a dot name the call would turn into a
    // move to another folder, so each of these is refused.
    for (const char* bad : {"", ".", "..", "x/y", "../a.txt"})
        EXPECT_EQ(files.renameFile(fileUrl(root + "/a.txt"), bad, 0), kResultFailed) << bad;
    EXPECT_EQ(files.renameFile(fileUrl(root + "/a.txt"), "b.txt", 0), kResultFailed);
    EXPECT_EQ(readFile(root + "/b.txt"), "B");
    EXPECT_EQ(files.renameFile(fileUrl(root + "/a.txt"), "c.txt", 0), kResultOk);
    // From here on b.txt holds "A", the text that began in a.txt and passed through c.txt; the old
    // "B" is gone because replacing was asked for.
    EXPECT_EQ(files.renameFile(fileUrl(root + "/c.txt"), "b.txt", IFileSystem::kReplaceExisting), kResultOk);
    EXPECT_EQ(readFile(root + "/b.txt"), "A");
    EXPECT_FALSE(fs::exists(root + "/c.txt"));

    writeFile(root + "/d.txt", "D");
    EXPECT_EQ(files.moveFile(fileUrl(root + "/b.txt"), fileUrl(root + "/d.txt"), 0), kResultFailed);
    EXPECT_EQ(files.copyFile(fileUrl(root + "/b.txt"), fileUrl(root + "/d.txt"), 0), kResultFailed);
    EXPECT_EQ(readFile(root + "/b.txt"), "A");
    // The folder "m" does not exist yet and is made for the destination. d.txt, the second
    // argument, is the source and must be gone afterwards.
    EXPECT_EQ(files.moveFile(fileUrl(root + "/m/e.txt"), fileUrl(root + "/d.txt"), 0), kResultOk);
    EXPECT_EQ(readFile(root + "/m/e.txt"), "D");
    EXPECT_FALSE(fs::exists(root + "/d.txt"));
    // Copying "D" over the "A" in b.txt leaves the source in place, so both files read "D"
    // afterwards.
    EXPECT_EQ(
        files.copyFile(fileUrl(root + "/b.txt"), fileUrl(root + "/m/e.txt"), IFileSystem::kReplaceExisting),
        kResultOk);
    EXPECT_EQ(readFile(root + "/b.txt"), "D");
    EXPECT_EQ(readFile(root + "/m/e.txt"), "D");

    EXPECT_EQ(
        files.copyFile(fileUrl(root + "/n", SystemUrl::kFolder), fileUrl(root + "/m", SystemUrl::kFolder), 0),
        kResultOk);
    EXPECT_EQ(readFile(root + "/n/e.txt"), "D");
    // Copying a folder into itself is refused: the copy would keep meeting its own output.
    EXPECT_EQ(files.copyFile(fileUrl(root + "/m/inner", SystemUrl::kFolder),
                             fileUrl(root + "/m", SystemUrl::kFolder), 0),
              kResultFailed);
    EXPECT_EQ(files.copyFile(fileUrl(root + "/x"), fileUrl(root + "/missing"), 0), kResultFailed);
}

// A copy that replaces a file and fails midway (here the disk "fills up" past 64 KiB) leaves the
// old file as it was and nothing beside it; one that succeeds leaves only the new file.
TEST_F(FileSystemTest, AReplacingCopyThatFailsMidwayLeavesTheOldFileWhole)
{
    IFileSystem& files = GetFileSystem();
    writeFile(root + "/take.txt", "the user's take");
    writeFile(root + "/big.bin", std::string(256 * 1024, 'x'));
    // Lists the scratch folder by name, sorted because a directory iterator promises no order and
    // the lists are compared as a whole.
    const auto names = [&]
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names();

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit full = limit;
    // Only the soft limit is lowered, since a process may raise that again up to its hard limit
    // without special rights. The source is 256 KiB, so the copy fails after about a quarter of
    // it.
    limit.rlim_cur = 64 * 1024;
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that copyFile can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is only stored here and checked once limit and handler are back, so that a
    // failing check cannot leave them changed for later tests.
    const tresult result = files.copyFile(fileUrl(root + "/take.txt"), fileUrl(root + "/big.bin"),
                                          IFileSystem::kReplaceExisting);
    setrlimit(RLIMIT_FSIZE, &full);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, kResultFailed);
    EXPECT_EQ(readFile(root + "/take.txt"), "the user's take");
    EXPECT_EQ(names(), before) << "no partial copy is left beside it";

    writeFile(root + "/small.txt", "new take");
    ASSERT_EQ(files.copyFile(fileUrl(root + "/take.txt"), fileUrl(root + "/small.txt"),
                             IFileSystem::kReplaceExisting),
              kResultOk);
    EXPECT_EQ(readFile(root + "/take.txt"), "new take");
    // The successful copy may add just small.txt, its source, to the listing; take.txt was there
    // before, and a leftover working file would show up as an extra name.
    std::vector<std::string> after = before;
    after.push_back("small.txt");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names(), after);
}

TEST_F(FileSystemTest, UniqueNames)
{
    IFileUtilities& utilities = GetFileUtilities();
    char name[IFileUtilities::kNameBufferSize];
    SystemUrl url = fileUrl(root + "/take.txt");
    ASSERT_EQ(utilities.makeUniqueName(name, sizeof(name), GetFileSystem(), url, false), kResultOk);
    // With the last argument false, a name that is free is returned unchanged. With true, a number
    // is added even so, and numbering starts at 2.
    EXPECT_STREQ(name, "take.txt");
    ASSERT_EQ(utilities.makeUniqueName(name, sizeof(name), GetFileSystem(), url, true), kResultOk);
    EXPECT_STREQ(name, "take (2).txt");
    writeFile(root + "/take.txt", "");
    writeFile(root + "/take (2).txt", "");
    // "take.txt" and "take (2).txt" are both taken now, so the search goes on to 3.
    ASSERT_EQ(utilities.makeUniqueName(name, sizeof(name), GetFileSystem(), url, false), kResultOk);
    EXPECT_STREQ(name, "take (3).txt");
    // In a folder's name ".0" is no extension, so the number goes after the whole name, not before
    // the dot.
    fs::create_directory(root + "/v1.0");
    ASSERT_EQ(utilities.makeUniqueName(name, sizeof(name), GetFileSystem(),
                                       fileUrl(root + "/v1.0", SystemUrl::kFolder), false),
              kResultOk);
    EXPECT_STREQ(name, "v1.0 (2)");
    // "take (3).txt" needs 12 characters and a terminator; five bytes give a failure, not a cut
    // name that might already be in use.
    EXPECT_EQ(utilities.makeUniqueName(name, 5, GetFileSystem(), url, false), kResultFailed);
}

TEST_F(FileSystemTest, LegalNames)
{
    struct Row
    {
        std::u16string in;
        std::u16string out;
    };
    // Each forbidden character becomes one underscore, so the length stays the same. "." and ".."
    // are replaced because they mean folders, while "..." is an ordinary name. The limit of 255
    // counts UTF-8 bytes, not UTF-16 units, which is why the last two rows are cut at different
    // lengths.
    const Row rows[] = {
        {u"Scene 1", u"Scene 1"},
        {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
        {u"tab\there", u"tab_here"},
        {u".", u"_"},
        {u"..", u"__"},
        {u"...", u"..."},
        {u"Gr\u00fc\u00dfe", u"Gr\u00fc\u00dfe"},
        {std::u16string(300, u'x'), std::u16string(255, u'x')},
        // Three bytes each in UTF-8: 85 fit into 255 bytes.
        {std::u16string(100, u'\u20ac'), std::u16string(85, u'\u20ac')},
    };
    for (const Row& row : rows)
    {
        std::u16string text = row.in;
        // The name is changed in place and its new length returned. The string object keeps its
        // old size, so the result must be cut to that length before comparing.
        int32 length = GetFileUtilities().makeLegalFileName(text.data(), int32(text.size()));
        EXPECT_EQ(text.substr(0, std::size_t(length)), row.out);
    }
}

// A memory stream for copyStream; it can refuse writes after a limit.
class MemoryStream : public Uncounted<IStream>
{
public:
    std::string data;
    // Where the next read starts. Writing does not use it, as write appends to the end of data.
    std::size_t position = 0;
    // The largest size data may reach; the default, npos, stands for no limit.
    std::size_t writeLimit = std::string::npos;

    int32 read(void* buffer, int32 size) override
    {
        // Position moves only by what was read, so it stays within data and the subtraction cannot
        // wrap. At the end the count is 0, which tells the reader to stop.
        std::size_t count = std::min(std::size_t(size), data.size() - position);
        data.copy(static_cast<char*>(buffer), count, position);
        position += count;
        return int32(count);
    }
    int32 write(const void* buffer, int32 size) override
    {
        // A write that would pass the limit is refused whole: nothing is appended and the caller
        // gets -1.
        if (data.size() + std::size_t(size) > writeLimit)
            return -1;
        data.append(static_cast<const char*>(buffer), std::size_t(size));
        return size;
    }
    int64 tell() override { return int64(position); }
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return int64(position); }
};

TEST_F(FileSystemTest, CopyStreamReportsAFailedWrite)
{
    MemoryStream source, copy, full;
    source.data = std::string(200000, 'z');
    EXPECT_EQ(GetFileUtilities().copyStream(copy, source), kResultOk);
    EXPECT_EQ(copy.data, source.data);
    // The stream cannot seek, so the test rewinds it by hand; otherwise the second copy would find
    // the source at its end and have nothing to write.
    source.position = 0;
    full.writeLimit = 1000;
    EXPECT_EQ(GetFileUtilities().copyStream(full, source), kResultFailed);
}

namespace
{

// Knows the two audio extensions it was made with (as a module would not), and counts what it
// is asked.
class DesktopTypes final : public IFileTypeSource
{
public:
    DesktopTypes(std::string first, std::string second) : known{std::move(first), std::move(second)} {}

    // Counts by the exact text asked for, so it shows both the spelling that reached the source
    // and how often.
    std::map<std::string, int> asked;
    bool describeExtension(const char* extension, char* description, int32 descriptionSize, char* mimeType,
                           int32 mimeTypeSize) override
    {
        // Counted before the name is checked, so questions answered with false are seen as well.
        ++asked[extension];
        const std::string name(extension);
        if (name != known[0] && name != known[1])
            return false;
        std::snprintf(description, size_t(descriptionSize), "%s audio", name.c_str());
        std::snprintf(mimeType, size_t(mimeTypeSize), "audio/%s", name.c_str());
        return true;
    }

private:
    std::string known[2];
};

} // namespace

TEST(FileTypeRegistry, TypesNoModuleRegisteredComeFromTheDesktopOnceEach)
{
    // The registry keeps what the desktop named for the whole process: each run of the test asks
    // for extensions of its own, so a repeated run finds them new.
    static int runs = 0;
    const std::string number = std::to_string(++runs);
    const std::string flacName = "zykflac" + number, wavName = "zykwav" + number;
    const std::string unknown = "zykunknown" + number, flacMime = "audio/" + flacName;
    IFileTypeRegistry& types = GetFileTypeRegistry();
    DesktopTypes desktop(flacName, wavName);
    types.setTypeSource(&desktop);
    std::string upper = flacName;
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char may hold.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    const FileTypeInfo* flac = types.findByExtension(upper.c_str());
    ASSERT_NE(flac, nullptr);
    EXPECT_EQ(flac->mimeType, flacMime);
    EXPECT_EQ(flac->extension, flacName);
    // Comparing addresses, not contents: later lookups by extension or MIME type must find the
    // same entry instead of making another.
    EXPECT_EQ(types.findByExtension(flacName.c_str()), flac);
    EXPECT_EQ(types.findByMimeType(flacMime.c_str()), flac);
    // Asked twice on purpose. The count of 1 below shows that a refusal is remembered too, not
    // just a description.
    EXPECT_EQ(types.findByExtension(unknown.c_str()), nullptr);
    EXPECT_EQ(types.findByExtension(unknown.c_str()), nullptr);
    EXPECT_EQ(types.findByExtension("txt")->mimeType, std::string("text/plain")) << "a registered type first";
    EXPECT_EQ(types.findByExtension(std::string(40, 'a').c_str()), nullptr);
    // The source was asked once for the lower-case form of the upper-case name, and once for the
    // unknown one. "txt" is missing since it was already registered, and so is the text of 40
    // letters, which is turned down without asking.
    EXPECT_EQ(desktop.asked, (std::map<std::string, int>{{flacName, 1}, {unknown, 1}}));
    // A module's own type is still taken after the desktop named it.
    const std::string moduleMime = "audio/x-zyk-" + wavName;
    EXPECT_EQ(types.registerFileType(FileTypeInfo{"Wave", wavName.c_str(), moduleMime.c_str(), 0, 0}),
              kResultOk);
    // The source knows this extension too and would say "audio/" plus the name, so the MIME type
    // shows that the registered entry is the one found.
    EXPECT_EQ(types.findByExtension(wavName.c_str())->mimeType, moduleMime);
    // The registry outlives this test while desktop is a local object, so the pointer is withdrawn
    // before the object goes.
    types.setTypeSource(nullptr);
    EXPECT_EQ(types.findByExtension(flacName.c_str()), flac) << "what was handed out stays";
}

TEST(FileTypeRegistry, LookupsAndRegistration)
{
    IFileTypeRegistry& types = GetFileTypeRegistry();
    const FileTypeInfo* text = types.getStandardType(IFileTypeRegistry::kPlainText);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->extension, "txt");
    EXPECT_STREQ(text->mimeType, "text/plain");
    const FileTypeInfo* xml = types.getStandardType(IFileTypeRegistry::kXml);
    ASSERT_NE(xml, nullptr);
    EXPECT_STREQ(xml->mimeType, "text/xml");
    EXPECT_EQ(types.getStandardType(3), nullptr);
    // Lookups ignore case, and the same address must come back as from getStandardType.
    EXPECT_EQ(types.findByExtension("XML"), xml);
    EXPECT_EQ(types.findByMimeType("TEXT/XML"), xml);
    EXPECT_EQ(types.findByExtension(""), nullptr);

    // A registration lasts as long as the process: each run of the test registers an extension
    // of its own, so a repeated run finds it new.
    static int runs = 0;
    const std::string number = std::to_string(++runs);
    const std::string extension = "zykscene" + number, upper = "ZYKSCENE" + number;
    // The dot in "dir.d" and the mixed case are both there to be coped with: the lookup must use
    // the last part of the path and ignore its case.
    const std::string path = "dir.d/Show.ZykScene" + number;
    FileTypeInfo scene{"Scene", extension.c_str(), "application/x-zyk-scene", FourCC("ZSCN"), 0};
    EXPECT_EQ(types.registerFileType(scene), kResultOk);
    // The same extension in capitals counts as taken. That answers kResultFalse and leaves the
    // first entry, as its description shows below, whereas a type with no extension is a failure.
    EXPECT_EQ(types.registerFileType(FileTypeInfo{"Other", upper.c_str(), "", 0, 0}), kResultFalse);
    EXPECT_EQ(types.registerFileType(FileTypeInfo{"None", "", "x/y", 0, 0}), kResultFailed);
    const FileTypeInfo* found = types.findByExtension(extension.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->description, "Scene");
    EXPECT_EQ(found->macType, FourCC("ZSCN"));

    SystemUrl url;
    url.protocol = "file";
    url.path = path.c_str();
    EXPECT_EQ(types.findForUrl(url), found);
    // The path is unchanged; as a folder it has no file type, whatever its name ends in.
    url.type = SystemUrl::kFolder;
    EXPECT_EQ(types.findForUrl(url), nullptr);
    url.type = SystemUrl::kFile;
    // The only dot is in the folder's name, so "README" has no extension and "xml" must not be
    // found.
    url.path = "dir.xml/README";
    EXPECT_EQ(types.findForUrl(url), nullptr);
}

} // namespace
