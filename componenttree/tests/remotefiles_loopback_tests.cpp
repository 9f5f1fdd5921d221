// The remote file commands against the file service in a second process on loopback: this
// test process is the client, the helper program remotefile_peer serves its "device" folder.
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileentry.h"
#include "componenttree/files/remotefiletask.h"
#include "componenttree/tests/remotefilesupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/containers/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

using namespace RemoteFileTest;
using namespace Vantorin::QX;
using Zyk::IAsyncInfo;
using Zyk::SharedPtr;
using Zyk::String;

namespace
{

// Shared by the tests here and set only between the environment's SetUp() and TearDown(); it is
// null outside of them.
LoopbackSession* session = nullptr;

// One file service process for the whole program: discovery takes a while.
class SessionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { session = new LoopbackSession(12); }
    void TearDown() override
    {
        delete session;
        session = nullptr;
    }
};
// The initializer registers the environment during static initialization, before the tests run,
// and GoogleTest takes ownership of the object. The variable is there only to make that call
// happen, hence maybe_unused.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

// A final state can be completed, failed or canceled, so callers still have to check which. False
// means that the time ran out first.
bool pumpUntilFinal(IAsyncInfo& operation)
{
    return pumpUntil([&] { return Zyk::AsyncOperation::isFinal(operation.getState()); }, 10000);
}

// A task of the command between source and destination, prepared.
SharedPtr<RemoteFileTask> makeTask(uint32 command, const Zyk::IUrl& source, const Zyk::IUrl& destination)
{
    // prepare() is left to the caller: runTask() does it, and the tests that use start() do it
    // themselves.
    auto task = Zyk::makeShared<RemoteFileTask>(command, session->clientId);
    task->setSourceUrl(source);
    task->setDestinationUrl(destination);
    return task;
}

struct TaskOutcome
{
    // These defaults are what runTask() returns when prepare() fails: not run, state idle.
    bool ran = false;
    Zyk::int32 state = IAsyncInfo::kIdle;
};

TaskOutcome runTask(RemoteFileTask& task, TestProgress& progress)
{
    TaskOutcome outcome;
    if (!task.prepare())
        return outcome;
    // Held across run(), so the final state can be read afterwards whatever the task does with its
    // own reference.
    SharedPtr<FileRequestOperation> operation(task.getOperation());
    outcome.ran = task.run(&progress);
    outcome.state = operation->getState();
    return outcome;
}

TaskOutcome runTask(uint32 command, const Zyk::IUrl& source, const Zyk::IUrl& destination)
{
    auto progress = Zyk::makeShared<TestProgress>();
    auto task = makeTask(command, source, destination);
    return runTask(*task, *progress);
}

std::string commandName(uint32 command)
{
    // Highest byte first, so 0x41424344 gives "ABCD". The 0 at the end terminates the text for the
    // conversion to std::string.
    char text[5] = {char(command >> 24), char(command >> 16), char(command >> 8), char(command), 0};
    return text;
}

// Sends one request as it stands, past every check of the client side, and answers its
// operation once it ended; an upload sends one byte.
SharedPtr<FileRequestOperation> sendRequest(uint32 command, std::string_view path, const char* query = "")
{
    FileRequestPacket request;
    request.init(command);
    request.sourceId = session->clientId;
    request.destinationId = session->serverId;
    // Copied by length, not as a C string, so a path with a zero inside reaches the service whole;
    // the minimum keeps a long path within the packet's field.
    std::memcpy(request.path, path.data(), std::min(path.size(), sizeof(request.path)));
    request.setQuery(query);
    auto stream = Zyk::makeShared<Zyk::MemoryStream>();
    stream->write("x", 1);
    // Only the two store commands send data; list, rename and delete run as transfers from the
    // device, as the downloads do.
    const bool upload = command == kFileCommandStore || command == kFileCommandStoreZipped;
    auto operation =
        Zyk::makeShared<FileRequestOperation>(upload ? kTransferToDevice : kTransferFromDevice, stream.get());
    // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(operation->start(request));
    EXPECT_TRUE(pumpUntilFinal(*operation));
    return operation;
}

class RemoteFilesOnLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() skips the test body, which would otherwise use a session that
        // is null or not ready.
        ASSERT_TRUE(session && session->isReady()) << "the file service did not come up";
    }
};

class FileSizes : public ::testing::TestWithParam<std::tuple<uint32, std::size_t>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session && session->isReady()) << "the file service did not come up";
    }
};

} // namespace

TEST_P(FileSizes, TransfersReproduceTheFileOnTheOtherSide)
{
    auto [command, size] = GetParam();
    std::string name = "sizes/" + commandName(command) + "-" + std::to_string(size) + ".bin";
    std::string content = makeContent(size, unsigned(size + command));
    fs::path device = session->deviceFolder / name;
    fs::path local = session->localFolder / name;
    // Both sides are cleared so that a copy from an earlier run cannot pass for the result of this
    // one.
    fs::remove(device);
    fs::remove(local);
    bool download = command == kFileCommandRetrieve || command == kFileCommandRetrieveZipped;
    writeFile(download ? device : local, content);
    // For a download the content was written on the device side only, so the local folder may not
    // exist yet.
    fs::create_directories(local.parent_path());

    TaskOutcome outcome = download ? runTask(command, session->remote(name.c_str()), localUrl(local))
                                   : runTask(command, localUrl(local), session->remote(name.c_str()));
    EXPECT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.state, IAsyncInfo::kCompleted);
    EXPECT_EQ(readFile(download ? local : device), content);
    if (download)
    {
        // Each case leaves one file of the same name on both sides, so the two folders grow in
        // step and a leftover temporary file would make the local count larger.
        EXPECT_EQ(countEntries(local.parent_path()), countEntries(device.parent_path()))
            << "no temporary file stays beside the download";
    }
}

// Four commands times five sizes make 20 cases: nothing, one byte, 4096, one byte more, and
// 1048576. The lambda joins command and size with an underscore because GoogleTest allows only
// letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, FileSizes,
    ::testing::Combine(::testing::Values(kFileCommandRetrieve, kFileCommandRetrieveZipped, kFileCommandStore,
                                         kFileCommandStoreZipped),
                       ::testing::Values(std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(4097),
                                         std::size_t(1) << 20)),
    [](const auto& info)
    { return commandName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)); });

TEST_F(RemoteFilesOnLoopback, TheListingIsReadEntryByEntry)
{
    fs::path folder = session->deviceFolder / "listing";
    fs::remove_all(folder);
    writeFile(folder / "a.preset", "abc");
    writeFile(folder / "b.txt", "");
    fs::create_directories(folder / "c");

    RemoteFileClient client(session->clientId);
    auto operation = client.list(session->remote("listing", Zyk::IUrl::kFolder));
    ASSERT_TRUE(pumpUntilFinal(*operation));
    ASSERT_EQ(operation->getState(), IAsyncInfo::kCompleted);
    Zyk::Variant result;
    operation->getResult(result);
    Zyk::UnknownPtr<Zyk::IStream> stream(result.getObject());
    ASSERT_TRUE(stream);

    Zyk::Attributes listing;
    ASSERT_EQ(MessageAttributes::loadFromJson(listing, *stream.get()), kBodyOk);
    RemoteFileEntry entry;
    // Each call reads the next entry into the same object and returns false after the last, so the
    // checks depend on the order a.preset, b.txt, c. For a.preset the title is the name without
    // its extension, "a", and the size is the 3 bytes of "abc".
    ASSERT_TRUE(readRemoteFileEntry(listing, entry));
    EXPECT_EQ(entry.name, String("a.preset"));
    EXPECT_EQ(entry.title, String("a"));
    EXPECT_EQ(entry.size, 3);
    EXPECT_FALSE(entry.isFolder);
    ASSERT_TRUE(readRemoteFileEntry(listing, entry));
    EXPECT_EQ(entry.name, String("b.txt"));
    EXPECT_EQ(entry.size, 0);
    ASSERT_TRUE(readRemoteFileEntry(listing, entry));
    EXPECT_EQ(entry.name, String("c"));
    EXPECT_TRUE(entry.isFolder);
    EXPECT_FALSE(readRemoteFileEntry(listing, entry));
}

TEST_F(RemoteFilesOnLoopback, RenameAndDeleteActOnTheNamedFileOnly)
{
    fs::path folder = session->deviceFolder / "edit";
    fs::remove_all(folder);
    writeFile(folder / "a.bin", "first");
    writeFile(folder / "c.bin", "other");

    TaskOutcome renamed =
        runTask(kFileCommandRename, session->remote("edit/a.bin"), session->remote("edit/b.bin"));
    EXPECT_TRUE(renamed.ran);
    EXPECT_FALSE(fs::exists(folder / "a.bin"));
    EXPECT_EQ(readFile(folder / "b.bin"), "first");
    EXPECT_EQ(readFile(folder / "c.bin"), "other");

    // Deleting has no destination, so an empty Url takes its place.
    TaskOutcome deleted = runTask(kFileCommandDelete, session->remote("edit/b.bin"), Zyk::Url());
    EXPECT_TRUE(deleted.ran);
    EXPECT_FALSE(fs::exists(folder / "b.bin"));
    EXPECT_EQ(readFile(folder / "c.bin"), "other");
}

TEST_F(RemoteFilesOnLoopback, CancelEndsCanceledAndKeepsTheLocalFile)
{
    writeFile(session->deviceFolder / "big.bin", makeContent(std::size_t(1) << 20));
    fs::path local = session->localFolder / "cancel" / "big.bin";
    writeFile(local, "kept");

    auto progress = Zyk::makeShared<TestProgress>();
    progress->canceled = true; // the user pressed cancel as the transfer began
    auto task = makeTask(kFileCommandRetrieve, session->remote("big.bin"), localUrl(local));
    // run() returns false for a canceled task just as for a failed one; only the operation's state
    // tells the two apart.
    TaskOutcome outcome = runTask(*task, *progress);
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(outcome.state, IAsyncInfo::kCanceled);
    EXPECT_EQ(readFile(local), "kept");
    EXPECT_EQ(countEntries(local.parent_path()), 1u) << "the partial download is gone";
}

TEST_F(RemoteFilesOnLoopback, RefusalsEndFailedWithoutTouchingTheLocalFile)
{
    writeFile(session->deviceFolder.parent_path() / "outside.bin", "secret");
    fs::path local = session->localFolder / "refused" / "outside.bin";
    for (uint32 command : {kFileCommandRetrieve, kFileCommandRetrieveZipped})
    {
        // The first path names an existing file outside the served folder, the second one that is
        // not there. Both must end the same way, for plain and compressed downloads alike: four
        // runs.
        for (const char* path : {"../outside.bin", "missing.bin"})
        {
            SCOPED_TRACE(commandName(command) + " " + path);
            // Written anew in each pass, so each run starts with a local file to lose.
            writeFile(local, "mine");
            TaskOutcome outcome = runTask(command, session->remote(path), localUrl(local));
            EXPECT_FALSE(outcome.ran);
            EXPECT_EQ(outcome.state, IAsyncInfo::kFailed);
            EXPECT_EQ(readFile(local), "mine");
            EXPECT_EQ(countEntries(local.parent_path()), 1u) << "no partial file";
        }
    }
}

TEST_F(RemoteFilesOnLoopback, PathsThatLeaveTheServedFolderAreRefusedWithStatus3)
{
    struct Case
    {
        uint32 command;
        const char* path;
        // Needed because one path contains a zero: "big.bin\0../../outside.bin" has 7 + 1 + 17 =
        // 25 bytes, while strlen() would stop at 7 and the request would name a plain file in the
        // folder.
        std::size_t pathBytes;
    };
    // The path a/../../outside.bin goes one folder down and two up, so it leaves the served folder
    // although it begins inside.
    const Case cases[] = {
        {kFileCommandRetrieve, "../outside.bin", 14},
        {kFileCommandRetrieve, "a/../../outside.bin", 19},
        {kFileCommandRetrieve, "/etc/passwd", 11},
        {kFileCommandRetrieve, "big.bin\0../../outside.bin", 25},
        {kFileCommandList, "..", 2},
        {kFileCommandDelete, "../outside.bin", 14},
        {kFileCommandStore, "../stored.bin", 13},
        {kFileCommandRename, "../outside.bin", 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(commandName(c.command) + " " + std::string(c.path, c.pathBytes));
        SharedPtr<FileRequestOperation> operation =
            sendRequest(c.command, std::string_view(c.path, c.pathBytes));
        EXPECT_EQ(operation->getState(), IAsyncInfo::kFailed);
        EXPECT_EQ(operation->getLastStatus(), kFileRefusedSubscribed);
    }
    EXPECT_EQ(readFile(session->deviceFolder.parent_path() / "outside.bin"), "secret");
    EXPECT_FALSE(fs::exists(session->deviceFolder.parent_path() / "stored.bin"));
}

// A rename's new name stays in the item's folder: a separator, "." or ".." is refused by the
// service, and the client does not even send it.
TEST_F(RemoteFilesOnLoopback, RenamesToNamesWithSeparatorsOrDotsAreRefused)
{
    const fs::path folder = session->deviceFolder / "renamed";
    fs::remove_all(folder);
    writeFile(folder / "a.bin", "kept");
    // The last name is two dots, a backslash and an x: the backslash counts as a separator as well
    // as the slash.
    for (const char* newName : {"../x", "..", ".", "sub/x", "..\\x"})
    {
        SCOPED_TRACE(newName);
        // Goes straight to the service, past the client's own check, to show that the service
        // refuses by itself.
        SharedPtr<FileRequestOperation> sent = sendRequest(kFileCommandRename, "renamed/a.bin", newName);
        EXPECT_EQ(sent->getState(), IAsyncInfo::kFailed);
        EXPECT_EQ(sent->getLastStatus(), kFileRefusedSubscribed);

        SharedPtr<FileRequestOperation> refused =
            RemoteFileClient(session->clientId).rename(session->remote("renamed/a.bin"), String(newName));
        // No pumping before this check: the client's refusal is already final when rename()
        // returns.
        EXPECT_EQ(refused->getState(), IAsyncInfo::kFailed);
    }
    EXPECT_EQ(readFile(folder / "a.bin"), "kept");
    EXPECT_EQ(countEntries(folder), 1u);
    EXPECT_FALSE(fs::exists(session->deviceFolder.parent_path() / "x"));
}

// Symbolic links inside the served folder, to a folder and to a file outside it: nothing
// reaches through them, and listings leave them out.
TEST_F(RemoteFilesOnLoopback, LinksOutOfTheServedFolderAreRefused)
{
    const fs::path outside = session->deviceFolder.parent_path() / "linked";
    fs::remove_all(outside);
    writeFile(outside / "folder" / "secret.txt", "secret");
    writeFile(outside / "file.txt", "private");
    const fs::path links = session->deviceFolder / "links";
    fs::remove_all(links);
    fs::create_directories(links);
    fs::create_directory_symlink(outside / "folder", links / "folder");
    fs::create_symlink(outside / "file.txt", links / "file");

    struct Case
    {
        uint32 command;
        const char* path;
        const char* query;
    };
    // A link is met in two places: as a folder on the way (links/folder/secret.txt) and as the
    // last part of the path (links/file). Deleting or renaming links/file would by itself touch
    // only the link, yet that is refused as well.
    const Case cases[] = {
        {kFileCommandRetrieve, "links/file", ""},
        {kFileCommandRetrieveZipped, "links/file", ""},
        {kFileCommandRetrieve, "links/folder/secret.txt", ""},
        {kFileCommandList, "links/folder", ""},
        {kFileCommandList, "links/folder/", ""},
        {kFileCommandStore, "links/folder/stored.bin", ""},
        {kFileCommandStore, "links/file", ""},
        {kFileCommandRename, "links/folder/secret.txt", "moved.txt"},
        {kFileCommandRename, "links/file", "moved"},
        {kFileCommandDelete, "links/folder/secret.txt", ""},
        {kFileCommandDelete, "links/file", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(commandName(c.command) + " " + c.path);
        SharedPtr<FileRequestOperation> operation = sendRequest(c.command, c.path, c.query);
        EXPECT_EQ(operation->getState(), IAsyncInfo::kFailed);
        EXPECT_EQ(operation->getLastStatus(), kFileRefusedSubscribed);
    }
    EXPECT_EQ(readFile(outside / "folder" / "secret.txt"), "secret");
    EXPECT_EQ(readFile(outside / "file.txt"), "private");
    // One entry is secret.txt alone, so neither stored.bin nor moved.txt was made; the two entries
    // of the outer folder are the subfolder and file.txt.
    EXPECT_EQ(countEntries(outside / "folder"), 1u);
    EXPECT_EQ(countEntries(outside), 2u);
    // is_symlink() looks at the link and does not follow it, so it shows that the links themselves
    // were neither deleted, renamed nor replaced by a stored file.
    EXPECT_TRUE(fs::is_symlink(links / "folder"));
    EXPECT_TRUE(fs::is_symlink(links / "file"));

    // The folder that holds the links lists neither.
    auto listed = RemoteFileClient(session->clientId).list(session->remote("links", Zyk::IUrl::kFolder));
    ASSERT_TRUE(pumpUntilFinal(*listed));
    ASSERT_EQ(listed->getState(), IAsyncInfo::kCompleted);
    Zyk::Variant result;
    listed->getResult(result);
    Zyk::UnknownPtr<Zyk::IStream> stream(result.getObject());
    ASSERT_TRUE(stream);
    Zyk::Attributes listing;
    ASSERT_EQ(MessageAttributes::loadFromJson(listing, *stream.get()), kBodyOk);
    RemoteFileEntry entry;
    // The very first read finds nothing: the listing succeeds but is empty.
    EXPECT_FALSE(readRemoteFileEntry(listing, entry));
}

TEST_F(RemoteFilesOnLoopback, ACompressedDownloadStopsAtItsLimit)
{
    std::string content = makeContent(std::size_t(1) << 20);
    writeFile(session->deviceFolder / "bomb.bin", content);
    auto stream = Zyk::makeShared<Zyk::MemoryStream>();
    RemoteFileClient client(session->clientId);
    // The limit of 100000 bytes applies to the unpacked data: the file has 1048576, so the
    // download must fail, and the stream may hold part of it but no more than the limit.
    auto operation = client.download(*stream, session->remote("bomb.bin"), true, 100000);
    ASSERT_TRUE(pumpUntilFinal(*operation));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kFailed);
    EXPECT_LE(stream->getDataSize(), 100000);
}

TEST_F(RemoteFilesOnLoopback, AnAsynchronousTransferKeepsWhatItUsesAlive)
{
    std::string content = makeContent(100000, 7);
    writeFile(session->deviceFolder / "async.bin", content);
    fs::path local = session->localFolder / "async" / "async.bin";
    fs::remove_all(local.parent_path());
    fs::create_directories(local.parent_path());

    SharedPtr<Zyk::IAsyncOperation> operation;
    {
        auto task = makeTask(kFileCommandRetrieve, session->remote("async.bin"), localUrl(local));
        ASSERT_TRUE(task->prepare());
        operation = SharedPtr<Zyk::IAsyncOperation>::adopt(task->start());
        ASSERT_TRUE(operation);
    } // the task list lets go of the task; the transfer holds it
    ASSERT_TRUE(pumpUntilFinal(*operation));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(readFile(local), content);
}

TEST_F(RemoteFilesOnLoopback, ClosingDuringATransferCancelsCleanly)
{
    writeFile(session->deviceFolder / "closing.bin", makeContent(std::size_t(1) << 20, 3));
    fs::path local = session->localFolder / "closing" / "closing.bin";
    writeFile(local, "kept");

    SharedPtr<Zyk::IAsyncOperation> operation;
    auto progress = Zyk::makeShared<TestProgress>();
    {
        auto task = makeTask(kFileCommandRetrieveZipped, session->remote("closing.bin"), localUrl(local));
        ASSERT_TRUE(task->prepare());
        operation = SharedPtr<Zyk::IAsyncOperation>::adopt(task->start());
        // The panel closes as the first block arrives, and lets go of the task.
        RemoteFileTask* running = task.get();
        // The closure holds a plain pointer: a SharedPtr would let the progress keep the task
        // alive, and the test would no longer show that the transfer does. The pointer is valid
        // when called because the running transfer holds the task.
        progress->onFirstBlock = [running] { running->cancel(); };
        // Set before the first pumpUntil(), so it is in place when the first block is handled.
        task->getOperation()->setProgress(progress.get());
    }
    ASSERT_TRUE(pumpUntilFinal(*operation));
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCanceled);
    // Blocks still on their way find no transfer and change nothing.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(readFile(local), "kept");
    EXPECT_EQ(countEntries(local.parent_path()), 1u);
}
