#include "Plugins/korviapanel/tests/racktestsupport.h"

#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/serverdescription.h"
#include "platform/zyksystem/zyksystem.h"

namespace Vantorin::Quillon::Test
{

void deliverSignals()
{
    for (int i = 0; i < 3; ++i)
        Zyk::GetMainLoop().pump(0);
}

using namespace Zyk;

QX::tresult TracedR32Panel::handleEvent(void* context, const QX::Packet* packet)
{
    trace.record(*packet);
    return VelkMixerComponent::handleEvent(context, packet);
}

void RackDemoTest::SetUp()
{
    DemoTest::SetUp();
    prepare();
    demo = makeShared<VelkDemoServerComponent>();
    panel = makeShared<TracedR32Panel>();
    ASSERT_EQ(panel->initialize(nullptr), kResultOk);
}

void RackDemoTest::TearDown()
{
    switchOff(panel.get(), demo.get());
    panel.reset();
    demo.reset();
    DemoTest::TearDown();
}

std::string RackDemoTest::demoTitle() const
{
    return std::string(demo->getTitle().str()) + KVDemoServerComponent::kTitleVersion;
}

void RackDemoTest::startDemo()
{
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return discovered.find(demoTitle()) != nullptr; }));
}

void RackDemoTest::connectPanel()
{
    startDemo();
    auto device = makeShared<QX::ServerDescription>();
    device->setServerId(discovered.find(demoTitle())->id);
    ASSERT_EQ(panel->connect(device.get()), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == QX::IControlPanel::kSyncCompleted; }));
    settle();
}

} // namespace Vantorin::Quillon::Test
