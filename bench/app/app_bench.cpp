// How fast the program shows itself, each run a process of its own: "FirstFrame/ours" is the
// program's start (the process spawned) to the launcher's first painted frame, "FirstFrame/peer"
// a bare GTK window's first frame from the spawn of a process that only shows it. Then, in the
// program's runs, "PanelOpenToSync/ours" is the C32 demo panel's opening (its window made) to
// sync state 2, and "PanelOpenToFirstFrame/ours" to the panel window's first painted frame. The
// goal is the launcher within 3 times the bare window. A display is needed (xvfb-run).
//
// "IdleCpu20s/ours" is the CPU time (every thread) the program uses over 20 s with the C32 demo
// panel open and synchronised and nothing moving, after 3 s to settle; "IdleCpu20s/peer" the
// CPU time of a bare GTK window of the panel's size that redraws itself at 30 Hz over the same
// 20 s. The goal is the program at most a quarter of the peer.
//
// "HeadlessRun/ours" is the CPU time (every thread) of the program's headless run as
// scripts/run.sh --headless starts it (the C32 demo opened, synchronised, launcher.png and
// panel.png written), "HeadlessRun/peer" that of a Cairo+Pango program drawing a 300x472 and a
// 1280x800 image of 200 labelled strips and writing both as PNG (headlessrun_peer.cpp).
// "HeadlessRunPeakRss" is the peak resident memory of the same two runs, 1 ms standing for
// 1 MiB. Goals: CPU within 2 times the peer, memory within 1.5 times.
//
// The benchmark starts itself with "--child-ours <spawn ns> <port>", "--child-peer <spawn ns>",
// "--child-idle-ours <spawn ns> <port>" or "--child-idle-peer <spawn ns>"; the child prints its
// times in nanoseconds on one line. The CPU rows of app_bench_cpu.cpp start it with modes of
// their own.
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
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

constexpr int kChildFailed = 3;
constexpr int kIterations = 5;
constexpr const char* kDemo = "Korvia C32NX";

int64_t nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The program's GTK windows, noting when each first painted.
class TimedWindows final : public ProgramWindows::Backend
{
public:
    std::map<const Window*, int64_t> made, painted;

    SharedPtr<Window> createWindow(View* content, const std::string& title, const std::string& id) override
    {
        SharedPtr<Window> window = windows.createWindow(content, title, id);
        if (auto* host = static_cast<GtkHostWindow*>(window.get()); host && host->getToplevel())
        {
            made[window.get()] = nowNs();
            // The toplevel draws first, its area inside it as part of the same frame.
            hosts[host->getToplevel()] = window.get();
            g_signal_connect(host->getToplevel(), "draw", G_CALLBACK(onDraw), this);
        }
        return window;
    }
    void setVisible(Window& window, bool visible, bool activate) override
    {
        windows.setVisible(window, visible, activate);
    }
    bool writePng(Window& window, const char* path) override { return windows.writePng(window, path); }

private:
    GtkProgramWindows windows{ProgramWindows::instance()};
    std::map<GtkWidget*, const Window*> hosts;

    static gboolean onDraw(GtkWidget* toplevel, cairo_t*, gpointer self)
    {
        auto* timed = static_cast<TimedWindows*>(self);
        const Window* window = timed->hosts.count(toplevel) ? timed->hosts.at(toplevel) : nullptr;
        if (window && !timed->painted.count(window))
            timed->painted[window] = nowNs();
        return FALSE;
    }
};

// Notes the time the opened panel first reports sync state 2.
class SyncWatch final : public Uncounted<ITimerTask>
{
public:
    int64_t synchronised = 0;
    void onTimer() override
    {
        ControlPanelManager* launcher = QXApplication::peekLauncher();
        for (int32 i = 0; launcher && !synchronised && i < launcher->countItems(); ++i)
            if (launcher->getItem(i)->getSyncState() == IControlPanel::kSyncCompleted)
                synchronised = nowNs();
    }
};

int runOurs(int argc, char** argv, int64_t spawned, const char* port)
{
    if (GtkBackend::chooseGuiBackend(argc, argv) != GtkBackend::Kind::kGtk)
        return kChildFailed;
    TimedWindows windows;
    ProgramWindows::instance().setBackend(&windows);
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.bindAddress = "127.0.0.1";
    settings.discoveryPort = uint16(std::atoi(port));
    QXGetNetworkManager()->setSettings(settings);

    char folder[] = "/tmp/consolo-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return kChildFailed;
    const char* options[] = {"consolo", "--snapshot-and-exit", "--demo", kDemo, "--open",
                             kDemo,     "--snapshot-dir",      folder};
    const ProgramOptions parsed = ProgramOptions::parse(int(std::size(options)), options);
    String program = String::fromUTF8(argv[0]);
    ArgumentList arguments{1, &program};
    createApplication();
    ProgramRun run(parsed);
    SyncWatch watch;
    GetMainLoop().addTimerTask(&watch, 1);
    int32 result = 0;
    int64_t launcherFrame = 0, panelMade = 0, panelFrame = 0;
    {
        ProgramStartup startup(arguments, run);
        result = startup.run();
        GetMainLoop().removeTimerTask(&watch);
    }
    // The launcher is the first window made, the panel's the last.
    const Window* first = nullptr;
    const Window* last = nullptr;
    for (const auto& [window, time] : windows.made)
    {
        if (!first || time < windows.made.at(first))
            first = window;
        if (!last || time > windows.made.at(last))
            last = window;
    }
    if (first && last && first != last)
    {
        launcherFrame = windows.painted.count(first) ? windows.painted.at(first) : 0;
        panelFrame = windows.painted.count(last) ? windows.painted.at(last) : 0;
        panelMade = windows.made.at(last);
    }
    ProgramWindows::instance().setBackend(nullptr);
    if (result != 0 || !launcherFrame || !panelFrame || !watch.synchronised)
    {
        std::fprintf(
            stderr, "app_bench: run %d, windows %zu, launcher frame %d, panel frame %d, synchronised %d\n",
            int(result), windows.made.size(), launcherFrame != 0, panelFrame != 0, watch.synchronised != 0);
        return kChildFailed;
    }
    std::printf("%lld %lld %lld\n", (long long)(launcherFrame - spawned),
                (long long)(watch.synchronised - panelMade), (long long)(panelFrame - panelMade));
    return 0;
}

constexpr int kIdleSettleSeconds = 3;
constexpr int kIdleSeconds = 20;
constexpr int kPeerWidth = 1024;
constexpr int kPeerHeight = 768;

int64_t cpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Once the panel is synchronised: 3 s to settle, then the CPU time of the next 20 s, then the
// program is asked to end. GLib's own timers, so that the watch adds no work of the program's.
struct IdleWatch
{
    int64_t cpuAtStart = 0;
    int64_t cpuUsed = -1;

    static gboolean poll(gpointer self)
    {
        ControlPanelManager* launcher = QXApplication::peekLauncher();
        for (int32 i = 0; launcher && i < launcher->countItems(); ++i)
            if (launcher->getItem(i)->getSyncState() == IControlPanel::kSyncCompleted)
            {
                g_timeout_add_seconds(kIdleSettleSeconds, start, self);
                return G_SOURCE_REMOVE;
            }
        return G_SOURCE_CONTINUE;
    }
    static gboolean start(gpointer self)
    {
        static_cast<IdleWatch*>(self)->cpuAtStart = cpuNs();
        g_timeout_add_seconds(kIdleSeconds, stop, self);
        return G_SOURCE_REMOVE;
    }
    static gboolean stop(gpointer self)
    {
        auto* watch = static_cast<IdleWatch*>(self);
        watch->cpuUsed = cpuNs() - watch->cpuAtStart;
        GetDesktop().exitLoop(0);
        return G_SOURCE_REMOVE;
    }
};

int runIdleOurs(int argc, char** argv, const char* port)
{
    if (GtkBackend::chooseGuiBackend(argc, argv) != GtkBackend::Kind::kGtk)
        return kChildFailed;
    GtkProgramWindows windows{ProgramWindows::instance()};
    ProgramWindows::instance().setBackend(&windows);
    INetworkManager::Settings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.bindAddress = "127.0.0.1";
    settings.discoveryPort = uint16(std::atoi(port));
    QXGetNetworkManager()->setSettings(settings);

    const char* options[] = {"consolo", "--demo", kDemo, "--open", kDemo};
    const ProgramOptions parsed = ProgramOptions::parse(int(std::size(options)), options);
    String program = String::fromUTF8(argv[0]);
    ArgumentList arguments{1, &program};
    createApplication();
    ProgramRun run(parsed);
    IdleWatch watch;
    g_timeout_add(100, IdleWatch::poll, &watch);
    {
        ProgramStartup startup(arguments, run);
        startup.run();
    }
    ProgramWindows::instance().setBackend(nullptr);
    if (watch.cpuUsed < 0)
    {
        std::fprintf(stderr, "app_bench: the idle run ended before its window\n");
        return kChildFailed;
    }
    std::printf("%lld\n", (long long)watch.cpuUsed);
    return 0;
}

// A window of the panel's size that paints a frame of strips and text 30 times a second.
int runIdlePeer(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv))
        return kChildFailed;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, kPeerWidth, kPeerHeight);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw",
                     G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean
                                {
                                    cairo_set_source_rgb(cr, 0.15, 0.15, 0.17);
                                    cairo_paint(cr);
                                    for (int strip = 0; strip < 32; ++strip)
                                    {
                                        cairo_set_source_rgb(cr, 0.3, 0.3 + strip * 0.01, 0.35);
                                        cairo_rectangle(cr, 4 + strip * 31, 40, 27, kPeerHeight - 80);
                                        cairo_fill(cr);
                                        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
                                        cairo_move_to(cr, 6 + strip * 31, 30);
                                        cairo_show_text(cr, "Ch");
                                    }
                                    return FALSE;
                                }),
                     nullptr);
    g_timeout_add(
        33,
        +[](gpointer widget) -> gboolean
        {
            gtk_widget_queue_draw(GTK_WIDGET(widget));
            return G_SOURCE_CONTINUE;
        },
        area);
    static int64_t cpuAtStart = 0;
    static int64_t cpuUsed = -1;
    g_timeout_add_seconds(
        kIdleSettleSeconds,
        +[](gpointer) -> gboolean
        {
            cpuAtStart = cpuNs();
            g_timeout_add_seconds(
                kIdleSeconds,
                +[](gpointer) -> gboolean
                {
                    cpuUsed = cpuNs() - cpuAtStart;
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    std::printf("%lld\n", (long long)cpuUsed);
    return cpuUsed < 0 ? kChildFailed : 0;
}

int runPeer(int argc, char** argv, int64_t spawned)
{
    if (!gtk_init_check(&argc, &argv))
        return kChildFailed;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 320, 240);
    gtk_container_add(GTK_CONTAINER(window), area);
    static int64_t painted = 0;
    g_signal_connect_after(area, "draw",
                           G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean
                                      {
                                          if (!painted)
                                          {
                                              painted = nowNs();
                                              gtk_main_quit();
                                          }
                                          return FALSE;
                                      }),
                           nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    std::printf("%lld\n", (long long)(painted - spawned));
    return 0;
}

// The path of this program, whose folder also holds the program and the headless run's peer.
std::string selfPath()
{
    std::string self(4096, '\0');
    self.resize(size_t(std::max<ssize_t>(0, ::readlink("/proc/self/exe", self.data(), self.size() - 1))));
    return self;
}

// Starts argv[0] with its arguments and returns the numbers of the last line it printed, or
// nothing when it failed. argv[2], when it is "<spawn>", becomes the time of the spawn.
std::vector<int64_t> spawnAndRead(std::vector<std::string> arguments)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (arguments.size() > 2 && arguments[2] == "<spawn>")
    {
        arguments[2] = std::to_string(nowNs());
        argv[2] = arguments[2].data();
    }
    const bool started = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; started && (count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(count));
    ::close(pipeEnds[0]);
    int status = 0;
    if (!started || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // The times are the last line; the program's own lines (the snapshots) come before.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    text = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::vector<int64_t> times;
    for (const char* at = text.c_str(); *at;)
    {
        char* end = nullptr;
        const long long value = std::strtoll(at, &end, 10);
        if (end == at)
            break;
        times.push_back(value);
        at = end;
    }
    return times;
}

} // namespace

// One child run of this program: its line of times, or empty when it failed.
std::vector<int64_t> runAppBenchChild(const char* mode, int portOffset)
{
    return spawnAndRead({selfPath(), mode, "<spawn>", std::to_string(29600 + portOffset)});
}

namespace
{

// Runs the child once per iteration and reports the chosen time of its line.
void measure(benchmark::State& state, const char* mode, size_t field)
{
    int run = 0;
    for (auto _ : state)
    {
        const std::vector<int64_t> times = runAppBenchChild(mode, run++ % 8);
        if (times.size() <= field)
        {
            state.SkipWithError("the run failed (a display is needed: xvfb-run)");
            return;
        }
        state.SetIterationTime(double(times[field]) * 1e-9);
    }
}

void IdleCpuOurs(benchmark::State& state)
{
    measure(state, "--child-idle-ours", 0);
}
void IdleCpuPeer(benchmark::State& state)
{
    measure(state, "--child-idle-peer", 0);
}

void FirstFrameOurs(benchmark::State& state)
{
    measure(state, "--child-ours", 0);
}
void PanelOpenToSyncOurs(benchmark::State& state)
{
    measure(state, "--child-ours", 1);
}
void PanelOpenToFirstFrameOurs(benchmark::State& state)
{
    measure(state, "--child-ours", 2);
}
void FirstFramePeer(benchmark::State& state)
{
    measure(state, "--child-peer", 0);
}

// One headless run through the peer's meter: {CPU ns, peak RSS KiB}, or empty when it failed
// or left a PNG unwritten.
std::vector<int64_t> runHeadless(bool ours)
{
    const std::string self = selfPath();
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    char snapshots[] = "/tmp/consolo-bench-XXXXXX";
    if (!::mkdtemp(snapshots))
        return {};
    std::vector<std::string> arguments{folder + "headlessrun_peer", "--measure"};
    if (ours)
        arguments.insert(arguments.end(), {folder + "consolo", "--loopback", "--demo", kDemo, "--open", kDemo,
                                           "--headless", "--snapshot-dir", snapshots});
    else
        arguments.insert(arguments.end(), {folder + "headlessrun_peer", "--draw", snapshots});
    std::vector<int64_t> measured = spawnAndRead(arguments);
    for (const char* png : {"/launcher.png", "/panel.png"})
        if (::unlink((std::string(snapshots) + png).c_str()) != 0)
            measured.clear();
    ::rmdir(snapshots);
    return measured.size() == 2 ? measured : std::vector<int64_t>{};
}

// The CPU time of the run (field 0) or its peak RSS (field 1, reported as 1 ms per MiB so that
// the table's ratio is the memory's ratio); the other as a counter.
void measureHeadless(benchmark::State& state, bool ours, size_t field)
{
    double cpuMs = 0, rssMiB = 0;
    for (auto _ : state)
    {
        const std::vector<int64_t> measured = runHeadless(ours);
        if (measured.empty())
        {
            state.SkipWithError("the headless run failed or wrote no PNG");
            return;
        }
        cpuMs += double(measured[0]) * 1e-6;
        rssMiB += double(measured[1]) / 1024.0;
        state.SetIterationTime(field == 0 ? double(measured[0]) * 1e-9 : double(measured[1]) / 1024.0 * 1e-3);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MiB"] = benchmark::Counter(rssMiB, benchmark::Counter::kAvgIterations);
}

void HeadlessRunOurs(benchmark::State& state)
{
    measureHeadless(state, true, 0);
}
void HeadlessRunPeer(benchmark::State& state)
{
    measureHeadless(state, false, 0);
}
void HeadlessRunPeakRssOurs(benchmark::State& state)
{
    measureHeadless(state, true, 1);
}
void HeadlessRunPeakRssPeer(benchmark::State& state)
{
    measureHeadless(state, false, 1);
}

} // namespace

BENCHMARK(FirstFrameOurs)
    ->Name("FirstFrame/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFramePeer)
    ->Name("FirstFrame/peer")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PanelOpenToSyncOurs)
    ->Name("PanelOpenToSync/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PanelOpenToFirstFrameOurs)
    ->Name("PanelOpenToFirstFrame/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(IdleCpuOurs)
    ->Name("IdleCpu20s/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCpuPeer)
    ->Name("IdleCpu20s/peer")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(HeadlessRunOurs)
    ->Name("HeadlessRun/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessRunPeer)
    ->Name("HeadlessRun/peer")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessRunPeakRssOurs)
    ->Name("HeadlessRunPeakRss/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HeadlessRunPeakRssPeer)
    ->Name("HeadlessRunPeakRss/peer")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (int code = 0; runCpuChild(argc, argv, code))
        return code;
    if (argc >= 3 && std::strcmp(argv[1], "--child-idle-ours") == 0)
        return runIdleOurs(argc, argv, argc > 3 ? argv[3] : "29600");
    if (argc >= 3 && std::strcmp(argv[1], "--child-idle-peer") == 0)
        return runIdlePeer(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child-ours") == 0)
        return runOurs(argc, argv, std::atoll(argv[2]), argc > 3 ? argv[3] : "29600");
    if (argc >= 3 && std::strcmp(argv[1], "--child-peer") == 0)
        return runPeer(argc, argv, std::atoll(argv[2]));
    // The program keeps one instance per user through a lock in the runtime folder: the runs
    // measured here get a folder of their own, so that a program the user runs meanwhile does
    // not stop them at its "already running" message.
    char runtime[] = "/tmp/consolo-bench-runtime-XXXXXX";
    if (!::mkdtemp(runtime) || ::setenv("XDG_RUNTIME_DIR", runtime, 1) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return 0;
}
