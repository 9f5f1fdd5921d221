// consolo: the program's entry. It chooses the GUI back end (GTK on a display, headless
// without one or with "--headless"), reads the program's options, makes the application and
// runs it through ApplicationStartup: the single-instance decision, the kernel's start (which
// starts the application and its managers), the launcher, the run loop, the teardown and the
// relaunch with "/restart". Options that switch a demo on or open a device are carried out
// once the launcher is open (ProgramRun).
#include "app/program/gtkprogramwindows.h"
#include "app/programrun.h"
#include "app/programstartup.h"
#include "app/programwindows.h"
#include "app/qxapplication.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/gtk/gtkbackend.h"
#include "platform/zyksystem/gio/giodesktopfiles.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

constexpr int kUsageError = 64;

void keepOnThisComputer(const ProgramOptions& options)
{
    if (!options.loopback && options.discoveryPort == 0)
        return;
    INetworkManager::Settings settings;
    if (options.loopback)
    {
        settings.discoveryAddress = "127.255.255.255";
        settings.bindAddress = "127.0.0.1";
    }
    if (options.discoveryPort != 0)
        settings.discoveryPort = uint16(options.discoveryPort);
    QXGetNetworkManager()->setSettings(settings);
}

} // namespace

int main(int argc, char** argv)
{
    // GTK takes its own options out of the command line first.
    const bool gtk = GtkBackend::chooseGuiBackend(argc, argv) == GtkBackend::Kind::kGtk;
    ProgramOptions options = ProgramOptions::parse(argc, argv);
    if (!options.error.empty())
    {
        std::fprintf(stderr, "consolo: %s\n%s", options.error.c_str(), ProgramOptions::usage());
        return kUsageError;
    }
    if (options.help)
    {
        std::fputs(ProgramOptions::usage(), stdout);
        return 0;
    }
    options.headless = options.headless || !gtk;
    // The user's trash and the volume monitor's names, with or without a window.
    UseGioDesktopFileServices();
    GtkProgramWindows gtkWindows;
    if (gtk)
        ProgramWindows::instance().setBackend(&gtkWindows);
    keepOnThisComputer(options);

    std::vector<String> texts;
    for (int i = 0; i < argc; ++i)
        texts.push_back(String::fromUTF8(argv[i]));
    ArgumentList arguments{int32(texts.size()), texts.data()};

    createApplication();
    ProgramRun run(options);
    int32 result = 0;
    {
        ProgramStartup startup(arguments, run);
        result = startup.run();
    }
    ProgramWindows::instance().setBackend(nullptr);
    return run.getExitCode() > 0 ? run.getExitCode() : result;
}
