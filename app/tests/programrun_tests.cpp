// The built program as the user runs it: headless with the options that switch the C32 demo on
// and open it, it writes the launcher's and the panel's PNG and exits 0; without the panel
// plug-in it names the failed step and exits non-zero; a second start ends with 0 while the
// first runs. And the command line itself.
#include "app/program/instancelock.h"
#include "app/program/programrun.h"
#include "app/tests/childprocess.h"
#include "platform/qxnet/qxnet.h"
#include "platform/qxnet/tests/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace Vantorin::QX;

namespace
{

namespace fs = std::filesystem;

// A guard against a program that never ends; a run takes a few seconds.
constexpr int kGiveUpMilliseconds = 120000;
constexpr int kLockPollMilliseconds = 20;
// A program asked to end by SIGTERM is gone within this time.
constexpr int kQuitMilliseconds = 5000;
// The user settings under XDG_CONFIG_HOME, and the key of the C32 demo panel's window place.
constexpr const char* kSettingsFile = "Vantorin/Consolo NX/Consolo NX.settings";
constexpr const char* kPanelWindowKey = "window_Korvia_C32NX_Demo=";
constexpr const char* kDemo = "Korvia C32NX";
constexpr const char* kPanelClass = "Korvia C32NX";
constexpr const char* kC32PanelClassId = "{BB9778E4-DF19-53E6-BCF3-8030F2435095}";
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Every folder of one run of this test program, under one parent: copies of the installed layout
// take about 200 MB each, so a run that passed removes them all; a failed one keeps them for a look.
const fs::path& runFolder()
{
    static const fs::path folder =
        fs::path(::testing::TempDir()) / ("consolo-runtests-" + std::to_string(::getpid()));
    return folder;
}

class RunFolderCleanup : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::error_code ignored;
        if (!::testing::UnitTest::GetInstance()->Failed())
            fs::remove_all(runFolder(), ignored);
    }
};

[[maybe_unused]] ::testing::Environment* const runFolderCleanup =
    ::testing::AddGlobalTestEnvironment(new RunFolderCleanup);

std::string freshFolder(const std::string& name)
{
    const fs::path folder = runFolder() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// One run of the program, its standard output and error on one pipe, without a display. The
// program closes its modules at the end, and their process-wide caches (meter curves, class
// registries), never destroyed on purpose, become unreachable then: no leak of the program's
// own. The in-process program tests look for leaks before that.
class Program : public Zyk::Test::ChildProcess
{
public:
    // changes: further environment changes, after the run's own (see ChildProcess).
    Program(const std::string& executable, const std::vector<std::string>& options,
            const std::string& runtimeFolder, const std::vector<std::string>& changes = {})
        : ChildProcess(executable, options, environment(runtimeFolder, changes), true)
    {
    }

    static std::vector<std::string> environment(const std::string& runtimeFolder,
                                                const std::vector<std::string>& changes)
    {
        std::vector<std::string> all{"XDG_RUNTIME_DIR=" + runtimeFolder, "DISPLAY", "WAYLAND_DISPLAY",
                                     "ASAN_OPTIONS=detect_leaks=0", "ZYK_FIREWIRE_SIMULATION"};
        all.insert(all.end(), changes.begin(), changes.end());
        return all;
    }

    // Everything the program wrote, once it ended; its exit status.
    int finish()
    {
        while (readFor(kGiveUpMilliseconds))
        {
        }
        const int status = wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Whether some process holds a flock on the file.
bool isFlocked(const std::string& path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

// A discovery port of this test program's own, above the network library tests' ports and
// the library's default: offsets from 0 to kPortsPerRun - 1.
constexpr int kPortsPerRun = 8;
std::string discoveryPort(int offset)
{
    return std::to_string(47300 + (::getpid() % 1000) * kPortsPerRun + offset);
}

std::vector<std::string> demoOptions(const std::string& snapshots, int portOffset)
{
    return {"--headless", "--loopback", "--discovery-port", discoveryPort(portOffset), "--demo",
            kDemo,        "--open",     kPanelClass,        "--snapshot-dir",          snapshots};
}

// Whether the kernel offers a FireWire port here (its device files).
bool hasFireWirePort()
{
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator("/dev", failed))
        if (entry.path().filename().string().starts_with("fw"))
            return true;
    return false;
}

bool isPng(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char head[sizeof(kPngSignature)] = {};
    file.read(reinterpret_cast<char*>(head), sizeof(head));
    return file && std::memcmp(head, kPngSignature, sizeof(head)) == 0 && fs::file_size(path) > 1000;
}

TEST(ProgramRunTest, HeadlessRunWithTheC32DemoWritesBothPngsAndExitsZero)
{
    const std::string snapshots = freshFolder("snapshots");
    Program program(ZYK_PROGRAM_PATH, demoOptions(snapshots, 0), freshFolder("runtime"));
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(), 0) << program.getOutput();
    for (const char* file : {ProgramRun::kLauncherPng, ProgramRun::kPanelPng})
    {
        const std::string path = snapshots + "/" + file;
        EXPECT_NE(program.getOutput().find(path + "\n"), std::string::npos) << program.getOutput();
        EXPECT_TRUE(isPng(path)) << path;
    }
    // The real bus: on a machine without a FireWire port the run says so plainly, once, with
    // nothing that reads like a failure, and goes on.
    if (!hasFireWirePort())
    {
        const std::string& output = program.getOutput();
        const size_t first = output.find("No FireWire bus on this computer\n");
        EXPECT_NE(first, std::string::npos) << output;
        EXPECT_EQ(output.find("No FireWire bus", first + 1), std::string::npos) << output;
        for (const char* alarming : {"FireWire: no bus", "cannot be opened", "not accessible"})
            EXPECT_EQ(output.find(alarming), std::string::npos) << alarming << "\n" << output;
    }
}

// GTK and the thirty-odd libraries it pulls in are loaded only for windows on a display, with
// the program's GTK front end: a run asked to be headless on a display maps none of them; a
// display that is named but not there loads the front end, which cannot start GTK on it, and the
// run goes on headless. The dynamic loader's own report (LD_DEBUG=files) names each file loaded.
TEST(ProgramRunTest, OnlyARunThatMayShowWindowsLoadsGtk)
{
    struct Case
    {
        const char* name;
        bool headlessOption;
        bool loadsGtk;
    };
    const Case cases[] = {{"headless-on-a-display", true, false}, {"display-not-there", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string snapshots = freshFolder(std::string(c.name) + "-shots");
        std::vector<std::string> options = demoOptions(snapshots, 6);
        if (!c.headlessOption)
            options.erase(std::find(options.begin(), options.end(), "--headless"));
        // No X server listens on display 65535's socket.
        Program program(ZYK_PROGRAM_PATH, options, freshFolder(std::string(c.name) + "-runtime"),
                        {"DISPLAY=:65535", "LD_DEBUG=files"});
        ASSERT_TRUE(program.started());
        ASSERT_EQ(program.finish(), 0) << program.getOutput();
        const std::string& output = program.getOutput();
        for (const char* file : {"consolo-gtk.so", "libgtk-3.so"})
            EXPECT_EQ(output.find(file) != std::string::npos, c.loadsGtk) << file;
        EXPECT_TRUE(isPng(snapshots + "/" + ProgramRun::kPanelPng));
    }
}

TEST(ProgramRunTest, HeadlessRunWithNetworkActivityWritesTheMonitorsPngToo)
{
    const std::string snapshots = freshFolder("activity");
    std::vector<std::string> options = demoOptions(snapshots, 3);
    options.push_back("--network-activity");
    Program program(ZYK_PROGRAM_PATH, options, freshFolder("runtime"));
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(), 0) << program.getOutput();
    const std::string path = snapshots + "/" + ProgramRun::kNetworkActivityPng;
    EXPECT_NE(program.getOutput().find(path + "\n"), std::string::npos) << program.getOutput();
    EXPECT_TRUE(isPng(path)) << path;
}

// The room analysis on the loopback driver, whose microphone input (a C32's input 44) plays the
// measurement server's noise back: the wizard's window is written beside the other two.
TEST(ProgramRunTest, HeadlessRunWithTheRoomAnalysisWritesTheWizardsPngToo)
{
    const std::string snapshots = freshFolder("roomanalysis");
    const std::string config = freshFolder("roomanalysis-config");
    fs::create_directories(config + "/Vantorin");
    std::ofstream(config + "/Vantorin/asiodrivers.conf")
        << "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n"
        << "[Vantorin Loopback]\nInputs = 45\nOutputs = 2\nInput44Output = 0\n";
    std::vector<std::string> options = demoOptions(snapshots, 0);
    options.push_back("--room-analysis");
    Program program(ZYK_PROGRAM_PATH, options, freshFolder("runtime"), {"XDG_CONFIG_HOME=" + config});
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.finish(), 0) << program.getOutput();
    for (const char* file : {ProgramRun::kRoomAnalysisPng, ProgramRun::kPanelPng})
    {
        const std::string path = snapshots + "/" + file;
        EXPECT_NE(program.getOutput().find(path + "\n"), std::string::npos) << program.getOutput();
        EXPECT_TRUE(isPng(path)) << path;
    }
}

// A room analysis the audio device cannot carry fails its step at once, with the text the
// wizard shows in place of the trace: no server and no choice, or a chosen driver without the
// C32's microphone input (44, counted from 0).
TEST(ProgramRunTest, HeadlessRoomAnalysisWithoutAUsableDeviceFailsItsStepAtOnce)
{
    struct Case
    {
        const char* what;
        const char* settings; // the settings file; null: none
        const char* failure;
    };
    const Case cases[] = {
        {"no JACK server, nothing chosen", nullptr,
         "step \"room analysis\" failed: No audio device: start a JACK server, or choose a driver in "
         "asiodrivers.conf"},
        {"a loopback with two inputs chosen",
         "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n[Vantorin Loopback]\nInputs = 2\nOutputs = 2\n",
         "step \"room analysis\" failed: Input 45 is not on Vantorin Loopback (it has 2 inputs)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string config = freshFolder("roomanalysis-nodevice-config");
        fs::create_directories(config + "/Vantorin");
        if (c.settings)
            std::ofstream(config + "/Vantorin/asiodrivers.conf") << c.settings;
        std::vector<std::string> options = demoOptions(freshFolder("roomanalysis-nodevice"), 0);
        options.push_back("--room-analysis");
        // A server name no JACK server answers to: none is found, whatever runs on this machine.
        Program program(ZYK_PROGRAM_PATH, options, freshFolder("runtime"),
                        {"XDG_CONFIG_HOME=" + config, "JACK_DEFAULT_SERVER=consolo-no-such-server"});
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.finish(), ProgramRun::kFailed);
        EXPECT_NE(program.getOutput().find(c.failure), std::string::npos) << program.getOutput();
    }
}

TEST(ProgramRunTest, WithoutThePanelPlugInTheRunNamesTheFailedStepAndExitsNonZero)
{
    // The program as installed, with an empty plug-in folder beside it.
    const fs::path layout = freshFolder("noplugin");
    const fs::path built = fs::path(ZYK_PROGRAM_PATH).parent_path();
    fs::copy_file(ZYK_PROGRAM_PATH, layout / "consolo");
    fs::create_directory_symlink(built / "consolo.theme", layout / "consolo.theme");
    fs::create_directory_symlink(built / "resources", layout / "resources");
    fs::create_directory(layout / "Plugins");
    fs::permissions(layout / "Plugins", fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    Program program((layout / "consolo").string(), demoOptions(freshFolder("nopluginshots"), 1),
                    freshFolder("noplugin-runtime"));
    ASSERT_TRUE(program.started());
    EXPECT_NE(program.finish(), 0);
    EXPECT_NE(program.getOutput().find("step \"enable demo\" failed"), std::string::npos)
        << program.getOutput();
    EXPECT_NE(program.getOutput().find("Plugins"), std::string::npos) << program.getOutput();
}

// A mistyped demo name is the user's slip, not a missing plug-in: the message lists the names
// the DEMO menu offers.
TEST(ProgramRunTest, AnUnknownDemoNameListsTheDemoMixersAndExitsNonZero)
{
    std::vector<std::string> options = demoOptions(freshFolder("unknown-demo-shots"), 2);
    *std::find(options.begin(), options.end(), std::string(kDemo)) = "Korvia C33";
    Program program(ZYK_PROGRAM_PATH, options, freshFolder("unknown-demo-runtime"));
    ASSERT_TRUE(program.started());
    EXPECT_NE(program.finish(), 0);
    const std::string& output = program.getOutput();
    EXPECT_NE(output.find("step \"enable demo\" failed: there is no demo mixer \"Korvia C33\"; the demo "
                          "mixers are \"Korvia C32NX\" and \"Korvia R32 NX\""),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Plugins folder?"), std::string::npos) << output;
}

// The program as installed, beside copies of its theme and of the panel plug-in with its theme
// and model documents, one file of which the test damages.
fs::path damagedLayout(const std::string& name, const std::string& file, const std::string& content)
{
    const fs::path layout = freshFolder(name);
    const fs::path built = fs::path(ZYK_PROGRAM_PATH).parent_path();
    fs::copy_file(ZYK_PROGRAM_PATH, layout / "consolo");
    fs::create_directory_symlink(built / "resources", layout / "resources");
    fs::copy(built / "consolo.theme", layout / "consolo.theme", fs::copy_options::recursive);
    fs::create_directory(layout / "Plugins");
    for (const char* part : {"korviapanel.so", "korviapanel.theme", "korviapanel.resources"})
        fs::copy(built / "Plugins" / part, layout / "Plugins" / part, fs::copy_options::recursive);
    std::ofstream(layout / file, std::ios::trunc) << content;
    for (const auto& entry : fs::recursive_directory_iterator(layout / "Plugins"))
        fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(layout / "Plugins", fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    return layout;
}

// A damaged model or plug-in theme fails the step that opens the panel, naming the file and
// the line; a damaged program theme ends the program before its launcher opens, naming them too.
TEST(ProgramRunTest, DamagedModelsAndThemesNameTheirFileAndLineAndExitNonZero)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* content;
        const char* step; // the failed step's line; null when the program ends before its steps
        const char* named;
    };
    const Case cases[] = {
        {"truncated-model", "Plugins/korviapanel.resources/quillondefs.xml",
         "<?xml version=\"1.0\"?>\n<qx:ComponentModel>\n  <qx:Templates>\n", "step \"open\" failed",
         "quillondefs.xml line 4:"},
        {"broken-plugin-theme", "Plugins/korviapanel.theme/theme.xml",
         "<Theme name=\"korviapanel\">\n  <Colors>\n", "step \"open\" failed",
         "korviapanel.theme/theme.xml:3:"},
        {"empty-program-theme", "consolo.theme/theme.xml", "", nullptr, "consolo.theme/theme.xml:1:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path layout = damagedLayout(c.name, c.file, c.content);
        Program program((layout / "consolo").string(),
                        demoOptions(freshFolder(std::string(c.name) + "-shots"), 1),
                        freshFolder(std::string(c.name) + "-runtime"));
        ASSERT_TRUE(program.started());
        EXPECT_NE(program.finish(), 0);
        const std::string& output = program.getOutput();
        if (c.step)
        {
            EXPECT_NE(output.find(c.step), std::string::npos) << output;
        }
        EXPECT_NE(output.find(c.named), std::string::npos) << output;
        EXPECT_EQ(output.find("Plugins folder?"), std::string::npos) << output;
    }
}

TEST(ProgramRunTest, APngThatCannotBeWrittenNamesTheSnapshotStepAndExitsNonZero)
{
    // A folder inside a regular file can be neither made nor written.
    const std::string blocker = freshFolder("blocked") + "/file";
    std::ofstream(blocker) << "not a folder";
    Program program(ZYK_PROGRAM_PATH, demoOptions(blocker + "/shots", 3), freshFolder("blocked-runtime"));
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.finish(), ProgramRun::kFailed) << program.getOutput();
    EXPECT_NE(program.getOutput().find("step \"snapshot\" failed"), std::string::npos) << program.getOutput();
}

TEST(ProgramRunTest, SecondStartWhileTheFirstRunsExitsZeroWithoutAWindow)
{
    const std::string runtime = freshFolder("single");
    Program first(ZYK_PROGRAM_PATH, {"--headless", "--loopback", "--discovery-port", discoveryPort(2)},
                  runtime);
    ASSERT_TRUE(first.started());
    // The first holds the lock once it decided to run; /proc/locks tells without taking it.
    const std::string lockFile = runtime + "/qxapp" + Zyk::InstanceLock::kExtension;
    bool held = false;
    for (int waited = 0; !held && waited < kGiveUpMilliseconds; waited += kLockPollMilliseconds)
    {
        held = isFlocked(lockFile);
        if (!held)
        {
            ASSERT_TRUE(first.readFor(kLockPollMilliseconds)) << first.getOutput();
        }
    }
    ASSERT_TRUE(held);

    const std::string snapshots = freshFolder("secondshots");
    Program second(ZYK_PROGRAM_PATH, demoOptions(snapshots, 1), runtime);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.finish(), 0) << second.getOutput();
    EXPECT_FALSE(fs::exists(snapshots + "/" + ProgramRun::kLauncherPng));
}

// The mixer's server is registered as announced, like a network mixer's: another process on
// the same discovery port (this test, through its own device network library) hears the C32
// that a running program serves from its simulated FireWire bus, as a FireWire server of
// another process. A second program's launcher lists such a server only when it is a network
// server, so it does not offer it.
TEST(ProgramRunTest, TheFireWireMixerOfARunningProgramIsAnnouncedToOtherProcesses)
{
    const std::string port = discoveryPort(3);
    Program first(ZYK_PROGRAM_PATH, {"--headless", "--loopback", "--discovery-port", port},
                  freshFolder("firewirefirst"),
                  {"HOME=" + freshFolder("firewirefirsthome"), "ZYK_FIREWIRE_SIMULATION=5363422099149364"});
    ASSERT_TRUE(first.started());

    INetworkManager* network = QXGetNetworkManager();
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.bindAddress = "127.0.0.1";
    settings.discoveryPort = uint16(std::stoi(port));
    network->setSettings(settings);
    QxTest::Recorder heard;
    network->addListener(&heard);
    ASSERT_EQ(network->start(), Zyk::kResultOk);
    // The program's output is drained meanwhile, so that it never waits on a full pipe.
    for (int waited = 0; waited < kGiveUpMilliseconds && !heard.find("Korvia C32NX/1");
         waited += kLockPollMilliseconds)
    {
        network->processPeriodic();
        first.readFor(kLockPollMilliseconds);
    }
    const QxTest::Recorder::Server* mixer = heard.find("Korvia C32NX/1");
    ASSERT_NE(mixer, nullptr) << first.getOutput();
    EXPECT_EQ(mixer->type, "AUD");
    EXPECT_EQ(mixer->flags & 0xF, kInterfaceFireWire);
    EXPECT_EQ(mixer->modelClassId, kC32PanelClassId);
    EXPECT_EQ(mixer->identifier, "5363422099149364");
    ServerInfo info;
    ASSERT_EQ(network->getServerInfo(&info, mixer->id), Zyk::kResultOk);
    EXPECT_EQ(info.infoFlags & kInfoFlagLocal, 0u);
    network->removeListener(&heard);
    network->stop();
    first.kill();
}

// A mixer on the network that answers every "Subscribe" with a tree nested deeper than a
// message may be, as a faulty firmware might.
class TooDeepMixer final : public IEventHandler
{
public:
    static constexpr int kLevels = 200;

    explicit TooDeepMixer(INetworkManager& network) : network(network)
    {
        tree = "{\"id\":\"Synchronize\",\"line\":";
        for (int i = 0; i < kLevels; ++i)
            tree += "{\"a\":";
        tree += "1" + std::string(kLevels + 1, '}');
    }

    int32 serverId = 0;
    int trees = 0;
    std::chrono::steady_clock::time_point firstTree;

    tresult handleEvent(void*, const Packet* packet) override
    {
        if (packet->code != kJsonMessage || packet->size != kBodyPacketWireSize)
            return Zyk::kResultOk;
        const auto* message = static_cast<const BodyPacket*>(packet);
        const std::string_view body(static_cast<const char*>(message->body), message->bodyLength);
        if (!message->body || body.find("\"Subscribe\"") == std::string_view::npos)
            return Zyk::kResultOk;
        if (trees++ == 0)
            firstTree = std::chrono::steady_clock::now();
        BodyPacket answer;
        answer.init(false, tree.data(), uint32(tree.size()));
        answer.sourceId = serverId;
        answer.destinationId = packet->sourceId;
        return network.send(&answer, kSendReliable);
    }

private:
    INetworkManager& network;
    std::string tree;
};

// The panel's one retry is refused again: the run ends at once, naming the reason, instead of
// waiting the minute for a tree that cannot come.
TEST(ProgramRunTest, ATreeTheDeviceSendsTooDeepEndsTheRunAtOnceWithTheReason)
{
    const std::string port = discoveryPort(2);
    INetworkManager* network = QXGetNetworkManager();
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.bindAddress = "127.0.0.1";
    settings.discoveryPort = uint16(std::stoi(port));
    network->setSettings(settings);
    ASSERT_EQ(network->start(), Zyk::kResultOk);
    TooDeepMixer mixer(*network);
    ServerDescriptor descriptor;
    descriptor.title = "Korvia C32NX/1";
    descriptor.type = "AUD";
    descriptor.modelClassId = kC32PanelClassId;
    descriptor.identifier = "C32-TOO-DEEP";
    ASSERT_EQ(network->addServer(&mixer.serverId, &mixer, &descriptor, kServerAnnounced), Zyk::kResultOk);

    Program program(ZYK_PROGRAM_PATH,
                    {"--headless", "--loopback", "--discovery-port", port, "--open", kPanelClass,
                     "--snapshot-dir", freshFolder("toodeepshots")},
                    freshFolder("toodeep-runtime"), {"HOME=" + freshFolder("toodeephome")});
    ASSERT_TRUE(program.started());
    // The mixer is served while the program runs; its output is drained meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMilliseconds);
    while (program.readFor(kLockPollMilliseconds) && std::chrono::steady_clock::now() < giveUp)
        network->processPeriodic();
    const auto ended = std::chrono::steady_clock::now();
    const int status = program.wait();
    network->removeServer(&mixer);
    network->stop();

    ASSERT_TRUE(WIFEXITED(status)) << program.getOutput();
    EXPECT_EQ(WEXITSTATUS(status), 2) << program.getOutput();
    EXPECT_NE(program.getOutput().find(
                  "step \"synchronise\" failed: the device's tree was refused: nested too deep"),
              std::string::npos)
        << program.getOutput();
    EXPECT_EQ(mixer.trees, 2) << "the panel's subscription and its one retry";
    ASSERT_GE(mixer.trees, 1);
    EXPECT_LT(ended - mixer.firstTree, std::chrono::seconds(5));
}

struct OptionCase
{
    std::vector<const char*> arguments;
    bool headless;
    bool snapshotAndExit;
    std::string demo;
    std::string open;
    int discoveryPort;
    bool valid;
};

namespace
{

// SIGTERM to a program whose C32 demo panel is open (the run prints the panel's PNG once it is
// synchronised and goes on): the program quits as FILE -> Quit does, so it is gone within
// kQuitMilliseconds with 0, and the settings file it wrote keeps the panel's window.
void expectSigtermQuitsKeepingThePanel(const std::string& name, std::vector<std::string> options,
                                       std::vector<std::string> environment)
{
    const std::string snapshots = freshFolder(name + "shots");
    const std::string config = freshFolder(name + "config");
    options.insert(options.end(), {"--keep-running", "--snapshot-dir", snapshots});
    environment.push_back("XDG_CONFIG_HOME=" + config);
    Program program(ZYK_PROGRAM_PATH, options, freshFolder(name + "runtime"), environment);
    ASSERT_TRUE(program.started());
    const std::string panelLine = snapshots + "/" + ProgramRun::kPanelPng + "\n";
    const auto started = std::chrono::steady_clock::now();
    while (program.getOutput().find(panelLine) == std::string::npos)
    {
        ASSERT_TRUE(program.readFor(kLockPollMilliseconds)) << program.getOutput();
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kGiveUpMilliseconds));
    }

    program.sendSignal(SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    while (program.readFor(kLockPollMilliseconds) &&
           std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(kQuitMilliseconds))
    {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(kQuitMilliseconds))
        << program.getOutput();
    EXPECT_EQ(program.finish(), 0) << program.getOutput();
    std::ifstream file(config + "/" + kSettingsFile);
    const std::string settings((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(settings.find(kPanelWindowKey), std::string::npos) << settings;
}

} // namespace

TEST(ProgramSignalTest, SigtermEndsAHeadlessRunWithItsPanelOpenAsQuitDoes)
{
    expectSigtermQuitsKeepingThePanel("sigterm",
                                      {"--headless", "--loopback", "--discovery-port", discoveryPort(4),
                                       "--demo", kDemo, "--open", kPanelClass},
                                      {});
}

// Run by its own test under Xvfb (ZYK_TEST_ON_XVFB, app/tests/CMakeLists.txt): the program's
// real GTK windows.
TEST(ProgramSignalTest, SigtermEndsARunWithGtkWindowsAndItsPanelOpenAsQuitDoes)
{
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("ZYK_TEST_ON_XVFB") || !display)
        GTEST_SKIP() << "runs under Xvfb only";
    expectSigtermQuitsKeepingThePanel(
        "sigtermgtk",
        {"--snapshot-and-exit", "--loopback", "--discovery-port", discoveryPort(5), "--demo", kDemo, "--open",
         kPanelClass},
        {std::string("DISPLAY=") + display, "GDK_BACKEND=x11", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"});
}

TEST(ProgramOptionsTest, CommandLinesReadAsTheyAreWritten)
{
    const OptionCase cases[] = {
        {{}, false, false, "", "", 0, true},
        {{"--headless"}, true, false, "", "", 0, true},
        {{"/restart"}, false, false, "", "", 0, true},
        {{"--snapshot-and-exit", "--demo", kDemo, "--open", kPanelClass},
         false,
         true,
         kDemo,
         kPanelClass,
         0,
         true},
        {{"--discovery-port", "40000"}, false, false, "", "", 40000, true},
        {{"--discovery-port", "70000"}, false, false, "", "", 0, false},
        {{"--discovery-port", "12ab"}, false, false, "", "", 0, false},
        {{"--demo"}, false, false, "", "", 0, false},
        {{"--frobnicate"}, false, false, "", "", 0, false},
    };
    for (const OptionCase& entry : cases)
    {
        std::vector<const char*> argv{"consolo"};
        argv.insert(argv.end(), entry.arguments.begin(), entry.arguments.end());
        const ProgramOptions options = ProgramOptions::parse(int(argv.size()), argv.data());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        EXPECT_EQ(options.error.empty(), entry.valid) << options.error;
        if (!entry.valid)
            continue;
        EXPECT_EQ(options.headless, entry.headless);
        EXPECT_EQ(options.snapshotAndExit, entry.snapshotAndExit);
        EXPECT_EQ(options.demo, entry.demo);
        EXPECT_EQ(options.open, entry.open);
        EXPECT_EQ(options.discoveryPort, entry.discoveryPort);
    }
}

} // namespace
