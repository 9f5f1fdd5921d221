// A server root serving a folder: its subscribed clients fetch and store the folder's files
// through the server's own session; a peer that never subscribed is still refused.
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefileservice.h"
#include "componenttree/files/remoteurl.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/asyncoperation.h"

#include "sessiontestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

// Gives each test a folder that holds one file, a.txt, and a service for it attached to the
// session's server. The process id in the folder name keeps test programs that run at the same
// time apart.
class ServedFolder : public SessionTest
{
protected:
    fs::path folder = fs::temp_directory_path() / ("served-" + std::to_string(::getpid()));
    std::unique_ptr<RemoteFileService> files;

    void SetUp() override
    {
        SessionTest::SetUp();
        // A folder left over from an earlier process with the same id could let stale files pass
        // for results, so it goes first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "a.txt", std::ios::binary) << "hello, mixer";
        Url url;
        url.fromUtf8Path((folder.string() + "/").c_str(), IUrl::kFolder);
        files = std::make_unique<RemoteFileService>(url);
        server->setFileService(files.get());
    }
    void TearDown() override
    {
        // The server was handed a raw pointer, so the service is detached before it is destroyed.
        server->setFileService(nullptr);
        files.reset();
        // With an error_code, remove_all reports a failed cleanup there instead of throwing a
        // filesystem error out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        SessionTest::TearDown();
    }
    // Looks at the disk directly, so the result does not depend on the download path. A missing
    // file reads as an empty string.
    std::string read(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The server sends download blocks on its idle tick: the fake clock moves on between rounds.
    bool finishes(FileRequestOperation& operation)
    {
        // Failure is a final state too, so true means only that the operation ended; callers check
        // getState() for the outcome.
        return pumpUntil(
            [&]
            {
                advance(10);
                return AsyncOperation::isFinal(operation.getState());
            });
    }
};

std::string contentOf(IStream& stream)
{
    std::string bytes;
    char buffer[256];
    int32 got = 0;
    // Whoever filled the stream left its position at the end of the data, so reading starts with a
    // rewind.
    stream.seek(0, IStream::kSeekSet);
    while ((got = stream.read(buffer, sizeof(buffer))) > 0)
        bytes.append(buffer, std::size_t(got));
    return bytes;
}

} // namespace

TEST_F(ServedFolder, ASubscribedClientFetchesAndStoresTheFoldersFilesThroughTheServer)
{
    // The file client works under the id of the subscribed client, so the server takes its
    // requests as a subscriber's.
    SharedPtr<RecordingClient> client = subscribedClient();
    RemoteFileClient remote(client->getClientId());

    MemoryStream fetched;
    SharedPtr<FileRequestOperation> download =
        remote.download(fetched, RemoteUrl(server->getServerId(), String("a.txt")), false);
    ASSERT_TRUE(download);
    ASSERT_TRUE(finishes(*download));
    EXPECT_EQ(download->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(contentOf(fetched), "hello, mixer");

    MemoryStream scene;
    scene.write("scene", 5);
    // The write left the position behind the fifth byte; without the rewind a reader would start
    // at the end.
    scene.seek(0, IStream::kSeekSet);
    SharedPtr<FileRequestOperation> upload =
        remote.upload(scene, RemoteUrl(server->getServerId(), String("b.scene")), true);
    ASSERT_TRUE(upload);
    ASSERT_TRUE(finishes(*upload));
    EXPECT_EQ(upload->getState(), IAsyncInfo::kCompleted);
    EXPECT_EQ(read("b.scene"), "scene");
}

// The stored handler hears of an upload only once its file is in place, with the folder that
// holds it; a refused upload tells it nothing.
TEST_F(ServedFolder, TheStoredHandlerHearsOfAnUploadOnceItsFileIsInPlace)
{
    fs::create_directories(folder / "presets");
    std::vector<std::string> heard;
    files->setStoredHandler(
        [&](int parent, const std::string& name)
        {
            // The handler gets an open directory descriptor and a bare name, so fstatat looks
            // inside that very folder. For presets/01.Show.scene the name is 01.Show.scene and
            // parent stands for presets.
            struct stat info = {};
            heard.push_back(name + (::fstatat(parent, name.c_str(), &info, 0) == 0 ? " there" : " missing"));
        });
    SharedPtr<RecordingClient> client = subscribedClient();
    RemoteFileClient remote(client->getClientId());
    for (const char* path : {"presets/01.Show.scene", "../outside.scene"})
    {
        MemoryStream scene;
        scene.write("scene", 5);
        scene.seek(0, IStream::kSeekSet);
        SharedPtr<FileRequestOperation> upload =
            remote.upload(scene, RemoteUrl(server->getServerId(), String(path)), true);
        // The client may refuse the path itself; the server must, when it gets that far.
        if (upload)
        {
            ASSERT_TRUE(finishes(*upload)) << path;
        }
    }
    // One entry for two uploads: the path that climbs out of the folder caused no call.
    EXPECT_EQ(heard, std::vector<std::string>{"01.Show.scene there"});
}

TEST_F(ServedFolder, APeerThatNeverSubscribedIsRefused)
{
    SharedPtr<RecordingClient> stranger = newClient();
    // The connection is made on purpose, so that the refusal comes from the absent subscription
    // and not from an absent link.
    QXGetNetworkManager()->setClientConnection(stranger->getClientId(), server->getServerId(), true, false);

    MemoryStream copy;
    SharedPtr<FileRequestOperation> refused =
        RemoteFileClient(stranger->getClientId())
            .download(copy, RemoteUrl(server->getServerId(), String("a.txt")), false);
    ASSERT_TRUE(refused);
    ASSERT_TRUE(finishes(*refused));
    // A refusal shows in three places: the operation ends as failed, the target stream stays
    // empty, and the client records the reason.
    EXPECT_EQ(refused->getState(), IAsyncInfo::kFailed);
    EXPECT_EQ(contentOf(copy), "");
    EXPECT_EQ(stranger->lastFileStatus, kFileRefusedNotSubscribed);
}
