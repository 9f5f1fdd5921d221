// The program's command line and what it asks the program to do once the launcher is open.
//
// ProgramOptions: "--headless" (no windows on a display), "--demo <name>" (switch that demo
// mixer on, as its "DEMO" menu entry does), "--open <panel class name>" (open the first
// listed entry whose model is that panel class, as a click on the entry does),
// "--snapshot-and-exit" (once the opened panel is synchronised, write "launcher.png" and
// "panel.png" and end), "--keep-running" (go on after the snapshots, headless too, until the
// program is quit), "--snapshot-dir <folder>" (where; else a new folder under $TMPDIR or
// /tmp), "--loopback" (discovery and sessions stay on this computer), "--discovery-port <n>" and
// "--network-activity" (open the "Network Activity" window by its command first, and write
// "networkactivity.png" with the other two) and "--room-analysis" (once the opened panel is
// synchronised and linked to its mixer's measurement server, press the panel's ROOM ANALYSIS
// button, play the noise on the wizard's level page and analyse, as a user does; write
// "roomanalysis.png" of the wizard's window with the other two).
//
// ProgramRun: carries those requests out on the main loop's timer, through the same menu
// entries and list entries the user chooses: switch the demo on, wait until the entry is
// listed, open it, wait until its panel is synchronised, then (headless, or asked to) write
// the two PNGs, print their paths and end the loop with 0. A step that fails, or a panel that
// is not synchronised within 60 s, ends the loop with kFailed and a line naming the step. A
// panel that cannot be opened (a damaged model or theme) is such a failure of "open" when the
// run takes snapshots; otherwise its line goes to stderr beside an alert and the program goes
// on. A module whose theme cannot be read lists no entries, so its panel class is asked once.
// The room analysis's window is a window of the panel's module: the run finds it among the
// windows that the process's window host makes while it runs. An audio device the analysis
// cannot run on (none, or one without the microphone's port) fails "room analysis" at once with
// the text the wizard shows. Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"

#include <memory>
#include <string>
#include <vector>

namespace Zyk
{
class Window;
class WindowHost;
} // namespace Zyk

namespace Vantorin::QX
{

class ControlPanelItem;
class SonalyxServerComponent;

struct ProgramOptions
{
    bool headless = false;
    bool snapshotAndExit = false;
    bool loopback = false;
    bool help = false;
    bool networkActivity = false;
    bool roomAnalysis = false;
    bool keepRunning = false;
    Zyk::int32 discoveryPort = 0; // 0: the library's own
    std::string demo;
    std::string open;
    std::string snapshotDir;
    std::string error; // the first problem with the command line; empty when none

    // argv[0] is the program. "/restart" (a relaunch) is taken and ignored.
    static ProgramOptions parse(int argc, const char* const* argv);
    static const char* usage();
    // Whether the run writes the PNGs and ends once the panel is synchronised.
    bool takesSnapshots() const { return headless || snapshotAndExit; }
};

class ProgramRun final : public Zyk::Uncounted<Zyk::ITimerTask>
{
public:
    static constexpr Zyk::int64 kSyncTimeoutMs = 60000;
    static constexpr Zyk::int32 kTickMs = 20;
    static constexpr Zyk::int32 kFailed = 2;
    static constexpr const char* kLauncherPng = "launcher.png";
    static constexpr const char* kPanelPng = "panel.png";
    static constexpr const char* kNetworkActivityPng = "networkactivity.png";
    static constexpr const char* kRoomAnalysisPng = "roomanalysis.png";
    // The title of the panel's room-analysis window, and the button of its editor that opens it
    // (a parameter of the panel's "global" controller).
    static constexpr const char* kRoomAnalysisTitle = "Room Analysis";
    static constexpr const char* kRoomAnalysisButton = "sonalyxwizardactive";
    // The noise plays this long before the analysis starts, and the traces come this long
    // before the snapshot.
    static constexpr Zyk::int64 kNoiseLeadMs = 1500;
    static constexpr Zyk::int64 kTraceMs = 3000;
    // The window the network monitor's theme opens by the command View/Network Activity.
    static constexpr const char* kNetworkActivityWindow = "NetworkActivity";

    enum Step
    {
        kIdle,
        kEnableDemo,
        kFindEntry,
        kWaitSync,
        kRoomAnalysis,
        kSnapshot,
        kRunning, // the panel is open; the user quits
        kDone,
        kFailedStep
    };

    // headless: the windows are offscreen, so the run ends after its snapshots.
    explicit ProgramRun(const ProgramOptions& options);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the steps the options ask for; false when they ask for none.
    bool begin();

    Step getStep() const { return step; }
    const std::string& getFailure() const { return failure; }
    const std::vector<std::string>& getSnapshots() const { return snapshots; }
    // The code the loop ended with (0, kFailed); -1 while the run goes on.
    Zyk::int32 getExitCode() const { return exitCode; }
    ControlPanelItem* getOpenedItem() const { return opened; }

    void onTimer() override;

private:
    ProgramOptions options;
    Step step = kIdle;
    Zyk::uint64 deadline = 0;
    std::string failure;
    std::vector<std::string> snapshots;
    Zyk::int32 exitCode = -1;
    ControlPanelItem* opened = nullptr; // listed by the launcher, which holds it
    bool timerRunning = false;
    bool activityOpened = false;
    bool classProbed = false;
    // The room analysis's phases: the button pressed, the noise playing, analysing.
    Zyk::int32 analysisPhase = 0;
    Zyk::uint64 phaseStart = 0;
    std::unique_ptr<Zyk::WindowHost> windowRecorder;

    bool enableDemo();
    bool openNetworkActivity();
    // One step of the room analysis; true once it is done (the run goes on).
    bool runRoomAnalysis();
    // The measurement server of the opened device, or null.
    SonalyxServerComponent* findServer() const;
    Zyk::Window* findRoomAnalysisWindow() const;
    ControlPanelItem* findEntry() const;
    bool writeSnapshots();
    void fail(const std::string& stepName, const std::string& reason);
    // A panel that cannot be opened: the step fails when the run takes snapshots; else the
    // reason goes to stderr (and an alert, when no entry showed one) and the program goes on.
    void refuseOpen(const std::string& reason, bool showAlert);
    void finish(Zyk::int32 code);
    void stopTimer();
};

} // namespace Vantorin::QX
