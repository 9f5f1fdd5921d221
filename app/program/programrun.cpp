/*
 * Reads the command line into options and carries them out as a state machine on a main-loop
 * timer. begin picks the first step and starts the timer; onTimer then falls through from a
 * finished step to the next within one tick, and returns to wait when something is not ready yet.
 * Failures that end the run go through fail, and a finished snapshot run goes through finish; both
 * stop the timer and leave the loop with an exit code. The opened entry links the later steps,
 * which reach its panel, window and measurement server through it.
 */
#include "app/program/programrun.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/launcher/sonalyxservermanager.h"
#include "app/measurement/sonalyxservercomponent.h"
#include "app/program/qxapplication.h"
#include "app/programnames.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "framework/components/application/alert.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zykgui/windows/windowhost.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

constexpr const char* kUsage =
    "Usage: consolo [options]\n"
    "  --headless             no windows on a display (the same when there is no display)\n"
    "  --demo <name>          switch the demo mixer of that name on (its DEMO menu entry)\n"
    "  --open <panel class>   open the first listed device of that panel class\n"
    "  --snapshot-and-exit    once the opened panel is synchronised, write launcher.png and\n"
    "                         panel.png, print their paths and end (what --headless does)\n"
    "  --snapshot-dir <dir>   the folder of the PNGs (default: a new folder in $TMPDIR or /tmp)\n"
    "  --keep-running         go on after the snapshots until the program is quit\n"
    "  --loopback             discovery and sessions stay on this computer\n"
    "  --discovery-port <n>   the UDP port of the discovery\n"
    "  --network-activity     open the Network Activity window first; its snapshot is\n"
    "                         networkactivity.png\n"
    "  --room-analysis        once the opened panel is synchronised, open its room analysis,\n"
    "                         play the noise and analyse; its snapshot is roomanalysis.png\n"
    "  --help                 this text\n";

// The process's window host as it was, with the windows it makes while the run lasts remembered
// by their titles, so that the run finds a window that a plug-in opens.
class WindowRecorder final : public WindowHost
{
public:
    // inner is bound before the body runs, so it refers to the host that was current until this
    // object takes its place.
    WindowRecorder() : inner(GetWindowHost()) { SetWindowHost(this); }
    ~WindowRecorder() override { SetWindowHost(&inner); }

    SharedPtr<Window> createWindow(View* content, const std::string& title) override
    {
        SharedPtr<Window> window = inner.createWindow(content, title);
        // Only a raw pointer is kept, so recording does not prolong a window's life; dismiss has
        // to take the entry out again.
        if (window)
            made.emplace_back(title, window.get());
        return window;
    }
    void present(Window& window) override { inner.present(window); }
    void dismiss(Window& window) override
    {
        // The entry goes before the inner host acts, so find cannot return a window that is being
        // dismissed.
        std::erase_if(made, [&](const auto& entry) { return entry.second == &window; });
        inner.dismiss(window);
    }
    Window* find(const std::string& title) const
    {
        // Titles need not be unique: the earliest window made under the title and not yet
        // dismissed is returned.
        for (const auto& [made_title, window] : made)
            if (made_title == title)
                return window;
        return nullptr;
    }

private:
    WindowHost& inner;
    std::vector<std::pair<std::string, Window*>> made; // held by their managers until dismissed
};

// A new folder for the PNGs: $TMPDIR (else /tmp)/consolo-XXXXXX.
std::string makeSnapshotFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, which is why the
    // pattern is copied into a writable buffer with its own terminating zero. If it fails, the
    // empty result is reported by writeSnapshots.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/consolo-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// Searches the registered classes for an exact name within the control panel category. The first
// match wins, and classId is left as it was when there is none.
bool findPanelClass(const std::string& name, UIDBytes& classId)
{
    IPlugInManager& plugIns = GetPlugInManager();
    for (int32 i = 0; i < plugIns.countClasses(); ++i)
    {
        ClassDesc description;
        if (plugIns.getClassDescription(description, i) &&
            description.category == ControlPanelManager::kControlPanelCategory &&
            MutableCString(description.name, kEncodingUTF8).str() == name)
        {
            classId = description.classID;
            return true;
        }
    }
    return false;
}

// What an instance of the panel class says about opening; empty when it opens.
std::string whyPanelsCannotOpen(const UIDBytes& classId)
{
    IControlPanel* made = nullptr;
    // A class that cannot be instantiated gives an empty text too, so the caller keeps waiting for
    // an entry until the deadline.
    if (GetPlugInManager().createInstance(classId, IControlPanel::iid, reinterpret_cast<void**>(&made)) !=
            kResultOk ||
        !made)
        return {};
    // The text is held in a string of its own before the instance it came from is released.
    const std::string reason = ControlPanelItem::openFailureOf(*made);
    GetPlugInManager().releaseInstance(made);
    return reason;
}

} // namespace

ProgramOptions ProgramOptions::parse(int argc, const char* const* argv)
{
    ProgramOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--headless")
            options.headless = true;
        else if (option == "--snapshot-and-exit")
            options.snapshotAndExit = true;
        else if (option == "--keep-running")
            options.keepRunning = true;
        else if (option == "--loopback")
            options.loopback = true;
        else if (option == "--help")
            options.help = true;
        else if (option == "--network-activity")
            options.networkActivity = true;
        else if (option == "--room-analysis")
            options.roomAnalysis = true;
        else if (option == "/restart")
            continue;
        else if ((option == "--demo" || option == "--open" || option == "--snapshot-dir" ||
                  option == "--discovery-port") &&
                 hasValue)
        {
            const std::string value = argv[++i];
            if (option == "--demo")
                options.demo = value;
            else if (option == "--open")
                options.open = value;
            else if (option == "--snapshot-dir")
                options.snapshotDir = value;
            else
            {
                char* end = nullptr;
                const long port = std::strtol(value.c_str(), &end, 10);
                // The check of *end turns down trailing text such as "80x". An empty value parses
                // as 0 and strtol clamps an overflowing one to the limits of long, so the range
                // check catches both, and the cast to int32 below loses nothing.
                if (*end != 0 || port <= 0 || port > 65535)
                    options.error =
                        "--discovery-port needs a port number from 1 to 65535, not \"" + value + "\"";
                else
                    options.discoveryPort = int32(port);
            }
        }
        else if (options.error.empty())
            options.error = hasValue || option.rfind("--", 0) != 0
                                ? "unknown option \"" + option + "\""
                                : "option \"" + option + "\" needs a value";
    }
    return options;
}

const char* ProgramOptions::usage()
{
    return kUsage;
}

ProgramRun::ProgramRun(const ProgramOptions& options) : options(options) {}

// The loop was given this object's address as a timer task, so the task must be withdrawn before
// the object goes.
ProgramRun::~ProgramRun()
{
    stopTimer();
}

// May be called repeatedly: onTimer often stops the timer before finish does so again, and the
// flag keeps the removal to once per start.
void ProgramRun::stopTimer()
{
    if (timerRunning)
        GetMainLoop().removeTimerTask(this);
    timerRunning = false;
}

bool ProgramRun::begin()
{
    // Only a demo or a panel gives the timer something to do; the network activity and the room
    // analysis are extras to such a run and start nothing alone.
    if (options.demo.empty() && options.open.empty())
        return false;
    // One deadline covers the demo, the listing of the device and the synchronising together;
    // opening the panel does not renew it.
    deadline = GetMainLoop().getTicks() + uint64(kSyncTimeoutMs);
    step = options.demo.empty() ? kFindEntry : kEnableDemo;
    // The recorder sees only windows made after it is installed, so it has to be in place before
    // the panel's module opens its own.
    if (options.roomAnalysis)
        windowRecorder = std::make_unique<WindowRecorder>();
    // The steps run from the loop, which a failure ends.
    GetMainLoop().addTimerTask(this, kTickMs);
    timerRunning = true;
    return true;
}

// Fills a fresh menu through the application, then invokes the entry whose UTF-8 title equals the
// requested name. On false the run has already been ended by fail, so the caller just returns.
bool ProgramRun::enableDemo()
{
    auto* application = unknown_cast<QXApplication>(static_cast<IObject*>(Application::getApplication()));
    IContextMenu* made = nullptr;
    if (!application || GetPlugInManager().createInstance(kMenuClassID, IContextMenu::iid,
                                                          reinterpret_cast<void**>(&made)) != kResultOk)
    {
        fail("enable demo", "the DEMO menu cannot be made");
        return false;
    }
    auto menu = SharedPtr<IContextMenu>::adopt(made);
    application->extendMenu(menu.get(), CString(QXApplication::kDemoMenu));
    UnknownPtr<IMenu> entries{menu.get()};
    std::string names;
    // A menu without the IMenu interface counts as empty and ends in the message about a missing
    // entry below.
    const int32 count = entries ? entries->countItems() : 0;
    for (int32 i = 0; i < count; ++i)
    {
        const std::string title = String(entries->getItemTitle(i)).toUtf8();
        if (title == options.demo)
        {
            if (entries->invokeItem(i, false))
                return true;
            fail("enable demo", "the demo mixer \"" + options.demo + "\" cannot be started");
            return false;
        }
        // Builds a readable list for the error text: three entries A, B and C become "A", "B" and
        // "C", with a comma before the middle one and "and" before the last.
        names += (names.empty() ? "\"" : i + 1 == count ? " and \"" : ", \"") + title + "\"";
    }
    // Without any entry no plug-in offers a demo; otherwise the name was mistyped.
    if (names.empty())
        fail("enable demo", "the DEMO menu has no entry \"" + options.demo +
                                "\" (is the panel plug-in in the Plugins folder?)");
    else
        fail("enable demo", "there is no demo mixer \"" + options.demo + "\"; the demo mixers are " + names);
    return false;
}

// Searches the launcher's current list on each call, so a device that has gone is noticed. Null
// can mean no launcher yet, a class that is not installed or no matching device; with several
// devices of the class the first listed is taken.
ControlPanelItem* ProgramRun::findEntry() const
{
    ControlPanelManager* launcher = QXApplication::peekLauncher();
    UIDBytes classId;
    if (!launcher || !findPanelClass(options.open, classId))
        return nullptr;
    for (int32 i = 0; i < launcher->countItems(); ++i)
    {
        ControlPanelItem* item = launcher->getItem(i);
        if (item && item->getDescription() && UIDBytes(item->getDescription()->getModelClassId()) == classId)
            return item;
    }
    return nullptr;
}

bool ProgramRun::openNetworkActivity()
{
    const CommandMsg command{CString("View"), CString("Network Activity"), nullptr, 0};
    // The command being accepted is not enough: the window must also be findable right after it,
    // or the step fails.
    if (GetCommandTable().interpretCommand(command, ICommandTable::kExecute) &&
        ProgramWindows::instance().find(kNetworkActivityWindow))
        return true;
    fail("network activity",
         "no window opens by the command View/Network Activity (is the monitor plug-in in "
         "the Plugins folder?)");
    return false;
}

void ProgramRun::onTimer()
{
    // Lateness is looked at only where a step is still waiting; a step that finds itself ready on
    // this tick moves on.
    const bool late = GetMainLoop().getTicks() > deadline;
    if (options.networkActivity && !activityOpened)
    {
        // Before the demo starts, so that its whole traffic is listed.
        activityOpened = true;
        // activityOpened is already set, so later ticks do not repeat the command.
        if (!openNetworkActivity())
            return;
    }
    if (step == kEnableDemo)
    {
        if (!enableDemo())
            return;
        // With a demo but no panel the run is over here: the timer stops, no snapshots are
        // written, exitCode stays -1 and the loop goes on.
        step = options.open.empty() ? kRunning : kFindEntry;
        if (step == kRunning)
            return stopTimer();
    }
    if (step == kFindEntry)
    {
        UIDBytes classId;
        // A class that is not installed fails on the first tick that gets here; only a device that
        // is not listed yet is waited for.
        if (!findPanelClass(options.open, classId))
            return fail("open", "no control panel class \"" + options.open + "\" is installed");
        opened = findEntry();
        // The probe creates a panel instance, so classProbed limits it to one try instead of one
        // on each 20 ms tick.
        if (!opened && !classProbed)
        {
            // A module without its theme lists no entries: its panel class says why.
            classProbed = true;
            const std::string reason = whyPanelsCannotOpen(classId);
            if (!reason.empty())
                return refuseOpen("Cannot open " + options.open + ": " + reason, true);
        }
        if (!opened)
            return late ? fail("open", "no device of \"" + options.open + "\" was listed within 60 s")
                        : void();
        opened->open();
        // A refusal shows as no panel together with a failure text. Without a text the run goes on
        // to the synchronising step, which decides.
        if (!opened->getPanel() && !opened->getOpenFailure().empty())
            return refuseOpen(opened->getOpenFailure(), false);
        step = kWaitSync;
    }
    if (step == kWaitSync)
    {
        // The launcher holds the entry and may have dropped it since the last tick, so opened is
        // compared with a fresh search before it is dereferenced. The second test covers both
        // being null, which would compare equal.
        if (findEntry() != opened || !opened)
            return fail("synchronise", "the device's entry went away");
        // A tree refused again will not come by waiting for it.
        if (const std::string refusal = opened->getSyncRefusal(); !refusal.empty())
            return fail("synchronise", "the device's tree was refused: " + refusal);
        const int32 state = opened->getSyncState();
        if (state == IControlPanel::kSyncFailed)
            return fail("synchronise", "the device refused the panel");
        if (state != IControlPanel::kSyncCompleted)
            return late ? fail("synchronise", "the panel did not reach sync state 2 within 60 s") : void();
        // The room analysis comes before the snapshots so that its window can be among them.
        // Without either, the panel is left open and the run has nothing more to do.
        step = options.roomAnalysis ? kRoomAnalysis : options.takesSnapshots() ? kSnapshot : kRunning;
        if (step == kRunning)
            stopTimer();
        // Synchronising may have used up most of the first 60 s, so the analysis gets a deadline
        // of its own.
        if (step == kRoomAnalysis)
            deadline = GetMainLoop().getTicks() + uint64(kSyncTimeoutMs);
    }
    if (step == kRoomAnalysis)
    {
        // A device the analysis cannot run on ends the step at once, with the wizard's text.
        SonalyxServerComponent* server = findServer();
        // Status text counts only while the wizard is active; before that the button may not have
        // taken effect yet.
        if (server && server->isWizardActive() && !server->getAudioStatus().empty())
            return fail("room analysis", server->getAudioStatus());
        if (!runRoomAnalysis())
            return late ? fail("room analysis", "the room analysis did not show a trace within 60 s")
                        : void();
        step = options.takesSnapshots() ? kSnapshot : kRunning;
        if (step == kRunning)
            stopTimer();
    }
    if (step == kSnapshot)
    {
        // Writing lets the GUI draw, which may run this timer again: it is stopped first.
        stopTimer();
        // On false, writeSnapshots has already ended the run through fail, so nothing is left to
        // do here.
        if (writeSnapshots())
        {
            if (options.keepRunning)
                step = kRunning;
            else
                finish(0);
        }
    }
}

Window* ProgramRun::findRoomAnalysisWindow() const
{
    // The header knows the member only as a WindowHost because the recorder's type is local to
    // this file. begin is the one place that fills it, and with a WindowRecorder, so the cast
    // holds.
    return windowRecorder ? static_cast<WindowRecorder&>(*windowRecorder).find(kRoomAnalysisTitle) : nullptr;
}

// Looked up anew on each call, so no server pointer is carried from one tick to the next.
SonalyxServerComponent* ProgramRun::findServer() const
{
    SonalyxServerManager* servers = SonalyxServerManager::peekInstance();
    return servers && opened ? servers->findServer(opened) : nullptr;
}

// Advances by at most one phase per call and returns false until the trace has run long enough.
// Phase 0 presses the panel's button, 1 waits for the wizard and sets its level page, 2 lets the
// noise play, 3 waits for the trace to start and 4 lets it build up. The state lives in
// analysisPhase and phaseStart, so the loop runs freely between calls.
bool ProgramRun::runRoomAnalysis()
{
    IControlPanel* panel = opened ? opened->getPanel() : nullptr;
    SonalyxServerComponent* server = findServer();
    if (!panel || !server)
        return false;
    const uint64 now = GetMainLoop().getTicks();
    // A parameter the server does not have is passed over silently; its absence can show only
    // later, as a phase that does not complete.
    auto setOnServer = [server](const char* name, double value)
    {
        if (IParameter* parameter = server->findParameter(CString(name)))
            parameter->setValue(Variant(value), true);
    };
    if (analysisPhase == 0)
    {
        // The panel's measurement client is linked once the panel says the measurement serves.
        Variant available;
        UnknownPtr<IObject> object{panel};
        if (!object || !object->getProperty(available, CString("isSonalyxAvailable")) ||
            available.asInt() == 0)
            return false;
        // A missing controller or button is treated as not ready yet: the next tick tries again,
        // until the deadline ends the step.
        UnknownPtr<IController> global{UnknownPtr<IController>(panel)
                                           ? UnknownPtr<IController>(panel)->getObject(CString("global"))
                                           : nullptr};
        IParameter* button = global ? global->findParameter(CString(kRoomAnalysisButton)) : nullptr;
        if (!button)
            return false;
        // A click: a button the mixer still shows on from an earlier session goes off first.
        Variant shown;
        button->getValue(shown);
        if (shown.asInt() != 0)
            button->setValue(Variant(int32(0)), true);
        button->setValue(Variant(int32(1)), true);
        analysisPhase = 1;
        return false;
    }
    if (analysisPhase == 1)
    {
        // The press is not assumed to work at once; the page is set only when the server reports
        // the wizard active.
        if (!server->isWizardActive())
            return false;
        // The wizard's level page plays the noise; the user raises its level.
        setOnServer("currentTab", 0);
        setOnServer("currentPage", 2);
        setOnServer("generatorGain", 0.5);
        analysisPhase = 2;
        phaseStart = now;
        return false;
    }
    if (analysisPhase == 2)
    {
        // If phase 2 began at tick 10000, Analyze is pressed on the first timer call at or after
        // 11500.
        if (now < phaseStart + uint64(kNoiseLeadMs))
            return false;
        setOnServer("analyze", 1);
        analysisPhase = 3;
        phaseStart = now;
        return false;
    }
    // Reached in phases 3 and 4, so a trace that stops while it builds up is handled like one that
    // did not start.
    if (!server->getTransferFunction().isRunning())
    {
        // A failed delay measurement starts no trace: Analyze again.
        if (now >= phaseStart + uint64(kTraceMs))
        {
            // Analyze is switched off here and on again by phase 2, after another 1500 ms of
            // noise. With the 3000 ms waited first, tries are at least 4.5 s apart.
            setOnServer("analyze", 0);
            analysisPhase = 2;
            phaseStart = now;
        }
        return false;
    }
    // On the first call that finds the trace running the clock restarts, so the 3000 ms below
    // count from the trace and not from the press of Analyze, which the delay measurement follows.
    if (analysisPhase == 3)
    {
        analysisPhase = 4;
        phaseStart = now;
    }
    // The window is required as well, because writeSnapshots fails the run when it cannot find it.
    return now >= phaseStart + uint64(kTraceMs) && findRoomAnalysisWindow() != nullptr;
}

void ProgramRun::refuseOpen(const std::string& reason, bool showAlert)
{
    // With windows on a display the alert tells the user, and the program goes on.
    if (options.takesSnapshots())
        return fail("open", reason);
    std::fprintf(stderr, "consolo: %s\n", reason.c_str());
    // The alert runs a loop of its own in which this run's timer would fire again and open (and
    // refuse) once more, stacking alerts: the run is done before the alert shows.
    step = kRunning;
    stopTimer();
    if (showAlert)
        Alert::error(String::fromUTF8(reason.c_str()));
}

bool ProgramRun::writeSnapshots()
{
    std::string folder = options.snapshotDir.empty() ? makeSnapshotFolder() : options.snapshotDir;
    // The result is not checked, as the folder may well exist already. mkdir makes only the last
    // part of the path; if a folder above it is missing, the first PNG cannot be written and that
    // is reported.
    if (!options.snapshotDir.empty())
        ::mkdir(folder.c_str(), 0755);
    if (folder.empty())
    {
        fail("snapshot", "no folder for the PNGs can be made");
        return false;
    }
    std::printf("snapshots: %s\n", folder.c_str());
    ProgramWindows& windows = ProgramWindows::instance();
    // A window that was not found stays in the list as null and is reported in the loop below,
    // under the name of its file.
    std::vector<std::pair<ProgramWindow*, const char*>> shots = {
        {windows.find(ProgramNames::kLauncherWindow), kLauncherPng},
        {opened ? opened->getWindow() : nullptr, kPanelPng}};
    if (options.networkActivity)
        shots.emplace_back(windows.find(kNetworkActivityWindow), kNetworkActivityPng);
    // Handled apart from the list because this is a plain Window from the recorder, not a
    // ProgramWindow. It is written first, so its path also comes first in snapshots and in the
    // printed lines.
    if (options.roomAnalysis)
    {
        const std::string path = folder + "/" + kRoomAnalysisPng;
        Window* window = findRoomAnalysisWindow();
        if (!window || !windows.writePng(*window, path))
        {
            fail("snapshot", "cannot write " + path);
            return false;
        }
        snapshots.push_back(path);
        std::printf("%s\n", path.c_str());
    }
    for (const auto& [window, file] : shots)
    {
        const std::string path = folder + "/" + file;
        if (!window)
        {
            fail("snapshot", std::string("there is no window for ") + file);
            return false;
        }
        if (!windows.writePng(window, path))
        {
            fail("snapshot", "cannot write " + path);
            return false;
        }
        // A path is recorded only once its file is written; after a failure the list still names
        // those written before it.
        snapshots.push_back(path);
        std::printf("%s\n", path.c_str());
    }
    // Output to a pipe is buffered, and with --keep-running the program may go on for long, so the
    // paths are pushed out now for whoever reads them.
    std::fflush(stdout);
    return true;
}

void ProgramRun::fail(const std::string& stepName, const std::string& reason)
{
    failure = stepName + ": " + reason;
    std::fprintf(stderr, "consolo: step \"%s\" failed: %s\n", stepName.c_str(), reason.c_str());
    // Set before finish, which turns any other step into kDone and would hide the failure.
    step = kFailedStep;
    finish(kFailed);
}

void ProgramRun::finish(int32 code)
{
    stopTimer();
    if (step != kFailedStep)
        step = kDone;
    // Stored before the loop is told to end, so getExitCode already has the code when the loop
    // returns.
    exitCode = code;
    GetDesktop().exitLoop(code);
}

} // namespace Vantorin::QX
