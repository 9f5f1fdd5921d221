// A scene loaded into a panel connected to a real mixer is not applied to the mirror: it goes
// to the mixer as "presets/load.scene" (compressed), and the panel waits for the mixer's next
// synchronisation. The mixer here is a server of this process with a remote file service.
#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "Plugins/korviapanel/tests/filemixertestsupport.h"
#include "componenttree/client/serverdescription.h"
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

class SceneUploadTest : public ::testing::Test
{
protected:
    fs::path folder = fs::temp_directory_path() / ("kvmixer-scene-" + std::to_string(::getpid()));
    Vantorin::Quillon::Test::FileMixerServer mixer;

    void SetUp() override
    {
        fs::create_directories(folder / "presets");
        Url url;
        url.fromUtf8Path((folder.string() + "/").c_str(), IUrl::kFolder);
        ASSERT_TRUE(mixer.start(url, 14));
    }
    void TearDown() override
    {
        mixer.stop();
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
