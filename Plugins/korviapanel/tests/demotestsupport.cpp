/*
 * Runs the demo mixers inside the test process against the real network manager, on a clock that
 * moves only when a test advances it. The fixture loads the definitions and starts the manager
 * before each test and takes both listener and clock away afterwards. In between, control lies
 * with the test: nothing is delivered until it pumps, through pumpUntil(), served() or settle().
 * Clients turn what they receive into text lines by way of PacketTrace, and the free functions
 * read parameters out of a mixer's tree by path or by walking it.
 */
#include "Plugins/korviapanel/tests/demotestsupport.h"

#include "Plugins/korviapanel/demo/kvdemopresetstore.h"
#include "Plugins/korviapanel/demo/kvdemoservercomponent.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/icontrolpanel.h"
#include "componenttree/model/consolocomponent.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Vantorin::Quillon::Test
{

using namespace Zyk;
using QX::ConsoloComponent;

namespace
{

constexpr int kDiscoveryPortIndex = 7;
constexpr int kPumpTimeoutMs = 5000;

constexpr uint64 kClockStart = 5000000;
// One clock for the whole process and never set back, so time runs on from one test into the next.
// Tests should rely on differences, not on absolute values.
FakeClock clock(kClockStart);

std::string variantText(const Variant& value)
{
    String text;
    value.toString(text);
    return text.toUtf8();
}

// Goes depth first, a node's own parameters before its children. The prefix grows by one name per
// level, "line/" then "line/ch1/", giving paths such as "line/ch1/volume". The root starts with an
// empty prefix, so its own name is not part of a path.
void visitNode(ConsoloComponent& node, const std::string& prefix,
               const std::function<void(const std::string&, IParameter&)>& visit)
{
    for (int32 i = 0; i < node.getParams().count(); ++i)
    {
        IParameter* parameter = node.getParams().at(i);
        visit(prefix + parameter->getName().str(), *parameter);
    }
    for (int32 i = 0; i < node.countChildren(); ++i)
    {
        ObjectNode* child = node.getChild(i);
        // The kind check is what makes the cast valid; a child of another kind is skipped together
        // with all below it.
        if (child && child->isKindOf(ConsoloComponent::kClass))
            visitNode(*static_cast<ConsoloComponent*>(child), prefix + child->getName().toUtf8() + "/",
                      visit);
    }
}

} // namespace

void DemoTest::SetUp()
{
    GetMainLoop().setMainThread();
    // Set before the manager starts, so that the main loop runs on the fake clock from the outset.
    GetMainLoop().setTickSource(&clock);
    ASSERT_TRUE(loadDefinitions());
    QX::INetworkManager* manager = QXGetNetworkManager();
    manager->setSettings(QxTest::loopbackSettings(QxTest::testPort(kDiscoveryPortIndex)));
    ASSERT_EQ(manager->start(), kResultOk);
    manager->addListener(&discovered);
}

void DemoTest::TearDown()
{
    QX::INetworkManager* manager = QXGetNetworkManager();
    manager->processPeriodic();
    // The listener belongs to the fixture and leaves before the manager stops, so it is not called
    // during the shutdown.
    manager->removeListener(&discovered);
    manager->stop();
    GetMainLoop().setTickSource(nullptr);
}

bool DemoTest::pumpUntil(const std::function<bool()>& done)
{
    return QxTest::pumpUntil(
        [&]
        {
            // Pumped before the condition is asked, so the work done in this round already counts.
            GetMainLoop().pump(0);
            return done();
        },
        kPumpTimeoutMs);
}

void DemoTest::settle()
{
    // Several rounds, because handling one message may send another. The clock stands still
    // meanwhile, so no timeout falls due through this call.
    for (int i = 0; i < 5; ++i)
    {
        QXGetNetworkManager()->processPeriodic();
        GetMainLoop().pump(0);
    }
}

void DemoTest::advance(int64 milliseconds)
{
    clock.now += uint64(milliseconds);
}

bool DemoTest::served(const std::function<bool()>& done)
{
    return pumpUntil(
        [&]
        {
            // Each poll moves the clock on by one idle period, so the demo's idle tick comes due
            // again and again while waiting. What the tick does shows in the next round, after the
            // pump.
            advance(KVDemoServerComponent::kIdlePeriodMs);
            return done();
        });
}

// Writes one line per packet: the two-letter code, then what tells packets of that kind apart.
// Binary packets add subtype and bytes, messages their id, value packets path and number; other
// kinds leave the bare code.
ZYK_BEGIN_GCC12_STRING_BUILDING
void PacketTrace::record(const QX::Packet& packet)
{
    // The code holds two characters, high byte first: 0x4A4D becomes "JM". The final zero ends the
    // string.
    const char code[3] = {char(packet.code >> 8), char(packet.code & 0xFF), 0};
    std::string line = code;
    if (packet.code == QX::kBinary)
    {
        const auto& binary = static_cast<const QX::BinaryPacket&>(packet);
        const char subtype[5] = {char(binary.subtype >> 24), char(binary.subtype >> 16),
                                 char(binary.subtype >> 8), char(binary.subtype), 0};
        line += std::string(" ") + subtype;
        const auto* bytes = static_cast<const uint8*>(binary.body);
        // A packet without a body leaves just code and subtype.
        for (uint32 i = 0; bytes && i < binary.bodyLength; ++i)
        {
            // Room for a space, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof(hex), " %02x", unsigned(bytes[i]));
            line += hex;
        }
    }
    else if (packet.code == QX::kJsonMessage || packet.code == QX::kZipMessage)
        line += std::string(" ") +
                SharedPtr<QX::MessageAttributes>::adopt(new QX::MessageAttributes(packet))->getId();
    else if (packet.code == QX::kParamValue)
    {
        const auto& value = static_cast<const QX::ParamValuePacket&>(packet);
        String number;
        number.appendFloatValue(double(value.value));
        line += " " + std::string(value.getPath()) + " " + number.toUtf8();
    }
    lines.push_back(line);
}
ZYK_END_GCC12_STRING_BUILDING

std::vector<std::string> PacketTrace::startingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    // A search that may start only at position 0 is a prefix test. Matches keep their order of
    // arrival.
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

IParameter* parameterAt(ConsoloComponent& root, const char* path)
{
    return root.findParameterByPath(String(path));
}

std::string valueText(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return variantText(value);
}

bool holdsDefault(IParameter& parameter)
{
    Variant value, fallback, bounded;
    parameter.getValue(value);
    parameter.getDefault(fallback);
    // Text has no useful numeric value, so strings are compared as they are.
    if (parameter.getType() == IParameter::kString)
        return variantText(value) == variantText(fallback);
    // The default is brought into the parameter's range first, as the value held is. The tolerance
    // scales with it: about 0.000084 for a default of -84, and never less than 0.000001.
    parameter.boundValue(bounded, fallback);
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(bounded.asDouble()));
    return std::fabs(value.asDouble() - bounded.asDouble()) <= tolerance;
}

void forEachParameter(ConsoloComponent& root,
                      const std::function<void(const std::string&, IParameter&)>& visit)
{
    visitNode(root, "", visit);
}

void DemoTest::switchOn(QX::ControlPanel& panel, KVDemoServerComponent& demo)
{
    ASSERT_EQ(panel.initialize(nullptr), kResultOk);
    ASSERT_EQ(demo.initialize(nullptr), kResultOk);
    // Built the same way the server is announced, which is how the recorder finds it; its id then
    // tells the panel where to connect.
    const std::string title = std::string(demo.getTitle().str()) + KVDemoServerComponent::kTitleVersion;
    ASSERT_TRUE(pumpUntil([&] { return discovered.find(title) != nullptr; }));
    auto device = makeShared<QX::ServerDescription>();
    device->setServerId(discovered.find(title)->id);
    ASSERT_EQ(panel.connect(device.get()), kResultOk);
    // The panel is ready for use only once the whole tree has arrived, so a test may look at it
    // right after this.
    ASSERT_TRUE(pumpUntil([&] { return panel.getSyncState() == QX::IControlPanel::kSyncCompleted; }));
}

void DemoTest::switchOff(QX::ControlPanel* panel, KVDemoServerComponent* demo)
{
    // Either pointer may be null. The panel disconnects while the demo still serves, and the final
    // settle() delivers what the two leave behind.
    if (panel)
    {
        panel->disconnect(true);
        panel->terminate();
    }
    if (demo && demo->isServing())
        demo->terminate();
    settle();
}

std::filesystem::path presetFolderOnDemo(const KVDemoServerComponent& demo, const char* kind)
{
    // Asks the demo's store for its folder, so the store must be open for the path to lead
    // anywhere.
    return std::filesystem::path(demo.getPresetStore()->getFolder()) / "presets" / kind;
}

std::vector<Zyk::View*> stripsOfGroup(Zyk::View& stripsView, const char* groupName)
{
    std::vector<Zyk::View*> found;
    Zyk::View* box = stripsView.findChild(groupName);
    // An unknown group gives an empty list. The views still belong to the box, so the pointers
    // last no longer than it does.
    for (Zyk::int32 i = 0; box && i < box->countChildren(); i++)
        if (box->getChild(i)->getName() != "header")
            found.push_back(box->getChild(i));
    return found;
}

} // namespace Vantorin::Quillon::Test
