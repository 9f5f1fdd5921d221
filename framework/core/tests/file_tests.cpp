/*
 * Exercises file operations through their script interface on real files, then the rules by which
 * a file name yields a title and a type. FileTest gives each of its tests a new directory and
 * removes it afterwards. The script test is one chain in which each step relies on the files left
 * by the step before, so its order matters. The descriptor tests work on names alone and need no
 * directory.
 */
#include "framework/core/files/file.h"
#include "framework/core/files/filedescriptor.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

class FileTest : public ::testing::Test
{
protected:
    std::string root;

    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        // Has to come before the next line, as building a path from a null pointer is undefined.
        ASSERT_NE(home, nullptr);
        // mkdtemp does not create missing parents, so the home directory must exist first.
        fs::create_directories(home);
        std::string pattern = std::string(home) + "/file-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
        // root is taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    Url urlOf(const std::string& relative, int32 type = IUrl::kFile) const
    {
        Url url;
        url.fromUtf8Path((root + "/" + relative).c_str(), type);
        return url;
    }

    // The two outcomes are kept apart: an unknown method fails the test at once, while the
    // returned bool is what the operation itself answered. A false therefore means that the
    // operation was refused.
    bool call(File& file, const char* method, const Variant& argument = Variant())
    {
        Message message(method, argument);
        Variant result;
        EXPECT_TRUE(file.invokeMethod(result, message));
        return result.asInt() != 0;
    }
};

TEST_F(FileTest, ScriptOperations)
{
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(root + "/a.txt") << "a";
    File file(urlOf("a.txt"));
    EXPECT_TRUE(call(file, "exists"));

    String newName("b.txt");
    EXPECT_TRUE(call(file, "rename", Variant(newName)));
    // The File follows the rename: its URL now names b.txt, and the later calls work on that.
    EXPECT_EQ(file.getUrl().getType(), IUrl::kFile);
    String name;
    file.getUrl().getName(name, true);
    EXPECT_EQ(name, String("b.txt"));
    EXPECT_TRUE(fs::exists(root + "/b.txt"));

    // A new name may not lead out of the folder, so this is refused and b.txt stays where it is.
    String climbing("../escaped.txt");
    EXPECT_FALSE(call(file, "rename", Variant(climbing)));
    EXPECT_TRUE(fs::exists(root + "/b.txt"));

    // Not a URL: false, nothing moves.
    EXPECT_FALSE(call(file, "moveTo", Variant(int32(3))));
    Url destination = urlOf("sub/c.txt");
    Variant target;
    target.setObject(static_cast<IUrl*>(&destination));
    // The folder sub does not exist yet, so the copy has to create it.
    EXPECT_TRUE(call(file, "copyTo", target));
    EXPECT_FALSE(call(file, "copyTo", target)) << "never replaces";
    // Copying leaves the File on its source, so this removes b.txt and not the copy.
    EXPECT_TRUE(call(file, "remove"));
    EXPECT_FALSE(fs::exists(root + "/b.txt"));
    File copied(destination);
    Url moved = urlOf("d.txt");
    Variant movedTarget;
    movedTarget.setObject(static_cast<IUrl*>(&moved));
    EXPECT_TRUE(call(copied, "moveTo", movedTarget));
    // After a move the File names the new place. The folder sub is now empty.
    EXPECT_TRUE(copied.getUrl().isEqualUrl(moved, false));

    // A folder URL removes the folder even where the path names something else.
    File folder(urlOf("sub", IUrl::kFolder));
    EXPECT_TRUE(call(folder, "remove"));
    EXPECT_FALSE(fs::exists(root + "/sub"));
}

TEST_F(FileTest, PathProperty)
{
    File file(urlOf("x.txt"));
    Variant value;
    ASSERT_TRUE(file.getProperty(value, "path"));
    UnknownPtr<IUrl> url(value.getObject());
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isEqualUrl(file.getUrl(), true));
    // A value that is no URL is accepted and clears the path; it is not rejected with the old one
    // kept.
    ASSERT_TRUE(file.setProperty("path", Variant(int32(5))));
    EXPECT_TRUE(file.getUrl().isEmpty());
}

TEST(FileDescriptor, TitlesAndTypes)
{
    struct Row
    {
        const char* name;
        const char* title;
        bool hasType;
        const char* mimeType;
    };
    // Just the last dot splits a name, so a.b.c has the title a.b. A leading dot leaves the title
    // whole, yet still gives a type. The type for XML is found whatever the case. README has no
    // type, so its null is not read.
    const Row rows[] = {
        {".profile", ".profile", true, ""},
        {"a.b.c", "a.b", true, ""},
        {"README", "README", false, nullptr},
        {"Show.XML", "Show", true, "text/xml"},
    };
    for (const Row& row : rows)
    {
        FileDescriptor descriptor{String(row.name)};
        String title;
        descriptor.getTitle(title);
        EXPECT_EQ(title, String(row.title)) << row.name;
        // Filled beforehand, so that the row without a type can show that getFileType leaves its
        // argument alone when it returns false.
        FileType type("untouched", "", "");
        EXPECT_EQ(descriptor.getFileType(type), row.hasType) << row.name;
        if (row.hasType)
            EXPECT_EQ(type.getMimeType(), String(row.mimeType)) << row.name;
        else
            EXPECT_EQ(type.getDescription(), String("untouched"));
    }
    FileDescriptor profile{String(".profile")};
    FileType type;
    profile.getFileType(type);
    // The title keeps the whole name, but the part after the leading dot still counts as the
    // extension.
    EXPECT_EQ(type.getExtension(), String("profile"));
}

} // namespace
