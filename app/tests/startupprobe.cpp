// A small program built like the real one for the start-up tests: it makes its application,
// runs ApplicationStartup and writes one line to standard output for every step it sees, so a
// test that starts it as a process of its own can check the order of a whole run.
//
// ZYK_PROBE_MODE chooses what the first window does once the loop runs:
//   "quit"     sends "RequestQuit" to the application's atom, which ends the run loop
//   "restart"  sends "RequestRestart" with a second argument 1 (no question), so the program
//              ends and starts again with "/restart"
//   "hold"     writes "running" and waits until it is killed
// Started with arguments (the relaunch gives "/restart") it reports them and runs as "quit",
// each line marked "[relaunched] ".
#include "app/program/applicationstartup.h"
#include "framework/components/application/application.h"
#include "framework/components/application/applicationspecifics.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

constexpr const char* kProbeId = "zyk.startupprobe";
constexpr const char* kRelaunchedPrefix = "[relaunched] ";

// Marks the lines of a relaunched instance, which writes to the same pipe as the first.
const char* linePrefix = "";

// Whole lines at once: a second process may write to the same pipe.
void say(const std::string& line)
{
    const std::string text = linePrefix + line + "\n";
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// A relaunched instance runs once more and quits: it never asks for another restart.
bool relaunched = false;

std::string mode()
{
    if (relaunched)
        return "quit";
    const char* value = std::getenv("ZYK_PROBE_MODE");
    return value ? value : "quit";
}

class ProbeChild : public Component
{
public:
    explicit ProbeChild(const char* name) : Component(String(name)), label(name) {}
    tresult initialize(IUnknown* context) override
    {
        say("start " + label);
        return Component::initialize(context);
    }
    tresult terminate() override
    {
        say("stop " + label);
        return Component::terminate();
    }
    // "stubborn": the run can never agree to end.
    bool canTerminate() const override { return mode() != "stubborn" && Component::canTerminate(); }

private:
    std::string label;
};

class ProbeApplication : public Application
{
public:
    ProbeApplication() : Application(kProbeId, String("Vantorin"), String("Probe"), String("1.6.0.30286"), 0)
    {
        const bool underRoot = getParent() == static_cast<IObjectNode*>(&RuntimeEnvironment::instance());
        const bool published = GetObjectTable().getObjectByName(kProbeId) != nullptr;
        say(std::string("constructed") + (underRoot ? " under root" : "") + (published ? " published" : ""));
        addChild(new ProbeChild("first child"));
        addChild(new ProbeChild("second child"));
    }
    ~ProbeApplication() override { say("destroyed"); }

    void initialize() override
    {
        say("initialize");
        Application::initialize();
    }
    // Like the real program: the theme (the framework's own, from the resource folder), then
    // the notification icon, then the framework's start-up.
    bool startup() override
    {
        say("startup");
        if (loadApplicationTheme(Url()))
            say(std::string("theme ") + RuntimeEnvironment::instance().getTheme()->getThemeName());
        getSpecifics()->createNotifyIcon(true, false);
        const HeadlessGuiLog& gui = GetHeadlessGuiLog();
        if (gui.notifyIconsLive > 0)
            say("notify icon " + gui.notifyIconTitle + (gui.notifyIconVisible ? " shown" : " hidden"));
        return Application::startup();
    }
    // The children, the icon's owner among them, have stopped by now.
    bool shutdown() override
    {
        say("shutdown, notify icons " + std::to_string(GetHeadlessGuiLog().notifyIconsLive));
        return Application::shutdown();
    }
    void prepareQuit() override { say("quit"); }
    void openMainWindow(const ArgumentList&) override
    {
        say("open main window");
        auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom(kAtomName));
        if (mode() == "hold" || mode() == "stubborn")
            say("running");
        else if (mode() == "restart")
            atom->deferSignal(new Message(kRequestRestart, Variant::held(String()), Variant(int32(1))));
        else
            atom->deferSignal(new Message(kRequestQuit));
    }
};

class ProbeStartup : public ApplicationStartup
{
public:
    using ApplicationStartup::ApplicationStartup;

    bool acquireInstanceLock(const CString& applicationId) override
    {
        const bool acquired = ApplicationStartup::acquireInstanceLock(applicationId);
        say(acquired ? "lock acquired" : "lock held elsewhere");
        return acquired;
    }

protected:
    bool relaunch() override
    {
        say("relaunch");
        return ApplicationStartup::relaunch();
    }
};

// The log lines of the run, in their place among the steps.
class LogLines final : public ILogSink
{
public:
    void logEvent(const LogRecord& record) override { say(std::string("log ") + record.message); }
};
LogLines logLines;

bool kernelStarted()
{
    say("kernel started");
    return true;
}
void kernelStopping()
{
    say("kernel stopping");
}
void kernelStopped()
{
    say("kernel stopped");
}

// Around the root's own hooks ("Runtime", 900).
const KernelInitializer startedHook(kernelStarted, 100, "Probe");
const KernelTerminator stoppingHook(kernelStopping, 1000);
const KernelTerminator stoppedHook(kernelStopped, 100);

void reportAlerts()
{
    IScriptedService* script = nullptr;
    if (GetAlertService().queryInterface(IScriptedService::iid, reinterpret_cast<void**>(&script)) !=
        kResultOk)
        return;
    for (int32 i = 0; i < script->countRequests(); ++i)
    {
        char text[512] = {};
        int32 kind = -1;
        script->getRequest(i, kind, text, sizeof(text));
        say("alert " + std::to_string(kind) + " " + text);
    }
    script->release();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<String> texts;
    for (int i = 0; i < argc; ++i)
        texts.push_back(String::fromUTF8(argv[i]));
    ArgumentList arguments{int32(texts.size()), texts.data()};

    if (argc > 1)
    {
        relaunched = true;
        linePrefix = kRelaunchedPrefix;
        std::string line = "relaunched with";
        for (int i = 1; i < argc; ++i)
            line += std::string(" ") + argv[i];
        say(line);
    }

    GetLogger().addSink(&logLines);
    new ProbeApplication; // the root owns it
    int32 result = 0;
    {
        ProbeStartup startup(arguments);
        result = startup.run();
        reportAlerts();
    }
    GetLogger().removeSink(&logLines);
    say("exit " + std::to_string(result));
    return result;
}
