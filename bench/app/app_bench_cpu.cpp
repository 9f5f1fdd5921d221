// The CPU the program takes while a user looks at it, beside one GTK window that does the work
// of a busy but plain GUI: 1280x800, redrawing 200 labelled strips 30 times a second. Each side
// is a process of its own, measured over 20 s after 3 s to settle.
//
// "IdlePanel20s/ours": the C32 demo panel open and synchronised and nothing moving, the CPU of
// every thread (goal: a quarter of the window). "RoomAnalysis20s/ours": the panel's room analysis
// running on the loopback audio driver (its microphone input plays back the measurement noise,
// the wizard's defaults otherwise, as `scripts/run.sh --room-analysis` starts it), every thread
// (goal: at most the window); "RoomAnalysis20sGuiThread/ours" the same run's GUI thread alone
// beside the window's GUI thread (goal: half the window).
#include "app_bench_cpu.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/program/gtkprogramwindows.h"
#include "app/program/programrun.h"
#include "app/program/programstartup.h"
#include "app/program/qxapplication.h"
#include "app/windows/programwindows.h"
#include "componenttree/client/icontrolpanel.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/gtk/gtkbackend.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

constexpr int kChildFailed = 3;
constexpr int kSettleSeconds = 3;
constexpr int kMeasureSeconds = 20;
constexpr int kPeerWidth = 1280;
constexpr int kPeerHeight = 800;
constexpr int kPeerStrips = 200;
constexpr int kPeerRows = 4;
constexpr const char* kDemo = "Korvia C32NX";
constexpr const char* kIdleOurs = "--child-cpu-idle-ours";
constexpr const char* kRoomOurs = "--child-cpu-room-ours";
constexpr const char* kPeer = "--child-cpu-peer";

int64_t clockNs(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The CPU of the process and of the calling (GUI) thread between start() and stop(), on GLib's
// own timers so that the watch adds no work of the program's.
struct CpuWatch
{
    int64_t processAtStart = 0, threadAtStart = 0;
    int64_t processUsed = -1, threadUsed = -1;
    void (*onStopped)() = nullptr;

    void start()
    {
        processAtStart = clockNs(CLOCK_PROCESS_CPUTIME_ID);
        threadAtStart = clockNs(CLOCK_THREAD_CPUTIME_ID);
        g_timeout_add_seconds(kMeasureSeconds, stop, this);
    }
    static gboolean startLater(gpointer self)
    {
        static_cast<CpuWatch*>(self)->start();
        return G_SOURCE_REMOVE;
    }
    static gboolean stop(gpointer self)
    {
        auto* watch = static_cast<CpuWatch*>(self);
        watch->processUsed = clockNs(CLOCK_PROCESS_CPUTIME_ID) - watch->processAtStart;
        watch->threadUsed = clockNs(CLOCK_THREAD_CPUTIME_ID) - watch->threadAtStart;
        watch->onStopped();
        return G_SOURCE_REMOVE;
    }
    int print() const
    {
        if (processUsed < 0)
        {
            std::fprintf(stderr, "app_bench: the run ended before its measurement\n");
            return kChildFailed;
        }
        std::printf("%lld %lld\n", (long long)processUsed, (long long)threadUsed);
        return 0;
    }
};

// The loopback driver of scripts/run.sh --room-analysis, in a settings folder of the run's own.
bool useLoopbackDriver()
{
    char folder[] = "/tmp/consolo-bench-config-XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    const std::string vantorin = std::string(folder) + "/Vantorin";
    ::mkdir(vantorin.c_str(), 0755);
    std::ofstream file(vantorin + "/asiodrivers.conf");
    file << "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n"
            "[Vantorin Loopback]\nInputs = 45\nOutputs = 2\nInput44Output = 0\n";
    file.close();
    return file && ::setenv("XDG_CONFIG_HOME", folder, 1) == 0;
}

// Settles once the panel is synchronised (and, with the room analysis, once its trace runs).
struct ProgramWatch
{
    ProgramRun* run = nullptr;
    bool roomAnalysis = false;
    CpuWatch cpu;

    static gboolean poll(gpointer self)
    {
        auto* watch = static_cast<ProgramWatch*>(self);
        if (watch->roomAnalysis ? watch->run->getStep() != ProgramRun::kRunning : !synchronised())
            return G_SOURCE_CONTINUE;
        g_timeout_add_seconds(kSettleSeconds, CpuWatch::startLater, &watch->cpu);
        return G_SOURCE_REMOVE;
    }
    static bool synchronised()
    {
        ControlPanelManager* launcher = QXApplication::peekLauncher();
        for (int32 i = 0; launcher && i < launcher->countItems(); ++i)
            if (launcher->getItem(i)->getSyncState() == IControlPanel::kSyncCompleted)
                return true;
        return false;
    }
};

int runOurs(int argc, char** argv, const char* port, bool roomAnalysis)
{
    if (roomAnalysis && !useLoopbackDriver())
        return kChildFailed;
    if (GtkBackend::chooseGuiBackend(argc, argv) != GtkBackend::Kind::kGtk)
        return kChildFailed;
    GtkProgramWindows windows{ProgramWindows::instance()};
    ProgramWindows::instance().setBackend(&windows);
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.bindAddress = "127.0.0.1";
    settings.discoveryPort = uint16(std::atoi(port));
    QXGetNetworkManager()->setSettings(settings);

    const char* options[] = {"consolo", "--demo", kDemo, "--open", kDemo, "--room-analysis"};
    const ProgramOptions parsed =
        ProgramOptions::parse(int(std::size(options)) - (roomAnalysis ? 0 : 1), options);
    String program = String::fromUTF8(argv[0]);
    ArgumentList arguments{1, &program};
    createApplication();
    ProgramRun run(parsed);
    ProgramWatch watch{&run, roomAnalysis, {}};
    watch.cpu.onStopped = [] { GetDesktop().exitLoop(0); };
    g_timeout_add(100, ProgramWatch::poll, &watch);
    {
        ProgramStartup startup(arguments, run);
        startup.run();
    }
    ProgramWindows::instance().setBackend(nullptr);
    if (run.getStep() == ProgramRun::kFailedStep)
        std::fprintf(stderr, "app_bench: %s\n", run.getFailure().c_str());
    return watch.cpu.print();
}

gboolean drawPeer(GtkWidget*, cairo_t* cr, gpointer)
{
    static int frame = 0;
    ++frame;
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.17);
    cairo_paint(cr);
    constexpr int perRow = kPeerStrips / kPeerRows;
    constexpr double width = double(kPeerWidth) / perRow;
    constexpr double height = double(kPeerHeight) / kPeerRows;
    cairo_set_font_size(cr, 9);
    char label[16];
    for (int strip = 0; strip < kPeerStrips; ++strip)
    {
        const double x = (strip % perRow) * width;
        const double y = (strip / perRow) * height;
        // A meter whose level moves, so that every frame has new pixels as the program's have.
        const double level = 0.5 + 0.4 * ((strip * 7 + frame) % 20) / 20.0;
        cairo_set_source_rgb(cr, 0.3, 0.3 + (strip % 32) * 0.01, 0.35);
        cairo_rectangle(cr, x + 2, y + 16, width - 4, height - 20);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.8, 0.3);
        cairo_rectangle(cr, x + 4, y + 16 + (height - 20) * (1 - level), width - 8, (height - 20) * level);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, x + 2, y + 12);
        std::snprintf(label, sizeof label, "Ch%d", strip + 1);
        cairo_show_text(cr, label);
    }
    return FALSE;
}

int runPeer(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv))
        return kChildFailed;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, kPeerWidth, kPeerHeight);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw", G_CALLBACK(drawPeer), nullptr);
    g_timeout_add(
        33,
        +[](gpointer widget) -> gboolean
        {
            gtk_widget_queue_draw(GTK_WIDGET(widget));
            return G_SOURCE_CONTINUE;
        },
        area);
    static CpuWatch watch;
    watch.onStopped = [] { gtk_main_quit(); };
    g_timeout_add_seconds(kSettleSeconds, CpuWatch::startLater, &watch);
    gtk_widget_show_all(window);
    gtk_main();
    return watch.print();
}

// One child run per iteration; field 0 is the process's CPU, 1 the GUI thread's.
void measure(benchmark::State& state, const char* mode, size_t field)
{
    int run = 0;
    for (auto _ : state)
    {
        const std::vector<int64_t> times = runAppBenchChild(mode, 8 + run++ % 8);
        if (times.size() <= field)
        {
            state.SkipWithError("the run failed (a display is needed: xvfb-run)");
            return;
        }
        state.SetIterationTime(double(times[field]) * 1e-9);
    }
}

void registerRow(const char* name, const char* mode, size_t field)
{
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { measure(state, mode, field); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

const bool registered = []
{
    registerRow("IdlePanel20s/ours", kIdleOurs, 0);
    registerRow("IdlePanel20s/peer", kPeer, 0);
    registerRow("RoomAnalysis20s/ours", kRoomOurs, 0);
    registerRow("RoomAnalysis20s/peer", kPeer, 0);
    registerRow("RoomAnalysis20sGuiThread/ours", kRoomOurs, 1);
    registerRow("RoomAnalysis20sGuiThread/peer", kPeer, 1);
    return true;
}();

} // namespace

bool runCpuChild(int argc, char** argv, int& exitCode)
{
    if (argc < 3)
        return false;
    const char* port = argc > 3 ? argv[3] : "29600";
    if (std::strcmp(argv[1], kIdleOurs) == 0)
        exitCode = runOurs(argc, argv, port, false);
    else if (std::strcmp(argv[1], kRoomOurs) == 0)
        exitCode = runOurs(argc, argv, port, true);
    else if (std::strcmp(argv[1], kPeer) == 0)
        exitCode = runPeer(argc, argv);
    else
        return false;
    return true;
}
