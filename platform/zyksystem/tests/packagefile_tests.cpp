/*
 * Exercises the zip packages end to end: opening, writing, reading, extracting and mounting them,
 * along with the check on member names and the nesting of error contexts. The fixture gives a test
 * its own folder on disk, and a zip in it comes either from the package code under test or from
 * libzip directly, which accepts names the package code refuses. Writing tests create members
 * through the package's file system, call writeOut, then reopen the file in read mode to compare.
 * The mount and error tests work on process-wide objects, so they have to undo what they set up
 * before they end.
 */
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/installedfilesystem.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/ipackagehandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// The file system given, except that a stream opened for writing takes no byte (a full disk).
class FullDiskFileSystem final : public RefCounted<IFileSystem>
{
public:
    // Keeps a plain reference without counting it, so the wrapped file system must outlive this
    // object.
    explicit FullDiskFileSystem(IFileSystem& real) : real(real) {}

    // Wraps on the write bit of the mode, so a mode that both reads and writes is wrapped too. A
    // null from the real file system is handed on as null, and a stream opened without that bit
    // comes back unwrapped. The file is still really created on disk; just its bytes are refused.
    IStream* openStream(const SystemUrl& url, int32 mode) override
    {
        IStream* opened = real.openStream(url, mode);
        if (!opened || (mode & kOpenWrite) == 0)
            return opened;
        // The wrapper adopts the reference that openStream returned, so releasing the wrapper also
        // releases the real stream and closes the caller's one handle on it.
        return new Refusing(SharedPtr<IStream>::adopt(opened));
    }
    bool fileExists(const SystemUrl& url) override { return real.fileExists(url); }
    tresult removeFile(const SystemUrl& url, int32 flags) override { return real.removeFile(url, flags); }
    tresult removeFolder(const SystemUrl& url, int32 flags) override { return real.removeFolder(url, flags); }
    tresult createFolder(const SystemUrl& url) override { return real.createFolder(url); }
    tresult renameFile(const SystemUrl& url, const char* name, int32 flags) override
    {
        return real.renameFile(url, name, flags);
    }
    tresult moveFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real.moveFile(to, from, flags);
    }
    tresult copyFile(const SystemUrl& to, const SystemUrl& from, int32 flags) override
    {
        return real.copyFile(to, from, flags);
    }
    bool isCaseSensitive() override { return real.isCaseSensitive(); }
    tresult getNativePath(char* buffer, int32 size, const SystemUrl& url) override
    {
        return real.getNativePath(buffer, size, url);
    }
    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) override
    {
        return real.newIterator(iterator, folder);
    }
    tresult getFileInfo(FileInfo& info, const SystemUrl& url) override { return real.getFileInfo(info, url); }

private:
    // Reports -1 from write whatever the size, even for zero bytes, while reading, seeking and
    // telling still reach the real file. The copy code thus sees a file that opened normally and
    // fails at its first write.
    class Refusing final : public RefCounted<IStream>
    {
    public:
        explicit Refusing(SharedPtr<IStream> file) : file(std::move(file)) {}
        int32 read(void* buffer, int32 size) override { return file->read(buffer, size); }
        int32 write(const void*, int32) override { return -1; }
        int64 tell() override { return file->tell(); }
        bool isSeekable() override { return file->isSeekable(); }
        int64 seek(int64 offset, int32 mode) override { return file->seek(offset, mode); }

    private:
        SharedPtr<IStream> file;
    };

    IFileSystem& real;
};

// A scratch folder below the test's home; every package of a test lives in "pkg" inside it, so
// anything written beside "pkg" escaped the package's folder.
class PackageTest : public ::testing::Test
{
protected:
    std::string root;

    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        fs::create_directories(home);
        // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
        // mutable buffer and why root is taken from pattern after the call.
        std::string pattern = std::string(home) + "/pkg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root + "/pkg");
    }
    void TearDown() override { fs::remove_all(root); }

    std::string packagePath(const char* name = "test.zip") const { return root + "/pkg/" + name; }

    // Returns an empty pointer when the package could not be opened, so tests check the pointer
    // and not a result code. The reason is copied out in both cases and stays an empty string if
    // the call wrote none. The returned pointer owns the single reference handed out.
    SharedPtr<IPackageFile> open(const std::string& path, int32 mode, const PackageLimits* limits = nullptr,
                                 std::string* reason = nullptr)
    {
        SystemUrl url;
        url.protocol = "file";
        // Skipping one character requires an absolute path: "/home/x/pkg/test.zip" becomes
        // "home/x/pkg/test.zip".
        url.path = path.c_str() + 1; // a URL keeps no leading "/"
        IPackageFile* package = nullptr;
        char why[256] = "";
        OpenPackageFile(&package, url, mode, limits, why, sizeof(why));
        if (reason)
            *reason = why;
        return SharedPtr<IPackageFile>::adopt(package);
    }

    // Every file below the scratch folder, relative to it.
    std::vector<std::string> filesOnDisk() const
    {
        // Folders are listed as well as files, so a fresh fixture gives just "pkg". A stray empty
        // folder therefore shows up in a comparison too.
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            files.push_back(fs::relative(entry.path(), root).string());
        // Directory iteration has no defined order, so the list is sorted to make two snapshots
        // comparable.
        std::sort(files.begin(), files.end());
        return files;
    }
};

// Leaves protocol and host untouched, which the package's own file system accepts as a path
// relative to the package.
SystemUrl memberUrl(const char* path)
{
    SystemUrl url;
    url.path = path;
    return url;
}

// Reads until read returns zero or less, so an error looks the same as the end and shows up as
// missing text. The odd, small chunk forces long members through many reads: 5000 bytes need at
// least 715 calls.
std::string readAll(IStream* stream)
{
    std::string text;
    char chunk[7];
    for (int32 count; (count = stream->read(chunk, sizeof(chunk))) > 0;)
        text.append(chunk, std::size_t(count));
    return text;
}

// The stream is released on return, which ends the member before the next one is started. A failed
// ASSERT leaves just this helper, not the calling test. Throughout these tests mode 19 is passed
// to write a member and mode 6 to read one.
void writeMember(IPackageFile& package, const char* name, const std::string& content)
{
    auto stream = SharedPtr<IStream>::adopt(package.getFileSystem()->openStream(memberUrl(name), 19));
    ASSERT_TRUE(stream) << name;
    ASSERT_EQ(stream->write(content.data(), int32(content.size())), int32(content.size()));
}

// Writes a zip with libzip itself, whatever the names, as a crafted package would come.
void craftZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
              bool stored = false)
{
    // An ASSERT here returns from the helper alone; the calling test goes on and fails later when
    // it opens the file.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : members)
    {
        // The final 0 tells libzip not to free the buffer. It does not copy it either, and reads
        // it when the archive is closed, so the strings in members must stay alive and unchanged
        // until zip_close returns.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << name;
        // Storing without compression puts the content into the file byte for byte, so a test can
        // find and alter a chosen byte.
        if (stored)
        {
            ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        }
    }
    // libzip writes the archive here; until this call the additions are merely queued.
    ASSERT_EQ(zip_close(archive), 0);
}

// Adapts a lambda to the task interface, so a test can decide what a deferred member contains, or
// make it fail. The body's result is passed back unchanged, and what the lambda captures by
// reference must live until writeOut has run it.
class FunctionTask final : public RefCounted<IStreamWriteTask>
{
public:
    explicit FunctionTask(std::function<tresult(IStream*)> body) : body(std::move(body)) {}
    tresult run(IStream* target, IProgressNotify*) override { return body(target); }
    int runs = 0;

private:
    std::function<tresult(IStream*)> body;
};

// Treats a short write as a failure, so a partly written member cannot pass for a complete one.
tresult writeText(IStream* target, const std::string& text)
{
    return target->write(text.data(), int32(text.size())) == int32(text.size()) ? kResultOk : kResultFailed;
}

} // namespace

// The table fixes the borders of the rule. A single letter before a colon counts as a drive, so
// "c:a.txt" is refused even without a slash, while "ab:c/d" is accepted. Backslashes are refused
// anywhere, as are empty and "." parts, even where the path would stay inside. A trailing slash is
// fine, since it marks a folder entry.
TEST(ConfinedPath, MemberNamesThatCouldLeaveThePackageAreRefused)
{
    struct Case
    {
        const char* name;
        bool confined;
    } cases[] = {
        {"a.txt", true},       {"dir/a.txt", true},    {"dir/", true},
        {"../a.txt", false},   {"dir/../../a", false}, {"/etc/passwd", false},
        {"C:/a.txt", false},   {"c:a.txt", false},     {"..\\a.txt", false},
        {"dir\\a.txt", false}, {"a//b", false},        {"./a", false},
        {"", false},           {"..", false},          {"ab:c/d", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isConfinedMemberName(c.name), c.confined) << "\"" << c.name << "\"";
    // The length is given explicitly because a view built from the bare literal would stop at the
    // zero byte and test the acceptable name "a".
    EXPECT_FALSE(isConfinedMemberName(std::string_view("a\0b", 3)));
}

// Mixes members written at once with one that is deferred to writeOut, then checks that the
// directory keeps the order in which they were submitted: the deferred "data/big.txt" is third,
// ahead of "empty.txt", although its content is produced later.
TEST_F(PackageTest, WrittenMembersReadBackInOrderWithTheirContent)
{
    const std::string path = packagePath();
    {
        auto package = open(path, IPackageFile::kCreate);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->getState(), IPackageFile::kOpen);
        writeMember(*package, "meta.xml", "<Meta/>");
        // The length of 4 is needed because the content starts with a zero byte; without it the
        // string would be empty.
        writeMember(*package, "data/values.bin", std::string("\0\1\2\3", 4));
        auto task = SharedPtr<FunctionTask>::adopt(
            new FunctionTask([](IStream* target) { return writeText(target, std::string(5000, 'x')); }));
        // Asks the package's file system for its writer interface. The pointer is empty if the
        // interface is not offered, which is how a read package shows that it takes no deferred
        // writes.
        auto writer = UnknownPtr<IDeferredStreamWriter>(package->getFileSystem());
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->addWriteTask(memberUrl("data/big.txt"), task.get(), 0));
        writeMember(*package, "empty.txt", "");
        ASSERT_EQ(package->writeOut(), kResultOk);
        EXPECT_EQ(package->getState(), IPackageFile::kClosed);
    }

    auto package = open(path, IPackageFile::kRead);
    ASSERT_TRUE(package);
    EXPECT_FALSE(UnknownPtr<IDeferredStreamWriter>(package->getFileSystem()))
        << "a read package takes no writes";
    const std::vector<std::pair<std::string, int64>> golden = {
        {"meta.xml", 7}, {"data/values.bin", 4}, {"data/big.txt", 5000}, {"empty.txt", 0}};
    ASSERT_EQ(package->countMembers(), int32(golden.size()));
    for (int32 i = 0; i < package->countMembers(); ++i)
    {
        char name[64];
        ASSERT_TRUE(package->getMemberName(i, name, sizeof(name)));
        EXPECT_EQ(name, golden[i].first);
        EXPECT_EQ(package->getMemberSize(i), golden[i].second);
    }
    IFileSystem& members = *package->getFileSystem();
    auto meta = SharedPtr<IStream>::adopt(members.openStream(memberUrl("meta.xml"), 6));
    ASSERT_TRUE(meta);
    EXPECT_EQ(readAll(meta.get()), "<Meta/>");
    auto big = SharedPtr<IStream>::adopt(members.openStream(memberUrl("data/big.txt"), 6));
    ASSERT_TRUE(big);
    EXPECT_EQ(readAll(big.get()), std::string(5000, 'x'));
    EXPECT_TRUE(members.fileExists(memberUrl("data/values.bin")));
    EXPECT_FALSE(members.fileExists(memberUrl("missing.txt")));
    // A folder that only the names below it imply, a file with its size, and nothing.
    struct InfoCase
    {
        const char* path;
        int32 type;
        tresult result;
        int32 flags;
        int64 size;
    };
    // "dat" guards against plain prefix matching: it begins "data/values.bin" but is no whole path
    // part, so it is no folder. "data" asked for as a file fails too, so the type in the URL
    // matters. A fresh FileInfo is used per case, and a failed query must leave its flags and size
    // at zero.
    for (const InfoCase& each : {InfoCase{"data", SystemUrl::kFolder, kResultOk, FileInfo::kFolder, 0},
                                 InfoCase{"data/values.bin", SystemUrl::kFile, kResultOk, 0, 4},
                                 InfoCase{"dat", SystemUrl::kFolder, kResultFailed, 0, 0},
                                 InfoCase{"data", SystemUrl::kFile, kResultFailed, 0, 0},
                                 InfoCase{"missing.txt", SystemUrl::kFile, kResultFailed, 0, 0}})
    {
        SystemUrl url = memberUrl(each.path);
        url.type = each.type;
        FileInfo info;
        EXPECT_EQ(members.getFileInfo(info, url), each.result) << each.path;
        EXPECT_EQ(info.flags, each.flags) << each.path;
        EXPECT_EQ(info.fileSize, each.size) << each.path;
    }
    EXPECT_EQ(members.openStream(memberUrl("missing.txt"), 6), nullptr);
    EXPECT_EQ(members.openStream(memberUrl("meta.xml"), 19), nullptr) << "a read package is not written";
}

// A URL with the "package" protocol has to carry the package's own ID as host. The same member
// path is refused under another host, and also under the "file" protocol, so a URL meant for the
// disk is not answered from the package.
TEST_F(PackageTest, PackageUrlsMustNameThePackage)
{
    const std::string path = packagePath();
    craftZip(path, {{"a.txt", "A"}});
    auto package = open(path, IPackageFile::kRead);
    ASSERT_TRUE(package);
    package->setPackageID("preset-1");
    SystemUrl url = memberUrl("a.txt");
    url.protocol = "package";
    url.host = "preset-1";
    auto stream = SharedPtr<IStream>::adopt(package->getFileSystem()->openStream(url, 6));
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(stream.get()), "A");
    url.host = "other";
    EXPECT_EQ(package->getFileSystem()->openStream(url, 6), nullptr);
    url.protocol = "file";
    url.host = "";
    EXPECT_EQ(package->getFileSystem()->openStream(url, 6), nullptr);
}

TEST_F(PackageTest, CraftedZipWithALeavingMemberNameIsRefusedAndWritesNothing)
{
    // One offending name is enough to reject the archive, although "good.txt" beside it is
    // acceptable.
    for (const char* name :
         {"../evil.txt", "/tmp/evil.txt", "C:/evil.txt", "sub/../../evil.txt", "..\\evil.txt"})
    {
        SCOPED_TRACE(name);
        const std::string path = packagePath("crafted.zip");
        craftZip(path, {{"good.txt", "fine"}, {name, "evil"}});
        // Taken after the zip is crafted, so the zip itself is in both snapshots and the
        // comparison shows just what opening added.
        const auto before = filesOnDisk();
        std::string reason;
        auto package = open(path, IPackageFile::kRead, nullptr, &reason);
        EXPECT_FALSE(package);
        EXPECT_NE(reason.find("leaves the package"), std::string::npos) << reason;
        EXPECT_EQ(filesOnDisk(), before);
        EXPECT_FALSE(fs::exists(root + "/evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
    }
}

TEST_F(PackageTest, ExtractingWritesOnlyTheConfinedMembersBelowTheFolderAndReportsTheRest)
{
    const std::string path = packagePath("mixed.zip");
    craftZip(path, {{"good.txt", "fine"},
                    {"../evil", "evil"},
                    {"/abs", "evil"},
                    {"sub/", ""},
                    {"sub/deep.txt", "deep"},
                    {"odd:name?.txt", "odd"},
                    {"..\\evil2", "evil"}});
    auto package = open(path, IPackageFile::kExtract);
    ASSERT_TRUE(package);
    // Of the seven entries three are refused by name at opening. The four left are "good.txt", the
    // folder "sub/", "sub/deep.txt" and "odd:name?.txt".
    EXPECT_EQ(package->countMembers(), 4);

    // A symbolic link already inside the target must not carry a member out of it either.
    const std::string target = root + "/pkg/mixed";
    fs::create_directories(target);
    fs::create_directory(root + "/outside");
    fs::create_directory_symlink(root + "/outside", target + "/linked");
    // The name "linked/x.txt" is confined as text, so opening accepts it. Only the link on disk
    // makes it leave the folder, so this has to be caught while extracting.
    craftZip(path + ".2", {{"linked/x.txt", "through the link"}});
    auto linked = open(path + ".2", IPackageFile::kExtract);
    ASSERT_TRUE(linked);

    SystemUrl folder;
    folder.protocol = "file";
    folder.path = target.c_str() + 1;
    folder.type = SystemUrl::kFolder;
    // The result counts files written: the folder entry "sub/" is created but not counted, so four
    // members give 3. The second package writes nothing and gives 0.
    EXPECT_EQ(package->extractContents(folder, nullptr), 3);
    EXPECT_EQ(linked->extractContents(folder, nullptr), 0);

    std::vector<std::string> extracted;
    // The iterator does not follow links by default, so "linked" appears as an entry without its
    // contents. The path is made relative as text, because fs::relative would resolve the link and
    // yield "../../outside" instead of "linked".
    for (const auto& entry : fs::recursive_directory_iterator(target))
        extracted.push_back(entry.path().lexically_relative(target).string());
    std::sort(extracted.begin(), extracted.end());
    // "odd:name?.txt" arrives as "odd_name_.txt": characters that are awkward in file names are
    // replaced by underscores and the member is still extracted.
    EXPECT_EQ(extracted,
              (std::vector<std::string>{"good.txt", "linked", "odd_name_.txt", "sub", "sub/deep.txt"}));
    EXPECT_TRUE(fs::is_empty(root + "/outside"));
    EXPECT_FALSE(fs::exists(root + "/evil"));
    EXPECT_FALSE(fs::exists(root + "/pkg/evil"));
    EXPECT_FALSE(fs::exists("/abs"));
    std::vector<std::string> refused;
    char name[64];
    // The index runs until the call returns false, so no count is needed. Names come back as they
    // stand in the zip, in zip order.
    for (int32 i = 0; package->getRefusedMemberName(i, name, sizeof(name)); ++i)
        refused.push_back(name);
    EXPECT_EQ(refused, (std::vector<std::string>{"../evil", "/abs", "..\\evil2"}));
    // A member stopped during extraction joins the same list as those refused by name at opening,
    // so a caller finds both kinds in one place.
    ASSERT_EQ(linked->countRefusedMembers(), 1);
    ASSERT_TRUE(linked->getRefusedMemberName(0, name, sizeof(name)));
    EXPECT_STREQ(name, "linked/x.txt");
    // A package opened for plain reading still refuses such a file as a whole.
    EXPECT_FALSE(open(path, IPackageFile::kRead));
}

TEST_F(PackageTest, AWrittenPackageRefusesLeavingMemberNames)
{
    auto package = open(packagePath(), IPackageFile::kCreate);
    ASSERT_TRUE(package);
    auto task =
        SharedPtr<FunctionTask>::adopt(new FunctionTask([](IStream* t) { return writeText(t, "x"); }));
    auto writer = UnknownPtr<IDeferredStreamWriter>(package->getFileSystem());
    // Both ways of adding a member are tried, since the immediate stream and the deferred task
    // each need the name check. A refusal does not spoil the package: "in.txt" is still accepted
    // afterwards and writeOut succeeds.
    for (const char* name : {"../out.txt", "/abs.txt", "D:/x.txt", "a/../../b.txt"})
    {
        EXPECT_EQ(package->getFileSystem()->openStream(memberUrl(name), 19), nullptr) << name;
        EXPECT_FALSE(writer->addWriteTask(memberUrl(name), task.get(), 0)) << name;
    }
    writeMember(*package, "in.txt", "in");
    ASSERT_EQ(package->writeOut(), kResultOk);
    EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"pkg", "pkg/test.zip"}));
}

TEST_F(PackageTest, LimitsFromTheDirectoryRefuseAPackageBeforeReading)
{
    const std::string path = packagePath();
    craftZip(path, {{"a.txt", std::string(100, 'a')}, {"b.txt", std::string(200, 'b')}, {"c.txt", "c"}});
    // The limits are, in order, the number of members, the size of one member and the size of all
    // together. In the third case "b.txt" is within its own limit, but 100 + 200 = 300 passes the
    // total of 250, and the member that crosses the line is the one named.
    struct Case
    {
        PackageLimits limits;
        const char* reason;
    } cases[] = {
        {{2, 1000, 1000}, "too many members"},
        {{10, 150, 1000}, "member too large: \"b.txt\""},
        {{10, 1000, 250}, "member too large: \"b.txt\""},
    };
    for (const Case& c : cases)
    {
        std::string reason;
        EXPECT_FALSE(open(path, IPackageFile::kRead, &c.limits, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // Exactly the package's own figures: three members, the largest 200 bytes, 100 + 200 + 1 = 301
    // in total. The limits are therefore inclusive.
    PackageLimits enough{3, 200, 301};
    EXPECT_TRUE(open(path, IPackageFile::kRead, &enough));
}

TEST_F(PackageTest, AMemberWhoseBytesDoNotMatchItsChecksumIsNotRead)
{
    const std::string path = packagePath();
    const std::string content(64, 'q');
    craftZip(path, {{"stored.txt", content}}, true);
    // Flip the first byte of the member's stored data.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Reading through buffer iterators leaves the stream's end-of-file flag unset, so the later
    // seekp and put still work on the same stream.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 30u);
    // Reads a 16-bit little-endian number, as zip stores it. The casts to uint8_t keep a byte
    // above 127 from being sign-extended: bytes 0x0A 0x00 give 10, the length of "stored.txt".
    const auto field = [&](std::size_t at)
    { return std::size_t(uint8_t(bytes[at])) | std::size_t(uint8_t(bytes[at + 1])) << 8; };
    // A zip local header has 30 fixed bytes, followed by the name and the extra field, whose
    // lengths sit at offsets 26 and 28. With a name of 10 bytes and no extra field the data would
    // start at 40.
    const std::size_t header = 30 + field(26) + field(28); // name and extra field lengths
    ASSERT_GT(bytes.size(), header + 1);
    file.seekp(std::streamoff(header));
    // Changes one bit, turning 'q' into 'p'. The size stays the same, so the checksum is the only
    // thing that can give the change away.
    file.put(char(bytes[header] ^ 0x01));
    // Closing flushes the changed byte to disk before the package is opened from the same path.
    file.close();
    auto package = open(path, IPackageFile::kRead);
    // Opening still succeeds, since the directory is intact. The mismatch appears when the member
    // is opened, before a caller gets a single byte of it.
    ASSERT_TRUE(package);
    EXPECT_EQ(package->getFileSystem()->openStream(memberUrl("stored.txt"), 6), nullptr);
}

TEST_F(PackageTest, DeferredTasksRunAtWriteOutAndWhatTheyAddThenJoinsThePackage)
{
    const std::string path = packagePath();
    auto package = open(path, IPackageFile::kCreate);
    ASSERT_TRUE(package);
    std::string source = "before";
    // Set by the task alone, so the comparison after writeOut also shows that the task ran.
    int32 stateSeen = -1;
    IPackageFile* raw = package.get();
    // The lambda captures by reference, so it sees source as it is when writeOut runs, not as it
    // was when the task was added. The text "after submission" in the result depends on this.
    auto task = SharedPtr<FunctionTask>::adopt(new FunctionTask(
        [&](IStream* target)
        {
            stateSeen = raw->getState();
            // While the package is written out a write runs at once and still joins the package.
            auto nested =
                SharedPtr<IStream>::adopt(raw->getFileSystem()->openStream(memberUrl("nested.txt"), 19));
            // A failure returned from inside the task would make writeOut fail as a whole, so the
            // nested write is covered by the check on writeOut too.
            if (!nested || nested->write("N", 1) != 1)
                return kResultFailed;
            return writeText(target, source);
        }));
    auto writer = UnknownPtr<IDeferredStreamWriter>(package->getFileSystem());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->getPackage(), package.get());
    ASSERT_TRUE(writer->addWriteTask(memberUrl("deferred.txt"), task.get(), 0));
    source = "after submission";
    ASSERT_EQ(package->writeOut(), kResultOk);
    EXPECT_EQ(stateSeen, IPackageFile::kWritingOut);

    auto read = open(path, IPackageFile::kRead);
    ASSERT_TRUE(read);
    auto deferred =
        SharedPtr<IStream>::adopt(read->getFileSystem()->openStream(memberUrl("deferred.txt"), 6));
    ASSERT_TRUE(deferred);
    EXPECT_EQ(readAll(deferred.get()), "after submission");
    auto nested = SharedPtr<IStream>::adopt(read->getFileSystem()->openStream(memberUrl("nested.txt"), 6));
    ASSERT_TRUE(nested);
    EXPECT_EQ(readAll(nested.get()), "N");
}

TEST_F(PackageTest, AFailingTaskFailsTheWriteAndLeavesTheOldFile)
{
    const std::string path = packagePath();
    craftZip(path, {{"old.txt", "old"}});
    // Opening for creation must leave the existing zip alone; it may be replaced only once
    // writeOut has succeeded.
    auto package = open(path, IPackageFile::kCreate);
    ASSERT_TRUE(package);
    writeMember(*package, "new.txt", "new");
    auto task = SharedPtr<FunctionTask>::adopt(new FunctionTask([](IStream*) { return kResultFailed; }));
    ASSERT_TRUE(UnknownPtr<IDeferredStreamWriter>(package->getFileSystem())
                    ->addWriteTask(memberUrl("broken.txt"), task.get(), 0));
    // One failing task fails the whole write, even though "new.txt" was complete. The old zip must
    // then still open with its single member.
    EXPECT_EQ(package->writeOut(), kResultFailed);

    auto old = open(path, IPackageFile::kRead);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->countMembers(), 1);
    char name[16];
    ASSERT_TRUE(old->getMemberName(0, name, sizeof(name)));
    EXPECT_STREQ(name, "old.txt");
}

TEST_F(PackageTest, APackageWithoutMembersIsNotWrittenAndTheOldFileStays)
{
    const std::string path = packagePath();
    craftZip(path, {{"old.txt", "old"}});
    auto package = open(path, IPackageFile::kCreate);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->writeOut(), kResultFailed);
    // A failed writeOut closes the package as well, so the state alone does not tell success from
    // failure; the result code does.
    EXPECT_EQ(package->getState(), IPackageFile::kClosed);
    auto old = open(path, IPackageFile::kRead);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->countMembers(), 1);
}

TEST_F(PackageTest, BytesThatAreNoZipAreRefusedWithAReason)
{
    IPackageFile* package = nullptr;
    char reason[128] = "";
    // Starts with the signature of a zip local header, so a check of the first bytes alone would
    // accept it. sizeof counts the terminating zero byte as part of the data.
    const char junk[] = "PK\3\4 not really a zip";
    EXPECT_EQ(OpenPackageMemory(&package, junk, sizeof(junk), nullptr, reason, sizeof(reason)),
              kResultFailed);
    EXPECT_EQ(package, nullptr);
    EXPECT_NE(std::string(reason).find("not a readable zip"), std::string::npos) << reason;
}

TEST_F(PackageTest, AMountedPackageIsAReadOnlyFolderOfTheFileSystemUntilItIsUnmounted)
{
    const std::string path = packagePath();
    craftZip(path, {{"a.txt", "A"}, {"docs/", ""}, {"docs/b.txt", "BB"}, {"sub/deep/c.txt", "C"}});
    auto package = open(path, IPackageFile::kRead);
    ASSERT_TRUE(package);
    // Handler and file system are shared by the whole process, so a mount left behind would be
    // visible to later tests. The unmount at the end is part of the required order.
    IPackageHandler& handler = GetPackageHandler();
    IFileSystem& files = GetFileSystem();
    // Mounting gives the package the mount name as its ID, which is also the host that URLs use to
    // reach it.
    ASSERT_EQ(handler.mountPackage(package.get(), "{mount-1}", IPackageHandler::kMountForUser), kResultOk);
    EXPECT_EQ(handler.mountPackage(package.get(), "{mount-2}", 0), kResultFailed) << "mounted once";
    EXPECT_STREQ(package->getPackageID(), "{mount-1}");

    auto url = [](const char* host, const char* path, int32 type) {
        return SystemUrl{"package", host, path, type};
    };
    // Gives sorted names, with "/" after folders. A folder that cannot be iterated yields an empty
    // list, the same as an empty one, so an empty result alone does not prove that the folder
    // exists. The iterator is a counted object and is released by hand.
    auto list = [&](const SystemUrl& folder)
    {
        std::vector<std::string> names;
        IFileIterator* iterator = nullptr;
        if (files.newIterator(iterator, folder) != kResultOk)
            return names;
        const char* name = nullptr;
        int32 type = 0;
        while (iterator->next(name, type) == kResultOk)
            names.push_back(std::string(name) + (type == SystemUrl::kFolder ? "/" : ""));
        iterator->release();
        std::sort(names.begin(), names.end());
        return names;
    };
    // An empty host stands for the level above the packages, where a mounted package appears as a
    // folder.
    EXPECT_EQ(list(url("", "", SystemUrl::kFolder)), std::vector<std::string>{"{mount-1}/"});
    EXPECT_EQ(list(url("{mount-1}", "", SystemUrl::kFolder)),
              (std::vector<std::string>{"a.txt", "docs/", "sub/"}));
    // The zip has no entry for "sub" or "sub/deep"; both follow from "sub/deep/c.txt". A listing
    // shows direct children, so the file two levels down does not appear.
    EXPECT_EQ(list(url("{mount-1}", "sub", SystemUrl::kFolder)), std::vector<std::string>{"deep/"});
    EXPECT_EQ(list(url("{mount-1}", "docs", SystemUrl::kFolder)), std::vector<std::string>{"b.txt"});

    FileInfo info;
    ASSERT_EQ(files.getFileInfo(info, url("{mount-1}", "docs/b.txt", SystemUrl::kFile)), kResultOk);
    // Through the mount a file carries the write-protected flag, whereas the package's own file
    // system reports 0 for a plain file.
    EXPECT_EQ(info.flags, FileInfo::kWriteProtected);
    EXPECT_EQ(info.fileSize, 2);
    ASSERT_EQ(files.getFileInfo(info, url("{mount-1}", "sub", SystemUrl::kFolder)), kResultOk);
    EXPECT_EQ(info.flags, FileInfo::kFolder | FileInfo::kWriteProtected);
    EXPECT_TRUE(files.fileExists(url("{mount-1}", "sub/deep", SystemUrl::kFolder)));
    EXPECT_FALSE(files.fileExists(url("{mount-1}", "sub/deep", SystemUrl::kFile)));
    EXPECT_FALSE(files.fileExists(url("{other}", "a.txt", SystemUrl::kFile)));
    auto stream = SharedPtr<IStream>::adopt(files.openStream(url("{mount-1}", "a.txt", SystemUrl::kFile), 6));
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(stream.get()), "A");
    EXPECT_EQ(files.openStream(url("{mount-1}", "new.txt", SystemUrl::kFile), 19), nullptr);

    // A member copied out of the package is an ordinary file.
    const std::string copy = root + "/copy.txt";
    const SystemUrl target{"file", "", copy.c_str() + 1, SystemUrl::kFile};
    ASSERT_EQ(files.copyFile(target, url("{mount-1}", "docs/b.txt", SystemUrl::kFile), 0), kResultOk);
    std::ifstream copied(copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "BB");
    // A copy that replaces a file: the file stays as it was until the copy is whole. On a disk
    // that takes no byte the copy fails and leaves nothing beside it.
    std::ofstream(copy, std::ios::trunc) << "the user's own";
    {
        FullDiskFileSystem full(files);
        // The replacement is installed process-wide while copyFile is called on the real file
        // system, so the copy meets the full disk through the streams it opens by way of the
        // installed one.
        SetFileSystem(&full);
        EXPECT_EQ(files.copyFile(target, url("{mount-1}", "docs/b.txt", SystemUrl::kFile),
                                 IFileSystem::kReplaceExisting),
                  kResultFailed);
        // Must run before full goes out of scope, or the process would keep a pointer to a
        // destroyed object. The check above is an EXPECT so that a failure there still reaches
        // this line.
        SetFileSystem(nullptr);
    }
    std::ifstream kept(copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
    // The copy goes to this neighbouring name first and takes the target's place when complete, so
    // a failed copy has to remove it.
    EXPECT_FALSE(fs::exists(root + "/.copy.txt.saving"));
    ASSERT_EQ(files.copyFile(target, url("{mount-1}", "docs/b.txt", SystemUrl::kFile),
                             IFileSystem::kReplaceExisting),
              kResultOk);
    std::ifstream replaced(copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "BB");

    IPackageFile* found = nullptr;
    int32 options = 0;
    ASSERT_EQ(handler.findPackage(&found, &options, "{mount-1}"), kResultOk);
    EXPECT_EQ(found, package.get());
    EXPECT_EQ(options, IPackageHandler::kMountForUser);
    // findPackage hands out a counted reference, which the caller has to give back.
    found->release();

    EXPECT_EQ(handler.unmountPackage(package.get()), kResultOk);
    // Unmounting a package that is not mounted gives kResultFalse, not kResultFailed: there was
    // nothing to do. findPackage answers an unknown name the same way.
    EXPECT_EQ(handler.unmountPackage(package.get()), kResultFalse);
    EXPECT_FALSE(files.fileExists(url("{mount-1}", "a.txt", SystemUrl::kFile)));
    EXPECT_TRUE(list(url("", "", SystemUrl::kFolder)).empty());
    EXPECT_EQ(handler.findPackage(&found, &options, "{mount-1}"), kResultFalse);
}

TEST(ErrorHandler, ContextsNestAndAClosedOneHandsItsErrorsOutward)
{
    IErrorHandler& handler = GetErrorHandler();
    // With no context open the error is discarded and not kept for the next one; the count of 1 in
    // outer further down confirms it.
    handler.reportError("dropped: no context");
    IErrorContext* outer = handler.beginContext();
    handler.reportError("outer first");
    IErrorContext* inner = handler.beginContext();
    EXPECT_EQ(handler.getCurrentContext(), inner);
    handler.reportError("inner");
    // Errors go to the innermost context alone while it is open, so outer still holds just its
    // own.
    EXPECT_EQ(outer->countErrors(), 1);
    ASSERT_EQ(inner->countErrors(), 1);
    // Contexts close in reverse order of opening. The refused call changes nothing, and inner can
    // still be closed afterwards.
    EXPECT_EQ(handler.endContext(outer), kResultFailed) << "only the innermost closes";
    EXPECT_EQ(handler.endContext(inner), kResultOk);
    // Closing inner appended its error behind the one outer already had, so the order of reporting
    // is kept: "outer first", then "inner".
    ASSERT_EQ(outer->countErrors(), 2);
    String text;
    ASSERT_TRUE(outer->getError(0, text));
    EXPECT_TRUE(text == String("outer first"));
    ASSERT_TRUE(outer->getError(1, text));
    EXPECT_TRUE(text == String("inner"));
    EXPECT_FALSE(outer->getError(2, text));
    // Closing the last context leaves none current, which returns the shared handler to the state
    // the test found it in.
    EXPECT_EQ(handler.endContext(outer), kResultOk);
    EXPECT_EQ(handler.getCurrentContext(), nullptr);
}
