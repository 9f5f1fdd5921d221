// A scene loaded into a panel connected to a real mixer is not applied to the mirror: it goes
// to the mixer as "presets/load.scene" (compressed), and the panel waits for the mixer's next
// synchronisation. The mixer here is a server of this process with a remote file service.
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/remotefileservice.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/url.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace Zyk;
using namespace Vantorin::Quillon;
namespace QX = Vantorin::QX;
namespace fs = std::filesystem;

namespace
{

// A mixer that only stores files: requests and blocks go to its file service.
struct FileMixer final : QX::IEventHandler
{
    explicit FileMixer(const IUrl& folder) : files(folder) {}
    tresult handleEvent(void*, const QX::Packet* packet) override
    {
        if (packet && packet->code == QX::kFileRequest)
            files.onFileRequest(*static_cast<const QX::FileRequestPacket*>(packet));
        else if (packet)
            files.handlePacket(*packet);
        return kResultOk;
    }
    QX::RemoteFileService files;
    int32 id = 0;
};

class SceneUploadTest : public ::testing::Test
{
protected:
    fs::path folder = fs::temp_directory_path() / ("kvmixer-scene-" + std::to_string(::getpid()));
    std::unique_ptr<FileMixer> mixer;

    void SetUp() override
    {
        fs::create_directories(folder / "presets");
        Url url;
        url.fromUtf8Path((folder.string() + "/").c_str(), IUrl::kFolder);
        mixer = std::make_unique<FileMixer>(url);
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(14)));
        ASSERT_EQ(manager->start(), 0);
        QX::ServerDescriptor descriptor;
        descriptor.title = "Mixer";
        descriptor.type = "AUD";
        ASSERT_EQ(manager->addServer(&mixer->id, mixer.get(), &descriptor, QX::kServerLocalOnly), 0);
        mixer->files.setServerId(mixer->id);
    }
    void TearDown() override
    {
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->removeServer(mixer.get());
        manager->processPeriodic();
        manager->stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string stored() const
    {
        std::ifstream in(folder / "presets" / "load.scene", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST_F(SceneUploadTest, ASceneForARealMixerIsStoredOnItAndTheMirrorWaits)
{
    auto panel = makeShared<KVMixerComponent>();
    auto device = makeShared<QX::ServerDescription>();
    device->setServerId(mixer->id);
    panel->connect(device.get());
    IParameter* meterMode = panel->getParameterByTag(KVMixerComponent::kMeterModeTag);
    meterMode->setState(IParameter::kStorable, true);

    std::string scene;
    {
        // The caller's stream goes before the transfer ends.
        MemoryStream out;
        meterMode->setValue(Variant(int32(2)), false);
        ASSERT_TRUE(panel->saveToStream(out));
        scene.assign(static_cast<const char*>(out.getDataPointer()), std::size_t(out.getDataSize()));
        meterMode->setValue(Variant(int32(0)), false);
        out.seek(0, IStream::kSeekSet);
        ASSERT_TRUE(panel->loadFromStream(out));
    }
    EXPECT_EQ(panel->getSyncState(), QX::IControlPanel::kSyncPending);
    EXPECT_EQ(panel->getMeterMode(), 0);
    ASSERT_TRUE(QxTest::pumpUntil([&] { return stored() == scene; }, 5000));
    panel->disconnect(false);
}
