// The C32 demo, its measurement server and a C32 panel in one process, as the program puts them
// together: the audio engine streams the loopback driver (ticked block by block here), whose
// microphone input plays back the server's noise generator; the panel's measurement client
// finds the server on the network and links itself to the panel; the EQ of input 1 shows the
// microphone's spectrum in a headless window, which is written to a PNG in the build folder.
#include "audioenginetestsupport.h"

#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxclientmanager.h"
#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxtracedisplay.h"
#include "Plugins/korviapanel/measurement/sonalyxtracemodel.h"
#include "Plugins/korviapanel/measurement/sonalyxwizard.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/viewtestsupport.h"
#include "app/measurement/sonalyxservercomponent.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/views/spectrummeterdisplay.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/visualstyle.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iscriptedservice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
using Vantorin::QX::IControlPanel;
using Vantorin::QX::NetworkItem;
using Vantorin::QX::ServerDescription;
using Vantorin::QX::SonalyxServerComponent;

namespace
{

constexpr const char* kDemoTitle = "Korvia C32NX Demo";
constexpr int32 kInputs = 32;
// The microphone of a C32: the first input past its channels and the twelve fixed ones.
constexpr int32 kMicrophonePort = kInputs + SonalyxServerComponent::kMicrophonePortOffset;
constexpr int32 kBlockFrames = 512;
constexpr int32 kWidth = 640;
constexpr int32 kHeight = 240;
// A guard against a hang, far beyond the blocks a spectrum needs; no measure of speed.
constexpr int32 kGiveUpBlocks = 3000;

// The loopback driver on a manual clock: output 0 (the measurement server's noise generator)
// comes back on the microphone input.
std::string driverList()
{
    const std::string values = "ManualClock = 1\nInputs = " + std::to_string(kMicrophonePort + 1) +
                               "\nOutputs = 2\nBufferSize = " + std::to_string(kBlockFrames) +
                               "\nSampleRate = 48000\nInput" + std::to_string(kMicrophonePort) +
                               "Output = 0\n";
    return EngineTest::loopbackEntry(EngineTest::kLoopbackA, "Vantorin Loop A", values);
}

// The user control of class T of a view below root; null when none.
template <class T>
T* findControl(View& root)
{
    UnknownPtr<IUserControlHost> host(static_cast<IView*>(&root));
    if (auto* control = host ? unknown_cast<T>(host->getUserControl()) : nullptr)
        return control;
    for (int32 i = 0; i < root.countChildren(); i++)
        if (T* control = findControl<T>(*root.getChild(i)))
            return control;
    return nullptr;
}

void forEachView(View& view, const std::function<void(View&)>& visit)
{
    visit(view);
    for (int32 i = 0; i < view.countChildren(); i++)
        forEachView(*view.getChild(i), visit);
}

// The demo as a mixer on the network would announce itself: not served by this process.
class RemoteDescription : public ServerDescription
{
public:
    explicit RemoteDescription(const ServerDescription& demo) : ServerDescription(demo) {}
    uint32 getInfoFlags() const override { return 0; }
};

class SonalyxPanelTest : public DemoTest
{
protected:
    Unknown serviceContext;
    SharedPtr<Discovery> discovery;
    SharedPtr<ZarnDemoServerComponent> demo;
    SharedPtr<NetworkItem> item;
    SharedPtr<SonalyxServerComponent> server;
    SharedPtr<ZarnMixerComponent> panel;

    void SetUp() override
    {
        DemoTest::SetUp();
        Url url;
        url.fromUtf8Path(SONALYX_DEFINITIONS, IUrl::kFile);
        ASSERT_TRUE(loadSonalyxDefinitions(url));
        startAudioService();

        discovery = makeShared<Discovery>();
        QXGetNetworkManager()->addListener(discovery.get());
        demo = makeShared<ZarnDemoServerComponent>();
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return discovery->find(kDemoTitle) != nullptr; }));

        // The launcher's item of the demo, carrying its input channels as the program's does.
        item = makeShared<NetworkItem>(discovery->find(kDemoTitle));
        auto* line = new Component(String("line"));
        for (int32 i = 0; i < kInputs; ++i)
            line->addChild(new Component(String(std::to_string(i + 1).c_str())));
        item->addChild(line);
        server = makeShared<SonalyxServerComponent>(item.get());
        ASSERT_TRUE(server->isBuilt()) << "the server's model was not read";
        ASSERT_EQ(server->initialize(nullptr), kResultOk);

        panel = makeShared<ZarnMixerComponent>();
        ASSERT_EQ(panel->initialize(nullptr), kResultOk);
    }
    void TearDown() override
    {
        switchOff(panel.get(), demo.get());
        if (server)
            server->terminate();
        settle();
        if (discovery)
            QXGetNetworkManager()->removeListener(discovery.get());
        panel.reset();
        server.reset();
        item.reset();
        demo.reset();
        discovery.reset();
        if (Vantorin::QX::AudioEngine* engine = Vantorin::QX::AudioEngine::peekInstance())
        {
            engine->terminate();
            RuntimeEnvironment::instance().removeChild(engine);
            engine->release();
        }
        GetServiceManager().stopServices();
        AsioDriverManager::setDriverList(nullptr);
        DemoTest::TearDown();
    }

    void startAudioService(const std::string& entries = driverList())
    {
        static const bool registered = []
        {
            auto factory = SharedPtr<ClassFactory>::adopt(ClassFactory::createRegistry());
            factory->registerClass({0, AsioDriverService::kClassID, String(AsioDriverService::kCategory),
                                    String(AsioDriverService::kClassName), String(), String()},
                                   AsioDriverService::create, nullptr, nullptr);
            GetPlugInManager().registerFactory(factory.get());
            return true;
        }();
        ASSERT_TRUE(registered);
        auto list = std::make_unique<Asio::AsioDriverList>();
        std::vector<std::string> errors;
        list->applySettings(entries, &errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(std::move(list));
        ASSERT_EQ(GetServiceManager().startServices(&serviceContext), kResultOk);
    }

    // Blocks of the device, the main loop's clock moved with them, until done holds. The delay
    // finder's worker runs in real time, so giving up takes real time as well as blocks: a fast
    // build on a busy machine plays its blocks before the worker has had its turn.
    bool runBlocksUntil(const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int32 block = 0; block < kGiveUpBlocks || std::chrono::steady_clock::now() < giveUp; ++block)
        {
            AsioDriverDescription* driver =
                AsioDriverManager::instance().findDriver(EngineTest::uidOf(EngineTest::kLoopbackA));
            if (driver && driver->openInstance)
                static_cast<Asio::LoopbackDriver*>(driver->openInstance)->tick();
            advance(kBlockFrames * 1000 / 48000);
            settle();
            if (done())
                return true;
        }
        return false;
    }

    void setOnClient(SonalyxClientComponent& client, const char* name, double value)
    {
        IParameter* parameter = client.findParameter(CString(name));
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValue(Variant(value), true);
    }

    // The panel connected to the demo (or to the mixer the description names) and synchronized,
    // its measurement client linked.
    SonalyxClientComponent* connectPanel(Vantorin::QX::IServerDescription* description = nullptr)
    {
        if (panel->connect(description ? description : discovery->find(kDemoTitle)) != kResultOk ||
            !pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }) ||
            !pumpUntil([&] { return panel->getSonalyxClient() != nullptr; }))
            return nullptr;
        return panel->getSonalyxClient();
    }

    double onPanel(const char* path)
    {
        IParameter* parameter = parameterAt(*panel, path);
        EXPECT_NE(parameter, nullptr) << path;
        Variant value;
        if (parameter)
            parameter->getValue(value);
        return value.asDouble();
    }
    void setOnPanel(const char* path, double value)
    {
        IParameter* parameter = parameterAt(*panel, path);
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(Variant(value), true);
    }
    double onClient(SonalyxClientComponent& client, const char* name)
    {
        Variant value;
        if (IParameter* parameter = client.findParameter(CString(name)))
            parameter->getValue(value);
        return value.asDouble();
    }
    // The spectrum's display view in the look of the panel's spectrum displays.
    SharedPtr<IView> makeSpectrumView(SonalyxSpectrumComponent& spectrum, const Rect& bounds)
    {
        auto view = SharedPtr<IView>::adopt(
            spectrum.getSpectrum()->createView(CString("spectrumDisplay"), Variant(), bounds));
        if (!view)
            return view;
        auto tables = makeShared<ThemeTables>(nullptr);
        auto style = makeShared<VisualStyle>("SpectrumDisplay", tables.get());
        const std::pair<const char*, const char*> looks[] = {{"displayback", "#101820"},
                                                             {"gridColor", "#3A4650"},
                                                             {"fft.fillColor", "#2860B0"},
                                                             {"fft.frameColor", "#70A8F0"}};
        for (const auto& [key, value] : looks)
            style->setAttribute(key, value);
        View::fromIView(view.get())->setStyle(style.get());
        return view;
    }
    static void attach(IView* view)
    {
        GUIViewEvent attached;
        attached.type = GUIViewEvent::kAttached;
        UnknownPtr<IUserControlHost>(view)->getUserControl()->handleEvent(attached);
    }
    // The server's delay measurement ends with these times (-1: failed).
    void measureDelay(double reference, double remote)
    {
        for (const auto& [name, value] :
             {std::pair{"delayTimeReference", reference}, std::pair{"delayTimeRemote", remote}})
        {
            IParameter* parameter = server->findParameter(CString(name));
            ASSERT_NE(parameter, nullptr) << name;
            parameter->setValue(Variant(value), true);
        }
    }
    // A press of a wizard button: on, then off again as the button lets go.
    void press(SonalyxClientComponent& client, const char* name)
    {
        setOnClient(client, name, 1);
        setOnClient(client, name, 0);
    }
    // A fresh audio engine over the service restarted with these driver-list entries, or over
    // the user's driver list (as the program starts it) without them.
    void restartAudioService(const std::optional<std::string>& entries)
    {
        if (Vantorin::QX::AudioEngine* engine = Vantorin::QX::AudioEngine::peekInstance())
        {
            engine->terminate();
            RuntimeEnvironment::instance().removeChild(engine);
            engine->release();
        }
        GetServiceManager().stopServices();
        if (entries)
            return startAudioService(*entries);
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(nullptr);
        ASSERT_EQ(GetServiceManager().startServices(&serviceContext), kResultOk);
    }
    // The panel's theme loaded and the panel connected: its measurement client, or null.
    SonalyxClientComponent* connectWithTheme()
    {
        RuntimeEnvironment::instance().setApplicationId("sonalyxpaneltest");
        if (!RuntimeEnvironment::instance().loadTheme(
                Url(String::fromUTF8((std::string("file://") + KORVIAPANEL_THEME_SOURCE + "/").c_str()),
                    Url::kFolder)))
            return nullptr;
        return connectPanel();
    }
    // The connected panel's ROOM ANALYSIS button pressed: the wizard's window, or null.
    HeadlessWindow* pressRoomAnalysis()
    {
        // The button as the user clicks it: the mixer may still show it on from an earlier
        // session, so that the first click switches it off.
        if (onPanel("global/sonalyxwizardactive") > 0)
            setOnPanel("global/sonalyxwizardactive", 0);
        setOnPanel("global/sonalyxwizardactive", 1);
        if (!pumpUntil([&] { return server->isWizardActive(); }))
            return nullptr;
        return dynamic_cast<HeadlessWindow*>(panel->getWorkspace().find(SonalyxWizard::kWindowClass));
    }
    HeadlessWindow* openWizardWindow() { return connectWithTheme() ? pressRoomAnalysis() : nullptr; }
    // A click in the middle of the window's control bound to the parameter, as a user's.
    void clickOn(HeadlessWindow& window, const char* name)
    {
        Control* control = controlBoundTo(*window.getContent(), name);
        ASSERT_NE(control, nullptr) << name;
        const Rect place = control->getWindowRect();
        window.click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
        settle();
    }
    // The panel's storable parameters by path, with their values as text.
    std::map<std::string, std::string> storableValues()
    {
        std::map<std::string, std::string> values;
        forEachParameter(*panel,
                         [&](const std::string& path, IParameter& parameter)
                         {
                             if (parameter.getState(Vantorin::QX::ConsoloComponent::kStorable))
                                 values[path] = valueText(parameter);
                         });
        return values;
    }
};

} // namespace

TEST_F(SonalyxPanelTest, TheC32PanelShowsTheMicrophonesSpectrumFromTheMeasurementServer)
{
    // The panel connects to the demo; its measurement client is linked to it.
    ASSERT_EQ(panel->connect(discovery->find(kDemoTitle)), kResultOk);
    ASSERT_TRUE(pumpUntil([&] { return panel->getSyncState() == IControlPanel::kSyncCompleted; }));
    ASSERT_TRUE(pumpUntil([&] { return panel->getSonalyxClient() != nullptr; }));
    SonalyxClientComponent& client = *panel->getSonalyxClient();
    Variant available;
    ASSERT_TRUE(panel->getProperty(available, "isSonalyxAvailable"));
    EXPECT_EQ(available.asInt(), 1);

    // The wizard plays its noise into the room, where the microphone hears it.
    setOnClient(client, "active", 1);
    ASSERT_TRUE(pumpUntil([&] { return server->isWizardActive(); }));
    setOnClient(client, "generatorGain", 0.5);
    setOnClient(client, "generatorMute", 0);

    // The EQ of input 1 shows the spectrum behind its curve; its view in a window.
    auto* eq = unknown_cast<EQSpectrumComponent>(
        static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1/eq"))));
    ASSERT_NE(eq, nullptr);
    IParameter* mode = panel->findParameter(CString("psspectrumdisplaymode"));
    ASSERT_NE(mode, nullptr);
    mode->setValue(Variant(int32(2)), true);
    settle();
    SonalyxSpectrumComponent& spectrum = *eq->getSonalyxSpectrum();
    EXPECT_EQ(spectrum.getPortIndex(), kMicrophonePort);
    SharedPtr<IView> view = makeSpectrumView(spectrum, {0, 0, kWidth, kHeight});
    ASSERT_NE(view, nullptr);
    View* host = View::fromIView(view.get());
    auto window = makeShared<HeadlessWindow>(kWidth, kHeight);
    window->setContent(host);
    attach(view.get());

    // The display subscribes through the client; the server streams the microphone's spectra.
    ASSERT_TRUE(pumpUntil([&] { return spectrum.isSubscribed(); }));
    EXPECT_EQ(client.countSubscriptions(kMicrophonePort), 1);
    const int64 before = spectrum.getSpectrum()->getFrameCounter();
    ASSERT_TRUE(runBlocksUntil([&] { return spectrum.getSpectrum()->getFrameCounter() >= before + 20; }))
        << "spectra received: " << spectrum.getSpectrum()->getFrameCounter() - before;
    window->invalidateAll();
    window->render();

    // Walking the window's views finds the spectrum, with a level in every band.
    DSPKit::SpectrumMeterDisplay* display = findControl<DSPKit::SpectrumMeterDisplay>(*host);
    ASSERT_NE(display, nullptr);
    DSPKit::SpectrumData data;
    ASSERT_TRUE(display->getOutput().getData(data, 0));
    EXPECT_GE(data.count, 28) << "third-octave bands from 18 Hz to 22.4 kHz";
    const float floor = spectrum.getSpectrum()->getConfig().minLevel;
    int32 heard = 0;
    for (int32 band = 0; band < data.count; ++band)
        heard += data.values[band] > floor ? 1 : 0;
    EXPECT_GE(heard, data.count / 2) << "the noise reaches most bands";

    const std::filesystem::path file = std::filesystem::path(SONALYX_PNG_DIR) / "c32-microphone-spectrum.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window->renderToPng(file.c_str()));

    window->setContent(nullptr);
    view = nullptr;
    settle();
    EXPECT_FALSE(spectrum.isSubscribed());
}

TEST_F(SonalyxPanelTest, TheOutputCheckRoutesTheGeneratorToItsOutputAndSwitchesItselfOffAfterThreeSeconds)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);

    setOnClient(*client, "soc_sub2", 1);
    EXPECT_EQ(onPanel("line/ch1/sub2"), 1);
    EXPECT_EQ(onPanel("line/ch1/pan"), 1) << "Sub 2 is a right subgroup";
    EXPECT_EQ(onPanel("line/ch1/digitalin"), 1);
    EXPECT_EQ(onPanel("sub/ch2/volume"), -10);
    EXPECT_EQ(onPanel("sub/ch2/mute"), 0);
    EXPECT_EQ(onPanel("sub/ch2/sub2main"), 0);
    EXPECT_EQ(onClient(*client, "generatorMute"), 0);
    EXPECT_EQ(client->getWizard().countTasks(), 1);

    // The main loop's idle timer polls the step; it ends once 3000 ms have passed.
    advance(2990);
    settle();
    EXPECT_EQ(onClient(*client, "soc_sub2"), 1);
    EXPECT_GT(onClient(*client, "progress"), 0.9);
    advance(100);
    settle();
    EXPECT_EQ(onClient(*client, "soc_sub2"), 0);
    EXPECT_EQ(onClient(*client, "generatorMute"), 1);
    EXPECT_EQ(onClient(*client, "progress"), 0);
    EXPECT_EQ(client->getWizard().countTasks(), 0);
    auto* generator = unknown_cast<Vantorin::QX::ConsoloComponent>(
        static_cast<IObjectNode*>(panel->lookupChild(String("line/ch1"))));
    ASSERT_NE(generator, nullptr);
    forEachParameter(*generator,
                     [&](const std::string& path, IParameter& parameter)
                     {
                         if (parameter.getState(Vantorin::QX::ConsoloComponent::kStorable) && path != "lr")
                         {
                             EXPECT_TRUE(holdsDefault(parameter)) << path << " " << valueText(parameter);
                         }
                     });
    EXPECT_EQ(onPanel("line/ch1/lr"), 0);
}

TEST_F(SonalyxPanelTest, CheckingTheSecondAuxOfALinkedPairSendsToItsMasterPannedRight)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);
    setOnPanel("aux/ch3/link", 1);
    setOnPanel("aux/ch4/link", 1);
    setOnPanel("aux/ch3/linkmaster", 1);
    setOnPanel("aux/ch4/linkmaster", 0);
    settle();

    setOnClient(*client, "soc_aux4", 1);
    EXPECT_FLOAT_EQ(float(onPanel("line/ch1/aux3")), 0.7f);
    EXPECT_EQ(onPanel("line/ch1/aux34_pan"), 1);
    EXPECT_EQ(onPanel("aux/ch4/volume"), -10);

    // Another check replaces the running one, which switches itself off first.
    setOnClient(*client, "soc_mainleft", 1);
    EXPECT_EQ(onClient(*client, "soc_aux4"), 0);
    EXPECT_FLOAT_EQ(float(onPanel("line/ch1/aux3")), float(onPanel("line/ch1/aux4")))
        << "the aux sends are back at their defaults";
    EXPECT_EQ(onPanel("line/ch1/lr"), 1);
    EXPECT_EQ(onPanel("main/ch1/volume"), -10);
    EXPECT_EQ(client->getWizard().countTasks(), 1);
}

TEST_F(SonalyxPanelTest, StepsBackOnTheRoomAnalysisTabSkipThePagesThatOnlyRepeatTheAnalysis)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);
    setOnClient(*client, "currentTab", 0);
    setOnClient(*client, "currentPage", 7);
    press(*client, "pageDec");
    EXPECT_EQ(onClient(*client, "currentPage"), 5);
    press(*client, "pageDec");
    EXPECT_EQ(onClient(*client, "currentPage"), 3);

    setOnClient(*client, "currentTab", 1);
    EXPECT_EQ(onClient(*client, "currentPage"), 0) << "a new tab starts at its first page";
    setOnClient(*client, "currentPage", 3);
    press(*client, "pageDec");
    EXPECT_EQ(onClient(*client, "currentPage"), 2);
}

TEST_F(SonalyxPanelTest, ClosingTheWizardsWindowFromItsTitleBarRestoresTheMixerButKeepsTheAppliedDelay)
{
    SonalyxClientComponent* client = connectWithTheme();
    ASSERT_NE(client, nullptr);
    settle();
    std::map<std::string, std::string> before = storableValues();

    HeadlessWindow* window = pressRoomAnalysis();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(onClient(*client, "active"), 1);
    EXPECT_EQ(onPanel("line/ch7/mute"), 1) << "the line channels are muted";
    EXPECT_EQ(onPanel("mastersection/talkpressed"), 0);
    setOnClient(*client, "soc_sub2", 1);
    setOnClient(*client, "soc_aux4", 1);
    setOnClient(*client, "delayTargetList", 2);
    measureDelay(12.0, 3.5);
    ASSERT_TRUE(pumpUntil([&] { return onClient(*client, "delayValue") == 8.5; }));
    press(*client, "applyDelay");
    const std::string delayPath =
        "sub/ch" + std::to_string(int32(onClient(*client, "delayTargetList")) + 1) + "/subdelay";
    EXPECT_EQ(onPanel(delayPath.c_str()), 8.5);

    // The user closes the window from its title bar: the wizard ends with it.
    window->closedByUser();
    settle();
    EXPECT_EQ(onClient(*client, "active"), 0);
    EXPECT_FALSE(server->isWizardActive());
    EXPECT_EQ(client->getWizard().countTasks(), 0);
    EXPECT_EQ(panel->getWorkspace().find(SonalyxWizard::kWindowClass), nullptr);
    EXPECT_EQ(onPanel("global/sonalyxwizardactive"), 0) << "the panel's ROOM ANALYSIS button is off";
    before.erase("global/sonalyxwizardactive"); // checked above
    const std::map<std::string, std::string> after = storableValues();
    for (const auto& [path, value] : before)
    {
        if (path == delayPath)
            EXPECT_EQ(after.at(path), "8.5");
        else
            EXPECT_EQ(after.at(path), value) << path;
    }

    // The button opens it again, the wizard at its start.
    window = pressRoomAnalysis();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(onClient(*client, "currentPage"), 0);
}

TEST_F(SonalyxPanelTest, DecliningTheQuestionOfARealMixerLeavesItAndTheServerAlone)
{
    auto remote = makeShared<RemoteDescription>(*discovery->find(kDemoTitle));
    SonalyxClientComponent* client = connectPanel(remote.get());
    ASSERT_NE(client, nullptr);
    settle();
    const std::map<std::string, std::string> before = storableValues();
    UnknownPtr<IScriptedService> alerts{&GetAlertService()};
    ASSERT_TRUE(alerts);
    alerts->resetScript();
    alerts->queueAnswer(IAlertService::kAnswerDecline);

    setOnClient(*client, "active", 1);
    settle();
    ASSERT_EQ(alerts->countRequests(), 1);
    int32 kind = 0;
    char text[200] = {};
    ASSERT_EQ(alerts->getRequest(0, kind, text, sizeof(text)), kResultOk);
    EXPECT_STREQ(text,
                 "The room analysis will change the mixer's routing and mute the line channels. Continue?");
    EXPECT_EQ(onClient(*client, "active"), 0);
    EXPECT_FALSE(server->isWizardActive());
    EXPECT_EQ(storableValues(), before);

    // Yes prepares the mixer.
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    setOnClient(*client, "active", 1);
    ASSERT_TRUE(pumpUntil([&] { return server->isWizardActive(); }));
    EXPECT_EQ(onPanel("line/ch7/mute"), 1);
    alerts->resetScript();
}

TEST_F(SonalyxPanelTest, AFailedDelayMeasurementShowsAsSuchAndCannotBeApplied)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);
    setOnClient(*client, "active", 1);
    ASSERT_TRUE(pumpUntil([&] { return server->isWizardActive(); }));
    IParameter* delay = client->findParameter(CString("delayValue"));
    IParameter* apply = client->findParameter(CString("applyDelay"));
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(apply, nullptr);
    auto delayText = [&]
    {
        String text;
        delay->getString(text);
        return text.toUtf8();
    };

    measureDelay(12.0, 3.5);
    ASSERT_TRUE(pumpUntil([&] { return onClient(*client, "delayValue") == 8.5; }));
    EXPECT_EQ(delayText(), "8.50 ms");
    EXPECT_TRUE(apply->isEnabled());

    // Either side failing fails the measurement.
    for (const auto& [reference, remote] : {std::pair{-1.0, 3.5}, std::pair{12.0, -1.0}})
    {
        measureDelay(12.0, 3.5);
        ASSERT_TRUE(pumpUntil([&] { return apply->isEnabled(); }));
        measureDelay(reference, remote);
        ASSERT_TRUE(pumpUntil([&] { return onClient(*client, "delayValue") < 0; }));
        EXPECT_EQ(delayText(), "Measurement failed");
        EXPECT_FALSE(apply->isEnabled());
        const double before = onPanel("sub/ch1/subdelay");
        apply->setValue(Variant(int32(1)), true);
        apply->setValue(Variant(int32(0)), true);
        EXPECT_EQ(onPanel("sub/ch1/subdelay"), before) << "no delay of -1 reaches the mixer";
    }
}

// The panel's ROOM ANALYSIS button opens the wizard's window from the panel's theme; its views
// are found by walking the window's view tree, as a user sees them.
TEST_F(SonalyxPanelTest, TheRoomAnalysisShowsTheMicrophonesSpectrumAndTheTransferFunctionOfTheLoopback)
{
    HeadlessWindow* window = openWizardWindow();
    ASSERT_NE(window, nullptr) << "the wizard's window opens with the wizard";
    SonalyxClientComponent* client = panel->getSonalyxClient();
    EXPECT_EQ(onClient(*client, "active"), 1);
    View& root = *window->getContent();
    for (const std::string& warning :
         static_cast<Theme*>(RuntimeEnvironment::instance().getTheme())->getWarnings())
        ADD_FAILURE() << warning;
    auto* trace = findControl<Vantorin::Quillon::SonalyxTraceDisplay>(root);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->getModel(), &client->getTraceModel());
    ASSERT_NE(findControl<DSPKit::SpectrumMeterDisplay>(root), nullptr);
    SonalyxSpectrumComponent& spectrum = *client->getMicrophoneSpectrum();
    EXPECT_EQ(spectrum.getPortIndex(), kMicrophonePort);
    ASSERT_TRUE(pumpUntil([&] { return spectrum.isSubscribed(); }));

    // Page 2 plays the noise; Analyze measures the loop's delay, then streams the trace.
    setOnClient(*client, "currentTab", 0);
    setOnClient(*client, "currentPage", 2);
    ASSERT_TRUE(pumpUntil([&] { return onClient(*client, "generatorMute") == 0; }));
    // The user sets the noise's level on its page.
    setOnClient(*client, "generatorGain", 0.5);
    // A second of noise in the loop first, as a user waits for the level.
    int32 blocks = 0;
    runBlocksUntil([&] { return ++blocks * kBlockFrames >= 48000; });
    setOnClient(*client, "analyze", 1);
    settle();
    ASSERT_TRUE(server->getDelayFinder().isMeasuring());
    ASSERT_TRUE(runBlocksUntil([&] { return !server->getDelayFinder().isMeasuring(); }));
    ASSERT_TRUE(server->getTransferFunction().isRunning());
    // The analysis's start focused the analysed output ("Main L/R") in the panel's inspector.
    auto* inspector = unknown_cast<Vantorin::QX::ChannelInspector>(
        static_cast<IObjectNode*>(panel->findChild(String(SonalyxWizard::kInspectorName))));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(static_cast<IObjectNode*>(inspector->getFocusChannel()),
              panel->lookupChild(String("main/ch1")));

    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> lines;
    const int32 traceHeight = View::fromIView(trace->getView())->getLocalRect().getHeight();
    auto traced = [&]
    {
        lines.clear();
        trace->collectLines(traceHeight, lines);
        return lines.size() >= 100;
    };
    const int64 before = spectrum.getSpectrum()->getFrameCounter();
    ASSERT_TRUE(
        runBlocksUntil([&] { return traced() && spectrum.getSpectrum()->getFrameCounter() >= before + 20; }))
        << "trace segments: " << lines.size();
    DSPKit::SpectrumData data;
    ASSERT_TRUE(findControl<DSPKit::SpectrumMeterDisplay>(root)->getOutput().getData(data, 0));
    EXPECT_GE(data.count, 28) << "third-octave bands from 18 Hz to 22.4 kHz";
    window->invalidateAll();
    window->render();

    const std::filesystem::path file = std::filesystem::path(SONALYX_PNG_DIR) / "c32-room-analysis.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window->renderToPng(file.c_str()));

    // The system-delay tab: a failed measurement reads as such, and its APPLY cannot be pressed.
    setOnClient(*client, "analyze", 0);
    setOnClient(*client, "currentTab", 1);
    measureDelay(-1.0, 3.5);
    ASSERT_TRUE(pumpUntil([&] { return onClient(*client, "delayValue") < 0; }));
    const std::pair<const char*, const char*> delayControls[] = {{"delayValue", "Label"},
                                                                 {"applyDelay", "Button"}};
    std::map<std::string, Control*> shown;
    for (const auto& [name, kind] : delayControls)
        forEachView(root,
                    [&, name = name](View& view)
                    {
                        auto* control = dynamic_cast<Control*>(&view);
                        if (control && control->getParameter() == client->findParameter(CString(name)))
                            shown[name] = control;
                    });
    ASSERT_EQ(shown.size(), 2u) << "the delay and its APPLY button";
    EXPECT_EQ(shown["delayValue"]->displayText(), "Measurement failed");
    EXPECT_FALSE(shown["applyDelay"]->getParameter()->isEnabled());
    settle();
    window->invalidateAll();
    ASSERT_TRUE(window->renderToPng((file.parent_path() / "c32-room-analysis-delay.png").c_str()));

    // The output-check tab while Sub 2 plays.
    setOnClient(*client, "currentTab", 2);
    setOnClient(*client, "soc_sub2", 1);
    settle();
    window->invalidateAll();
    ASSERT_TRUE(window->renderToPng((file.parent_path() / "c32-room-analysis-outputs.png").c_str()));

    // The button again ends the wizard and closes its window.
    setOnPanel("global/sonalyxwizardactive", 0);
    settle();
    EXPECT_EQ(onClient(*client, "active"), 0);
    EXPECT_EQ(panel->getWorkspace().find(SonalyxWizard::kWindowClass), nullptr);
    // The trace view went with the window; the traces stay with the client.
    SonalyxTraceModel& traces = client->getTraceModel();
    traces.retain();
    EXPECT_EQ(traces.release(), 1) << "a trace view outlived its window";
    EXPECT_FALSE(traces.getLiveTrace().values.empty());
}

// "StartRoomAnalysis" from the server focuses the output that "outputList" names in the panel's
// measurement inspector.
TEST_F(SonalyxPanelTest, TheStartOfARoomAnalysisFocusesTheAnalysedOutputInThePanelsInspector)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);
    setOnClient(*client, "active", 1);
    ASSERT_TRUE(pumpUntil([&] { return server->isWizardActive(); }));
    auto* inspector = unknown_cast<Vantorin::QX::ChannelInspector>(
        static_cast<IObjectNode*>(panel->findChild(String(SonalyxWizard::kInspectorName))));
    ASSERT_NE(inspector, nullptr);
    IParameter* outputs = client->findParameter(CString("outputList"));
    ASSERT_NE(outputs, nullptr);
    const struct
    {
        const char* entry;
        const char* channel;
    } cases[] = {{"Sub 3", "sub/ch3"}, {"Sub 2", "sub/ch2"}, {"Main L/R", "main/ch1"}};
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.entry);
        Variant last;
        outputs->getMax(last);
        int32 index = -1;
        for (int32 entry = 0; entry <= last.asInt(); ++entry)
        {
            String text;
            outputs->toString(text, Variant(entry));
            if (text.toUtf8() == expected.entry)
                index = entry;
        }
        ASSERT_GE(index, 0) << "the server lists the output";
        outputs->setValue(Variant(index), true);
        Zyk::Message start("StartRoomAnalysis");
        client->notify(nullptr, start);
        EXPECT_EQ(static_cast<IObjectNode*>(inspector->getFocusChannel()),
                  panel->lookupChild(String(expected.channel)));
    }
}

// The advanced analysis measures three times, each a timed step that turns the page, and the
// pages between switch Analyze on again by themselves; every measured page stores a trace in the
// client, with no trace view open.
TEST_F(SonalyxPanelTest, TheAdvancedAnalysisTurnsItsPagesByItselfAndStoresThreeTraces)
{
    SonalyxClientComponent* client = connectPanel();
    ASSERT_NE(client, nullptr);
    const SonalyxTraceModel& trace = client->getTraceModel();
    IParameter* analyze = client->findParameter(CString("analyze"));
    ASSERT_NE(analyze, nullptr);
    setOnClient(*client, "analysisType", 1);
    setOnClient(*client, "currentTab", 0);
    setOnClient(*client, "currentPage", 2);
    setOnClient(*client, "generatorGain", 0.5);
    settle();

    setOnClient(*client, "analyze", 1);
    EXPECT_FALSE(analyze->isEnabled());
    advance(4950);
    settle();
    EXPECT_EQ(onClient(*client, "currentPage"), 2);
    EXPECT_GT(onClient(*client, "progress"), 0.98);
    // The idle timer comes every 50 ms.
    advance(60);
    settle();
    EXPECT_EQ(onClient(*client, "currentPage"), 3);
    EXPECT_EQ(onClient(*client, "progress"), 0);
    EXPECT_EQ(trace.countStoredTraces(), 1);

    for (int32 measured : {2, 3})
    {
        press(*client, "pageInc");
        ASSERT_EQ(client->getWizard().countTasks(), 1) << "Analyze is due again";
        EXPECT_FALSE(analyze->isEnabled());
        advance(310);
        settle();
        ASSERT_EQ(client->getWizard().countTasks(), 1) << "the measurement runs";
        advance(5010);
        settle();
        EXPECT_EQ(onClient(*client, "currentPage"), 2 * measured + 1);
        EXPECT_EQ(trace.countStoredTraces(), measured);
    }

    // A step back ends the running steps without finishing them.
    press(*client, "pageDec");
    EXPECT_EQ(onClient(*client, "currentPage"), 5);
    settle();
    press(*client, "pageInc");
    ASSERT_EQ(client->getWizard().countTasks(), 1);
    press(*client, "pageDec");
    EXPECT_EQ(client->getWizard().countTasks(), 0);
    advance(400);
    settle();
    EXPECT_EQ(onClient(*client, "currentPage"), 5);
    EXPECT_EQ(onClient(*client, "analyze"), 0);
}

// A device the room analysis cannot run on is named in the wizard's window, in place of the
// trace, from the wizard's opening on; ANALYZE then measures nothing and the text stays.
TEST_F(SonalyxPanelTest, TheRoomAnalysisWindowNamesTheAudioDeviceItCannotRunOn)
{
    struct Case
    {
        const char* what;
        std::string entries;
        const char* shown;
    };
    const Case cases[] = {
        {"no device of the maker",
         EngineTest::loopbackEntry(EngineTest::kOtherMaker, "Other Interface", "ManualClock = 1\n"),
         "No audio device: start a JACK server, or choose a driver in asiodrivers.conf"},
        {"a device with two inputs",
         EngineTest::loopbackEntry(EngineTest::kLoopbackA, "Vantorin Loop A",
                                   "ManualClock = 1\nInputs = 2\nOutputs = 2\n"),
         "Input 45 is not on Vantorin Loop A (it has 2 inputs)"},
        {"the microphone's port", driverList(), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        restartAudioService(c.entries);
        HeadlessWindow* window = openWizardWindow();
        ASSERT_NE(window, nullptr) << "the wizard's window opens with the wizard";
        Control* status = controlBoundTo(*window->getContent(), "audioStatus");
        ASSERT_NE(status, nullptr) << "the window has a place for the device's trouble";
        ASSERT_TRUE(pumpUntil([&] { return status->displayText() == c.shown; })) << status->displayText();

        clickOn(*window, "pageInc");
        clickOn(*window, "pageInc");
        SonalyxClientComponent& client = *panel->getSonalyxClient();
        ASSERT_EQ(onClient(client, "currentPage"), 2);
        setOnClient(client, "generatorGain", 0.5);
        settle();
        clickOn(*window, "analyze");
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                Variant on;
                server->getParameter(SonalyxServerComponent::kAnalyze)->getValue(on);
                return on.asInt() == 1;
            }));
        EXPECT_EQ(server->getDelayFinder().isMeasuring(), !*c.shown);
        EXPECT_EQ(status->displayText(), c.shown);
        window->invalidateAll();
        window->render();

        setOnPanel("global/sonalyxwizardactive", 0);
        settle();
        ASSERT_EQ(panel->getWorkspace().find(SonalyxWizard::kWindowClass), nullptr);
    }
}

// The C32's room analysis on a JACK server as a user runs it (the server scripts/test.sh starts,
// an empty settings folder): the engine takes JACK's driver; the loop is made in JACK's
// patchbay, the program's out_1 (the generator) to the C32's microphone port in_45, since the
// dummy back end's capture is silence; ANALYZE in the wizard's window measures the delay, then
// streams a flat transfer function (within 0.5 dB from 100 Hz to 10 kHz) into the trace.
//
// The delay is the one the signal takes between the generator's reference capture and the
// microphone's input: the delay finder compares the two captures. A loop inside JACK's graph
// brings out_1 back on in_45 one cycle later, and the reference capture reads the generator's
// block one block late too (as the device plays it), so the two meet without delay: 0 to
// within one sample. The driver's reported latencies (capture plus one cycle plus playback,
// 1536 samples at 512 a cycle) describe the trip through the server's own playback and capture
// ports to a sound card and back, which this loop never takes; on a sound card the finder reads
// that trip, plus the room's.
TEST_F(SonalyxPanelTest, OnAJackServerTheC32sRoomAnalysisMeasuresALoopMadeInThePatchbay)
{
    SKIP_WITHOUT_JACK_SERVER()
    EngineTest::EmptySettingsFolder settings;
    restartAudioService(std::nullopt);
    HeadlessWindow* window = openWizardWindow();
    ASSERT_NE(window, nullptr) << "the wizard's window opens with the wizard";
    Vantorin::QX::AudioEngine& engine = Vantorin::QX::AudioEngine::instance();
    ASSERT_TRUE(engine.isDeviceOpen());
    ASSERT_EQ(engine.getDeviceName().toUtf8(), "Vantorin JACK");
    EXPECT_EQ(server->getAudioStatus(), "");
    ASSERT_EQ(std::system("jack_connect consolo:out_1 consolo:in_45"), 0);

    // NEXT twice: the level page plays the noise; the user raises it.
    clickOn(*window, "pageInc");
    clickOn(*window, "pageInc");
    SonalyxClientComponent& client = *panel->getSonalyxClient();
    ASSERT_EQ(onClient(client, "currentPage"), 2);
    setOnClient(client, "generatorGain", 0.5);
    settle();
    // Twice the finder's length of noise through the loop first, as a user waits for the level.
    Devices::IAudioDevice* device = engine.getDevice();
    const int32 period = device->getBufferSize();
    const double rate = device->getSampleRate();
    auto counter = makeShared<EngineTest::BlockCounter>(kMicrophonePort);
    engine.addProcessor(counter.get());
    ASSERT_TRUE(counter->waitForMore(2 * Vantorin::QX::SonalyxDelayFinder::kLength / period))
        << "the device ran no audio blocks";
    engine.removeProcessor(counter.get());
    settle();

    clickOn(*window, "analyze");
    // The device streams in real time: the main loop waits for its work, the fake clock moved
    // by the trace's period whenever it waited in vain. A guard against a hang, no measure of
    // speed.
    Vantorin::QX::SonalyxTransferFunction& function = server->getTransferFunction();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (function.getBinCount() == 0 && std::chrono::steady_clock::now() < giveUp)
    {
        QXGetNetworkManager()->processPeriodic();
        if (GetMainLoop().pump(20) == 0)
            advance(Vantorin::QX::SonalyxTransferFunction::kTimerPeriodMilliseconds);
    }
    ASSERT_GT(function.getBinCount(), 0) << "no transfer function after ANALYZE";
    EXPECT_NEAR(function.getDelay() * rate / 1000.0, 0.0, 1.0)
        << "reported latency " << device->getInputLatency() + device->getOutputLatency() << " samples";

    // The first trace is taken against a running level of 0, in units of 15 dB.
    const float missingValue = float(function.getMissingValue());
    int32 values = 0;
    for (int32 k = 0; k < function.getGridSize() && function.getPointIndex()[k] >= 0; k++)
    {
        const float frequency =
            Vantorin::QX::SonalyxTransferFunction::gridFrequency(function.getPointIndex()[k]);
        const float value = function.getPointValue()[k];
        if (frequency < 100.0f || frequency > 10000.0f || value == missingValue)
            continue;
        SCOPED_TRACE(std::to_string(frequency) + " Hz");
        ASSERT_NE(value, float(function.getLowCoherenceValue()));
        ASSERT_NEAR(value * 15.0f, 0.0f, 0.5f);
        values++;
    }
    // Below about 350 Hz a grid interval is narrower than the 2.9 Hz between two bins.
    EXPECT_GT(values, 300);

    // The trace reaches the window.
    Vantorin::Quillon::SonalyxTraceDisplay* trace =
        findControl<Vantorin::Quillon::SonalyxTraceDisplay>(*window->getContent());
    ASSERT_NE(trace, nullptr);
    std::vector<Vantorin::Quillon::SonalyxTraceDisplay::Line> lines;
    const int32 traceHeight = View::fromIView(trace->getView())->getLocalRect().getHeight();
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            QXGetNetworkManager()->processPeriodic();
            lines.clear();
            trace->collectLines(traceHeight, lines);
            return lines.size() >= 100;
        }))
        << "trace segments: " << lines.size();
    window->invalidateAll();
    const std::filesystem::path file = std::filesystem::path(SONALYX_PNG_DIR) / "c32-room-analysis-jack.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(window->renderToPng(file.c_str()));
    clickOn(*window, "analyze");
    EXPECT_FALSE(function.isRunning());
}
