// A mixer that only serves files, for the tests of what the panel sends to a mixer's memory
// (scene uploads, backups and restores): a local server of this process whose requests and
// blocks go to a remote file service over a folder.
#pragma once

#include "componenttree/files/remotefileservice.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Vantorin::Quillon::Test
{

struct FileMixer final : QX::IEventHandler
{
    explicit FileMixer(const Zyk::IUrl& folder) : files(folder) {}
    Zyk::tresult handleEvent(void*, const QX::Packet* packet) override
    {
        if (packet && packet->code == QX::kFileRequest)
            files.onFileRequest(*static_cast<const QX::FileRequestPacket*>(packet));
        else if (packet)
            files.handlePacket(*packet);
        return Zyk::kResultOk;
    }
    QX::RemoteFileService files;
    Zyk::int32 id = 0;
};

// Starts the network on a loopback test port and serves the folder as the mixer "Mixer";
// stop() takes the server away and stops the network again.
class FileMixerServer
{
public:
    ::testing::AssertionResult start(const Zyk::IUrl& folder, int portSlot)
    {
        mixer = std::make_unique<FileMixer>(folder);
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(portSlot)));
        if (manager->start() != 0)
            return ::testing::AssertionFailure() << "the network did not start";
        QX::ServerDescriptor descriptor;
        descriptor.title = "Mixer";
        descriptor.type = "AUD";
        if (manager->addServer(&mixer->id, mixer.get(), &descriptor, QX::kServerLocalOnly) != 0)
            return ::testing::AssertionFailure() << "the mixer was not served";
        mixer->files.setServerId(mixer->id);
        return ::testing::AssertionSuccess();
    }
    void stop()
    {
        if (!mixer)
            return;
        QX::INetworkManager* manager = QXGetNetworkManager();
        manager->removeServer(mixer.get());
        manager->processPeriodic();
        manager->stop();
        mixer.reset();
    }

    FileMixer& get() { return *mixer; }
    FileMixer* operator->() { return mixer.get(); }

private:
    std::unique_ptr<FileMixer> mixer;
};

} // namespace Vantorin::Quillon::Test
