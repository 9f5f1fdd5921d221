// consolo: the program's entry. It chooses the GUI back end (GTK on a display, headless
// without one or with "--headless"), reads the program's options, makes the application and
// runs it through ApplicationStartup: the single-instance decision, the kernel's start (which
// starts the application and its managers), the launcher, the run loop, the teardown and the
// relaunch with "/restart". Options that switch a demo on or open a device are carried out
// once the launcher is open (ProgramRun).
#include "app/program/executablepath.h"
#include "app/program/gtkfrontend.h"
#include "app/program/programrun.h"
#include "app/program/programstartup.h"
#include "app/program/qxapplication.h"
#include "app/windows/programwindows.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/gtk/gtkbackend.h"
#include "platform/zyksystem/gio/giodesktopfiles.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

constexpr int kUsageError = 64;
constexpr size_t kHeapReserveBytes = size_t(32) << 20;
// The most the allocator's own threshold for blocks of their own mappings grows to (glibc's
// 64-bit maximum), which setting the top pad would otherwise keep at its start (128 KiB).
constexpr size_t kMmapThresholdBytes = size_t(32) << 20;
constexpr size_t kHugePageBytes = size_t(2) << 20;
// Below the allocator's threshold for blocks of their own mappings.
constexpr size_t kHeapProbeBytes = size_t(64) << 10;
constexpr int kHeapProbes = 16;

// The heap on transparent huge pages, where the kernel gives them on request (its "madvise"
// mode, the usual default). A start makes some 25 MiB of small objects (the panels' component
// trees, the views), and touching them 4 KiB page by page costs about 6,000 page faults: on a
// virtual machine a third of the start's CPU time. The heap grows once by kHeapReserveBytes,
// which take no memory until touched, the kernel is asked to back that range with 2 MiB pages,
// and the allocator keeps the range as its top pad instead of giving it back. Under an
// allocator that does not grow the heap (a sanitizer's) nothing changes.
void reserveHugePageHeap()
{
    if (::mallopt(M_TOP_PAD, int(kHeapReserveBytes)) != 1)
        return;
    // Large blocks (a window's 4 MiB image) come from the heap, where the allocator's own
    // threshold would have put them once the first was freed.
    ::mallopt(M_MMAP_THRESHOLD, int(kMmapThresholdBytes));
    auto* const before = static_cast<char*>(::sbrk(0));
    void* probes[kHeapProbes] = {};
    for (int i = 0; i < kHeapProbes && ::sbrk(0) == before; ++i)
        probes[i] = std::malloc(kHeapProbeBytes);
    auto* const after = static_cast<char*>(::sbrk(0));
    for (void* probe : probes)
        std::free(probe);
    const uintptr_t begin = (uintptr_t(before) + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
    if (after > before && begin < uintptr_t(after))
        ::madvise(reinterpret_cast<void*>(begin), uintptr_t(after) - begin, MADV_HUGEPAGE);
}

// The GTK front end, started on the display, when the program is to show windows: not asked to
// run headless, a display named, the module beside the program loaded and GTK started. Else
// null, and the program runs headless (a module that does not load is named). The module stays
// loaded for the rest of the process: GTK keeps types and handlers that no unload could undo.
GtkFrontEnd* startGtkFrontEnd(int& argc, char**& argv)
{
    if (GtkBackend::isHeadlessAsked(argc, argv) || !GtkBackend::isDisplayAvailable())
        return nullptr;
    std::string path = executablePath();
    if (path.empty())
        return nullptr;
    path = path.substr(0, path.rfind('/') + 1) + GtkFrontEnd::kModuleName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module)
    {
        std::fprintf(stderr, "consolo: no windows, the GTK front end did not load: %s\n", ::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<GtkFrontEnd::EntryFunction>(::dlsym(module, GtkFrontEnd::kEntryName));
    GtkFrontEnd* frontEnd = entry ? entry() : nullptr;
    return frontEnd && frontEnd->start(argc, argv) ? frontEnd : nullptr;
}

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
    reserveHugePageHeap();
    // GTK takes its own options out of the command line first.
    GtkFrontEnd* gtk = startGtkFrontEnd(argc, argv);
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
    std::unique_ptr<ProgramWindows::Backend> gtkWindows;
    if (gtk)
    {
        gtkWindows = gtk->createProgramWindows(ProgramWindows::instance());
        ProgramWindows::instance().setBackend(gtkWindows.get());
    }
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
