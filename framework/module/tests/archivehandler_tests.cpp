/*
 * Runs ArchiveHandler against two kinds of file system: an in-memory one where a submitted task
 * writes its member during the call, and a real package file where tasks wait for writeOut. The
 * storables and attribute objects serve as payloads, and the checks read the members back through
 * a handler or straight from memory. A package test keeps a fixed order: submit the tasks, call
 * writeOut, then open the same path again for reading. Failures are judged by the return value and
 * by the framework's shared warning record, which has to be cleared before the calls under test.
 */
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/memorystream.h"
#include "framework/module/tasks/archivehandler.h"
#include "framework/module/tasks/archivesavetask.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// The framework warnings recorded since the last DebugClearWarnings, oldest first. The record
// keeps them in every build; a release build prints none.
std::vector<std::string> warnings()
{
    // Index 0 is the newest warning, so counting down gives the oldest first: with three recorded,
    // the loop reads 2, 1, 0. An entry that cannot be read is left out.
    std::vector<std::string> texts;
    char buffer[512];
    for (int32 i = DebugCountWarnings(); i-- > 0;)
        if (DebugGetWarning(i, buffer, sizeof(buffer), nullptr) == kResultOk)
            texts.emplace_back(buffer);
    return texts;
}

// A file system of members in memory that offers no deferred writer: writes land at once.
class MemoryMembers final : public RefCounted<IFileSystem>
{
public:
    // Keyed by the path of the URL alone; protocol and host play no part in finding a member.
    std::map<std::string, SharedPtr<MemoryStream>> members;

    IStream* openStream(const SystemUrl& url, int32 mode) override
    {
        // Opening for writing puts a new empty stream into the map at once, replacing an older
        // member of that path. The map and the caller share the stream, so written bytes show up
        // in the member without a close or flush.
        if (mode & kOpenWrite)
        {
            auto stream = makeShared<MemoryStream>();
            members[url.path] = stream;
            // The temporary pointer takes a reference for the caller and detach hands it over; the
            // reference in the map stays.
            return SharedPtr<IStream>(stream.get()).detach();
        }
        auto found = members.find(url.path);
        if (found == members.end())
            return nullptr;
        // A reader gets its own copy, so its position is independent of other readers and a later
        // write to the member does not reach it.
        auto copy = makeShared<MemoryStream>();
        copy->write(found->second->getDataPointer(), int32(found->second->getDataSize()));
        // Writing left the position at the end, where the first read would find nothing.
        copy->seek(0, IStream::kSeekSet);
        return SharedPtr<IStream>(copy.get()).detach();
    }
    bool fileExists(const SystemUrl& url) override { return members.count(url.path) != 0; }
    // None of the operations from here on changes the map; within this class members come in
    // through openStream and put.
    tresult removeFile(const SystemUrl&, int32) override { return kNotImplemented; }
    tresult removeFolder(const SystemUrl&, int32) override { return kNotImplemented; }
    tresult createFolder(const SystemUrl&) override { return kNotImplemented; }
    tresult renameFile(const SystemUrl&, const char*, int32) override { return kNotImplemented; }
    tresult moveFile(const SystemUrl&, const SystemUrl&, int32) override { return kNotImplemented; }
    tresult copyFile(const SystemUrl&, const SystemUrl&, int32) override { return kNotImplemented; }
    bool isCaseSensitive() override { return true; }
    tresult getNativePath(char*, int32, const SystemUrl&) override { return kResultFailed; }
    tresult newIterator(IFileIterator*& iterator, const SystemUrl&) override
    {
        // Cleared so that a caller that looks at the pointer despite the result does not find a
        // stale one.
        iterator = nullptr;
        return kNotImplemented;
    }
    tresult getFileInfo(FileInfo&, const SystemUrl&) override { return kNotImplemented; }

    // Answers a marker text for an absent member, so a comparison fails with a readable message.
    // The string is built with its size, which keeps zero bytes in the content.
    std::string text(const char* name) const
    {
        auto found = members.find(name);
        if (found == members.end())
            return "<missing>";
        return std::string(static_cast<const char*>(found->second->getDataPointer()),
                           std::size_t(found->second->getDataSize()));
    }
    // Plants a member without going through a handler. The stream's position stays at the end,
    // which does not matter because openStream copies from the start of the data.
    void put(const char* name, const std::string& content)
    {
        auto stream = makeShared<MemoryStream>();
        stream->write(content.data(), int32(content.size()));
        members[name] = stream;
    }
};

// A storable whose stream form is its text.
class TextStorable final : public RefCounted<IStorable>
{
public:
    std::string text;
    // Makes loading fail although the stream was opened, which separates a broken member from a
    // missing one.
    bool refuses = false;

    bool getFormat(FileType&) const override { return false; }
    bool saveToStream(IStream& stream) const override
    {
        // A short write counts as a failure.
        return stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    bool loadFromStream(IStream& stream) override
    {
        if (refuses)
            return false;
        text.clear();
        // Small on purpose of looping: content longer than 16 bytes takes several reads. A count
        // of zero or less ends the loop, so a read error looks like the end of the stream.
        char chunk[16];
        for (int32 count; (count = stream.read(chunk, sizeof(chunk))) > 0;)
            text.append(chunk, std::size_t(count));
        return true;
    }
};

// Reads from the current position, not from the start, so the stream has to stand at zero for the
// whole content.
std::string readAll(IStream& stream)
{
    std::string text;
    char chunk[16];
    for (int32 count; (count = stream.read(chunk, sizeof(chunk))) > 0;)
        text.append(chunk, std::size_t(count));
    return text;
}

// An object that finds its handler through the archive's context while it saves.
class ContextProbe : public Attributes
{
public:
    // Mutable because save is const. It is kept for comparing addresses and owns nothing.
    mutable Object* handlerSeen = nullptr;
    bool save(const Storage& storage) const override
    {
        // The lookup has to happen inside save, where the storage with its context is at hand.
        handlerSeen = storage.getContextObject("ArchiveHandler");
        return Attributes::save(storage);
    }
};

// A package created in the test's home, written out and read back.
class PackageHandlerTest : public ::testing::Test
{
protected:
    // The same file for each test of this fixture, so two of them must not run at the same time
    // under one HOME.
    std::string path;

    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        fs::create_directories(home);
        path = std::string(home) + "/archivehandler-test.zip";
        // A file left by an aborted run would otherwise be taken for this test's result; removing
        // a file that does not exist is no error.
        fs::remove(path);
    }
    void TearDown() override { fs::remove(path); }

    SharedPtr<IPackageFile> open(int32 mode)
    {
        SystemUrl url;
        url.protocol = "file";
        // Drops the leading slash, as the URL path is given without it: "/home/zip" would become
        // "home/zip". This relies on HOME being an absolute path.
        url.path = path.c_str() + 1;
        IPackageFile* package = nullptr;
        // The result code is not looked at; callers test the returned pointer instead.
        OpenPackageFile(&package, url, mode, nullptr);
        return SharedPtr<IPackageFile>::adopt(package);
    }
    // Opens the package afresh, so the answer comes from the written file and not from the state
    // of the handler that wrote it. The two marker texts tell a package that did not open from a
    // member that is absent.
    std::string member(const char* name)
    {
        auto package = open(IPackageFile::kRead);
        if (!package)
            return "<no package>";
        ArchiveHandler reader(*package->getFileSystem(), "test");
        auto stream = SharedPtr<IStream>::adopt(reader.openStream(name, IFileSystem::kOpenModeRead));
        return stream ? readAll(*stream) : "<missing>";
    }
};

} // namespace

TEST(ArchiveHandler, WithoutADeferredWriterMembersAreWrittenAtOnce)
{
    auto members = makeShared<MemoryMembers>();
    ArchiveHandler handler(*members, "test");
    Attributes state;
    state.setAttribute("gain", Variant(int32(-6)), 0);
    EXPECT_TRUE(handler.addSaveTask("presets/state.xml", "State", state));
    // No write-out lies between the task and this check, so the member must have been written
    // inside addSaveTask.
    ASSERT_TRUE(members->fileExists(SystemUrl{"", "", "presets/state.xml"}));

    TextStorable storable;
    storable.text = "raw bytes";
    EXPECT_TRUE(handler.addObjectSaveTask("raw.bin", storable));
    // The storable's bytes are stored as they are, with no archive structure around them.
    EXPECT_EQ(members->text("raw.bin"), "raw bytes");

    Attributes loaded;
    EXPECT_TRUE(handler.loadObject("presets/state.xml", "State", loaded));
    Variant gain;
    ASSERT_TRUE(loaded.getAttribute(gain, "gain"));
    EXPECT_EQ(gain.asInt(), -6);

    TextStorable back;
    EXPECT_TRUE(handler.loadStream("raw.bin", back));
    EXPECT_EQ(back.text, "raw bytes");
}

TEST(ArchiveHandler, ObjectsBeingSavedFindTheHandlerInTheContext)
{
    auto members = makeShared<MemoryMembers>();
    ArchiveHandler handler(*members, "test");
    ContextProbe probe;
    ASSERT_TRUE(handler.addSaveTask("probe.xml", "Probe", probe));
    // The save has already run when addSaveTask returns, because this file system defers nothing.
    EXPECT_EQ(probe.handlerSeen, &handler);
}

TEST(ArchiveHandler, MissingMembersAnswerFalseSilentlyAndBrokenOnesWarnWithTheirPath)
{
    auto members = makeShared<MemoryMembers>();
    // Cut off inside an attribute, so the member exists but does not parse.
    members->put("broken.xml", "<State gain=");
    ArchiveHandler handler(*members, "test");
    Attributes object;
    TextStorable storable;

    // The record is shared by the whole process, so warnings from earlier tests would be counted
    // here.
    DebugClearWarnings();
    EXPECT_FALSE(handler.loadObject("missing.xml", "State", object));
    EXPECT_FALSE(handler.loadStream("missing.bin", storable));
    EXPECT_EQ(handler.openStream("missing.bin", IFileSystem::kOpenModeRead), nullptr);
    EXPECT_EQ(handler.openMemoryStream("missing.bin"), nullptr);
    EXPECT_EQ(warnings(), std::vector<std::string>{});

    EXPECT_FALSE(handler.loadObject("broken.xml", "State", object));
    // TextStorable accepts any text, so without this flag the load of the broken XML would
    // succeed.
    storable.refuses = true;
    EXPECT_FALSE(handler.loadStream("broken.xml", storable));
    const std::string expected = "Failed to load \"broken.xml\" from package!";
    // Object and stream loads use the same wording, and a repeated text is recorded twice.
    EXPECT_EQ(warnings(), (std::vector<std::string>{expected, expected}));
}

TEST(ArchiveHandler, AMemoryStreamOfAMemberStartsAtZeroWithTheMembersSize)
{
    auto members = makeShared<MemoryMembers>();
    // Longer than the chunk of readAll, which needs 187 reads of 16 bytes and one of 8 to collect
    // it.
    const std::string content(3000, 'm');
    members->put("big.bin", content);
    ArchiveHandler handler(*members, "test");
    auto stream = SharedPtr<IStream>::adopt(handler.openMemoryStream("big.bin"));
    ASSERT_TRUE(stream);
    // Checked before readAll, which would miss the beginning if the stream stood elsewhere.
    EXPECT_EQ(stream->tell(), 0);
    UnknownPtr<IMemoryStream> memory(stream.get());
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->getDataSize(), int64(content.size()));
    EXPECT_EQ(readAll(*stream), content);
}

TEST(ArchiveSaveTask, EveryKindAnswersTheWriteTaskInterfaceAndReportsTheBaseClass)
{
    auto members = makeShared<MemoryMembers>();
    ArchiveHandler handler(*members, "test");
    Attributes object;
    TextStorable storable;
    MemoryStream source;
    // Declared after the handler, object, storable and source, so the tasks are destroyed before
    // the things they were given by reference.
    SharedPtr<ArchiveSaveTask> tasks[] = {
        SharedPtr<ArchiveSaveTask>::adopt(new ObjectSaveTask(handler, "Root", object)),
        SharedPtr<ArchiveSaveTask>::adopt(new StorableSaveTask(storable)),
        SharedPtr<ArchiveSaveTask>::adopt(new StreamCopyTask(source)),
    };
    for (auto& task : tasks)
    {
        // Asks for the base class although the three objects are of three derived ones.
        EXPECT_TRUE(task->isClass(ArchiveSaveTask::kClass));
        EXPECT_TRUE(UnknownPtr<IStreamWriteTask>(static_cast<IObject*>(task.get())));
        EXPECT_EQ(task->run(nullptr, nullptr), kResultFailed) << "no target, no write";
    }
}

TEST_F(PackageHandlerTest, AStreamCopyWrittenAfterSubmissionPutsItsFinalContentIntoTheMember)
{
    {
        // The inner block lets go of the handler and the package before the file is opened again
        // for reading.
        auto package = open(IPackageFile::kCreate);
        ASSERT_TRUE(package);
        ArchiveHandler handler(*package->getFileSystem(), "test");
        auto source = makeShared<MemoryStream>();
        source->write("first ", 6);
        // At submission the source holds 6 bytes and stands at position 6. The copy runs in
        // writeOut, after 12 more were added, and must yield all 18.
        ASSERT_TRUE(handler.addStreamCopyTask("data/copy.bin", *source));
        // Filled on after submission, and read from its current end: the copy rewinds.
        source->write("and the rest", 12);
        Attributes object;
        object.setAttribute("name", Variant(String("deferred")), 0);
        ASSERT_TRUE(handler.addSaveTask("object.xml", "Object", object));
        // The task refers to the object instead of keeping a snapshot, so this later value is the
        // one stored. The object therefore has to live and stay valid until writeOut returns.
        object.setAttribute("name", Variant(String("changed before write-out")), 0);
        ASSERT_EQ(package->writeOut(), kResultOk);
    }
    EXPECT_EQ(member("data/copy.bin"), "first and the rest");

    auto package = open(IPackageFile::kRead);
    ASSERT_TRUE(package);
    ArchiveHandler reader(*package->getFileSystem(), "test");
    Attributes loaded;
    ASSERT_TRUE(reader.loadObject("object.xml", "Object", loaded));
    String name;
    ASSERT_TRUE(loaded.getString("name", name));
    EXPECT_TRUE(name == String("changed before write-out"));
}

// writeOut runs the outer task, whose write submits a second task to the same handler. That one
// has to finish inside the submission.
TEST_F(PackageHandlerTest, WhileThePackageIsWrittenOutATaskRunsAtOnce)
{
    auto package = open(IPackageFile::kCreate);
    ASSERT_TRUE(package);
    ArchiveHandler handler(*package->getFileSystem(), "test");
    auto late = makeShared<MemoryStream>();
    bool ranAtOnce = false;

    // A member whose save submits another member while the writer writes it out.
    class SubmittingTask final : public ArchiveSaveTask
    {
    public:
        SubmittingTask(ArchiveHandler& handler, MemoryStream& late, bool& ranAtOnce)
            : handler(handler), late(late), ranAtOnce(ranAtOnce)
        {
        }

    protected:
        bool write(IStream& target, IProgressNotify*) override
        {
            late.write("now", 3);
            // Records that the call succeeded; the proof of when it ran is the content of
            // late.txt, checked at the end.
            ranAtOnce = handler.addStreamCopyTask("late.txt", late);
            // Written after the submission: a task that ran at once has copied "now" only.
            late.write(" and later", 10);
            return target.write("outer", 5) == 5;
        }

    private:
        // References to locals of the test, which outlive the writeOut call that uses them.
        ArchiveHandler& handler;
        MemoryStream& late;
        bool& ranAtOnce;
    };
    // The test keeps no pointer to the new task and does not release it.
    ASSERT_TRUE(handler.submitTask("outer.txt", new SubmittingTask(handler, *late, ranAtOnce), 0));
    ASSERT_EQ(package->writeOut(), kResultOk);
    EXPECT_TRUE(ranAtOnce);
    EXPECT_EQ(member("outer.txt"), "outer");
    // A copy made later would rewind the source and hold "now and later".
    EXPECT_EQ(member("late.txt"), "now");
}

TEST_F(PackageHandlerTest, ALoadOfAMissingPackageMemberAnswersFalseAndPrintsNothing)
{
    {
        auto package = open(IPackageFile::kCreate);
        ASSERT_TRUE(package);
        ArchiveHandler handler(*package->getFileSystem(), "test");
        Attributes object;
        // A member that does exist makes the last check possible: the package is readable, so the
        // earlier false is due to the absent name.
        ASSERT_TRUE(handler.addSaveTask("present.xml", "Object", object));
        ASSERT_EQ(package->writeOut(), kResultOk);
    }
    auto package = open(IPackageFile::kRead);
    ASSERT_TRUE(package);
    ArchiveHandler handler(*package->getFileSystem(), "test");
    Attributes object;
    // Cleared after writing and reopening, so that warnings from those steps do not count.
    DebugClearWarnings();
    EXPECT_FALSE(handler.loadObject("absent.xml", "Object", object));
    EXPECT_EQ(warnings(), std::vector<std::string>{});
    EXPECT_TRUE(handler.loadObject("present.xml", "Object", object));
}
