// The FireWire controller report: the text built from a fake system (sysfs, proc and etc roots
// in a folder of the test's), and the "OHCI Info" window that shows it, opened by its command.
// The window's picture stays in the build folder (screenshots/ohciinfo.png).
#include "app/devices/controllerdatabase.h"
#include "app/devices/ohcicomponent.h"
#include "app/launcher/launchpanel.h"
#include "app/program/qxapplication.h"
#include "app/tests/programtestsupport.h"
#include "app/windows/programwindows.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
namespace fs = std::filesystem;

namespace
{

// Writes a file together with its missing parent folders, replacing an earlier one. The stream is
// a temporary, so the file is closed when the statement ends and can be read right after.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One PCI device with its ids as the text sysfs shows, "0x" included. The class decides whether
// the report lists it: 0x0c0010 is a FireWire OHCI controller, while the host bridge's 0x060000 is
// passed over.
struct FakePciDevice
{
    const char* slot;
    const char* pciClass;
    const char* vendor;
    const char* device;
    const char* revision;
    const char* subsystemVendor;
    const char* subsystemDevice;
    // Decides the status line: "Active" when a driver is bound, otherwise "No longer present, or
    // disabled."
    bool driverBound;
};

// A computer as sysfs, proc and os-release show it: one package of two processors with their
// caches, the OHCI driver loaded, a host bridge and the PCI devices given.
class FakeSystem
{
public:
    // The folder name holds the test's name and the process id, so test processes running side by
    // side do not share one. Two systems alive in the same process need different names.
    explicit FakeSystem(const std::string& name)
        : root(fs::temp_directory_path() / ("zyk-ohci-" + name + "-" + std::to_string(::getpid())))
    {
        // Clears what an interrupted run with the same name and process id may have left.
        fs::remove_all(root);
        writeFile(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                           "(bookworm)\"\nID=debian\n");
        // Both processors have physical id 0 but different core ids, which the report counts as 1
        // physical, 2 cores and 2 logical.
        writeFile(root / "proc/cpuinfo",
                  "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\nphysical id\t: 0\n"
                  "core id\t\t: 0\n\nprocessor\t: 1\nmodel name\t: Test CPU @ 2.00GHz\n"
                  "physical id\t: 0\ncore id\t\t: 1\n\n");
        for (const char* cpu : {"cpu0", "cpu1"})
        {
            // One side has to be a std::string, since comparing two char pointers would compare
            // addresses and not the text.
            const std::string own = cpu == std::string("cpu0") ? "0" : "1";
            addCache(cpu, 0, "1", "32K", "Data", own);
            addCache(cpu, 1, "1", "32K", "Instruction", own);
            addCache(cpu, 2, "2", "256K", "Unified", own);
            // Both processors list this cache as shared by 0-1, so the report counts it once. The
            // caches above name one processor each, giving four of level 1 (two data, two
            // instruction) and two of level 2.
            addCache(cpu, 3, "3", "8192K", "Unified", "0-1");
        }
        // The folder's presence is enough for the driver to count as loaded; it needs no files.
        fs::create_directories(root / "sys/module/firewire_ohci");
        // Keeps the device list readable but without a controller, so a system with nothing added
        // reports an empty list and not a read error.
        addDevice({"0000:00:00.0", "0x060000", "0x8086", "0x1237", "0x02", "0x1af4", "0x1100", true});
    }
    ~FakeSystem() { fs::remove_all(root); }

    void addDevice(const FakePciDevice& device)
    {
        // The slot names the folder, so adding a device with a slot already in use overwrites that
        // device's files.
        const fs::path folder = root / "sys/bus/pci/devices" / device.slot;
        writeFile(folder / "class", std::string(device.pciClass) + "\n");
        writeFile(folder / "vendor", std::string(device.vendor) + "\n");
        writeFile(folder / "device", std::string(device.device) + "\n");
        writeFile(folder / "revision", std::string(device.revision) + "\n");
        writeFile(folder / "subsystem_vendor", std::string(device.subsystemVendor) + "\n");
        writeFile(folder / "subsystem_device", std::string(device.subsystemDevice) + "\n");
        // In a real sysfs this is a link to the driver; here an empty folder does.
        if (device.driverBound)
            fs::create_directories(folder / "driver");
    }
    // The two controllers of the golden report: a known TI one in use, and a VIA one that the
    // table knows only by its vendor, without a driver.
    void addTwoControllers()
    {
        addDevice({"0000:03:00.0", "0x0c0010", "0x104c", "0x8023", "0x01", "0x1043", "0x808b", true});
        addDevice({"0000:04:00.0", "0x0c0010", "0x1106", "0x9999", "0x80", "0x1462", "0x7a12", false});
    }

    // The three folders that stand in for /sys, /proc and /etc. The paths are of use only while
    // this object lives, as its destructor deletes the tree.
    ControllerDatabase::Roots roots() const
    {
        return {(root / "sys").string(), (root / "proc").string(), (root / "etc").string()};
    }

    // Open to the tests, which delete parts of the tree to imitate a system that lacks them.
    fs::path root;

private:
    // The index is the cache's place in the processor's list and not its level: level 1 takes
    // index 0 and 1, so level 2 is index 2.
    void addCache(const char* cpu, int index, const char* level, const char* size, const char* type,
                  const std::string& shared)
    {
        const fs::path folder =
            root / "sys/devices/system/cpu" / cpu / "cache" / ("index" + std::to_string(index));
        writeFile(folder / "level", std::string(level) + "\n");
        writeFile(folder / "size", std::string(size) + "\n");
        writeFile(folder / "type", std::string(type) + "\n");
        writeFile(folder / "shared_cpu_list", shared + "\n");
    }
};

// The memory line: the test machine's, as the report reads it from the kernel.
std::string installedRamLine()
{
    // The word struct is needed because a function of the same name hides the type.
    struct sysinfo memory = {};
    sysinfo(&memory);
    // The kernel gives the total in units of mem_unit bytes. Widening before the multiplication
    // keeps large memories from overflowing where long has 32 bits. For example 8589934592 bytes
    // give 8192 MB, and a remainder below one MB is dropped.
    const unsigned long long bytes = (unsigned long long)memory.totalram * memory.mem_unit;
    return "  Installed RAM: " + std::to_string(bytes / (1024 * 1024)) + " MB\n";
}

// The report's text up to and including the driver line, the same for each fake system until a
// test changes it. The sizes come from the cache files, so "8192K" shows as "8192 KB", and the
// number in brackets is how many such caches there are.
std::string systemBlock()
{
    return "OS: Debian GNU/Linux 12 (bookworm)\n"
           "  CPU(s):\n"
           "    Processor:  Test CPU @ 2.00GHz\n"
           "    Physical:  1\n"
           "    Cores:     2\n"
           "    Logical:   2\n"
           "    L1 Cache:  32 KB   (4)\n"
           "    L2 Cache:  256 KB  (2)\n"
           "    L3 Cache: 8192 KB  (1)\n" +
           installedRamLine() +
           "\n\n"
           "  Linux firewire-ohci [loaded]\n";
}

TEST(OhciReport, TwoControllersOneKnownAndOneOnlyByItsVendorMatchTheGoldenText)
{
    FakeSystem system("golden");
    system.addTwoControllers();
    // The controllers are numbered in slot order. The known chip shows its context counts and
    // speed; the one known only by its vendor has no context lines, and its chipset and speed read
    // as unknown.
    const std::string expected = systemBlock() + "Looking for OHCI 1394 Host Controllers...\n"
                                                 "\n1:"
                                                 "\n    Vendor : (104C) Texas Instruments"
                                                 "\n    Chipset: (8023) TSB43AB22A"
                                                 "\n    Revision: 01"
                                                 "\n    Status :  Active"
                                                 "\n    Details:"
                                                 "\n        Subsysten VendorId: 1043"
                                                 "\n        Subsystem DeviceId: 808b"
                                                 "\n        Max # isoch Rx contexts: 4"
                                                 "\n        Max # isoch Tx contexts: 8"
                                                 "\n        Max 1394 Speed Capability: S400"
                                                 "\n        Support:  Compatible, no known issues."
                                                 "\n2:"
                                                 "\n    Vendor : (1106) VIA Technologies"
                                                 "\n    Chipset: (9999) Unknown"
                                                 "\n    Revision: 80"
                                                 "\n    Status :  No longer present, or disabled."
                                                 "\n    Details:"
                                                 "\n        Subsysten VendorId: 1462"
                                                 "\n        Subsystem DeviceId: 7a12"
                                                 "\n        Max 1394 Speed Capability: Unknown."
                                                 "\n        Support:  No support data available."
                                                 "\n\nDone.";
    EXPECT_EQ(OhciComponent::makeReport(ControllerDatabase(system.roots())), expected);
}

// What follows the driver line, for systems that differ from the golden one.
TEST(OhciReport, ControllerSectionFollowsWhatThePciListHolds)
{
    // One change to the fake system and the report it must lead to. The prepare functions capture
    // nothing, which lets them be stored as plain function pointers.
    struct Case
    {
        const char* name;
        void (*prepare)(FakeSystem&);
        const char* controllers; // the text from the headline on
    };
    // The first two cases differ in a small way: without the devices folder the report says the
    // list could not be read, while a folder holding just the host bridge gives an empty list and
    // no message.
    const Case cases[] = {
        {"unreadable", [](FakeSystem& system) { fs::remove_all(system.root / "sys/bus/pci/devices"); },
         "Looking for OHCI 1394 Host Controllers...\n\n\n*** Could not read the PCI device list.\n\n\nDone."},
        {"none", [](FakeSystem&) {}, "Looking for OHCI 1394 Host Controllers...\n\n\nDone."},
        {"notes",
         [](FakeSystem& system) {
             // Subsystem ids of "0x0" are shown padded to four digits, as "0000". This chip is in
             // the table with limited support, so a notes line follows the support line.
             system.addDevice({"0000:05:00.0", "0x0c0010", "0x1106", "0x3040", "0x46", "0x0", "0x0", true});
         },
         "Looking for OHCI 1394 Host Controllers...\n"
         "\n1:\n    Vendor : (1106) VIA Technologies\n    Chipset: (3040) VT6306\n    Revision: 46"
         "\n    Status :  Active\n    Details:\n        Subsysten VendorId: 0000\n        Subsystem "
         "DeviceId: 0000"
         "\n        Max # isoch Rx contexts: 8\n        Max # isoch Tx contexts: 8"
         "\n        Max 1394 Speed Capability: S400\n        Support:  Limited driver support."
         "\n  Notes  :  This controller has been verified to work with DICE drivers with limited capability. "
         "On some older motherboards, it may only support a limited number of audio channels.\n\nDone."},
        // An id that cannot be read ends the list there.
        {"malformed",
         [](FakeSystem& system) {
             // The vendor is not a number. As this is the only controller, nothing is listed, and
             // the text equals that of a system without controllers.
             system.addDevice({"0000:05:00.0", "0x0c0010", "ven?", "0x3040", "0x46", "0x0", "0x0", true});
         },
         "Looking for OHCI 1394 Host Controllers...\n\n\nDone."},
    };
    for (const Case& each : cases)
    {
        // A new system for each case, removed at the end of the round, so a deletion in one case
        // cannot reach the next.
        FakeSystem system(each.name);
        each.prepare(system);
        EXPECT_EQ(OhciComponent::makeReport(ControllerDatabase(system.roots())),
                  systemBlock() + each.controllers)
            << each.name;
    }
}

TEST(OhciReport, WithoutTheOsNameTheSystemBlockIsLeftOutAndUnloadedDriverShows)
{
    FakeSystem system("noname");
    // One database serves the whole test although the files change under it, which shows that it
    // reads the driver state and the OS name anew when asked.
    ControllerDatabase database(system.roots());
    EXPECT_TRUE(database.isOhciDriverLoaded());
    fs::remove_all(system.root / "sys/module/firewire_ohci");
    EXPECT_FALSE(database.isOhciDriverLoaded());
    std::string text = OhciComponent::makeReport(database);
    EXPECT_NE(text.find("  Linux firewire-ohci [not loaded]\n"), std::string::npos);
    // Without this file the whole system block goes, processor, memory and driver lines included,
    // and the report starts at the headline of the controller list.
    fs::remove(system.root / "etc/os-release");
    EXPECT_EQ(OhciComponent::makeReport(database), "Looking for OHCI 1394 Host Controllers...\n\n\nDone.");
}

// The text shown by the view named "info", or an empty string when there is no such view or it has
// no parameter. If several match, the last one visited counts.
std::string shownInfo(ProgramWindow& window)
{
    std::string shown;
    forEachView(*window.window->getContent(),
                [&](View& view)
                {
                    auto* control = dynamic_cast<Control*>(&view);
                    if (view.getName() == "info" && control && control->getParameter())
                    {
                        String text;
                        control->getParameter()->getString(text);
                        shown = text.toUtf8();
                    }
                });
    return shown;
}

// Sends a command of the view category straight to the launcher, without the menu. With checkOnly
// it just asks whether the command would be handled.
bool runViewCommand(const char* name, bool checkOnly)
{
    CommandMsg command{CString(LaunchPanel::kViewCategory), CString(name), nullptr,
                       checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u};
    return launcher().interpretCommand(command);
}

TEST(OhciInfoWindow, TheCommandOpensTheReportOfTheSystemAndAReopenedWindowShowsTheSameText)
{
    FakeSystem system("window");
    system.addTwoControllers();
    const ControllerDatabase::Roots roots = system.roots();
    // The window is opened by the program, so the test cannot hand it the roots; they go through
    // the environment and must be set before the window first reads the system. The last argument
    // replaces a value already set.
    setenv("ZYK_SYSFS_ROOT", roots.sys.c_str(), 1);
    setenv("ZYK_PROC_ROOT", roots.proc.c_str(), 1);
    setenv("ZYK_ETC_ROOT", roots.etc.c_str(), 1);
    // Built from the same roots before the window opens, so the window's text is compared with the
    // report function's own.
    const std::string expected = OhciComponent::makeReport(ControllerDatabase(roots));

    // The settings menu's entry is enabled and opens the window.
    EXPECT_TRUE(menuEntryState(QXApplication::kSettingsMenu, "OHCI Info") & IMenu::kItemEnabled);
    ASSERT_TRUE(chooseMenuEntry(QXApplication::kSettingsMenu, "OHCI Info"));
    // Windows are looked up by an id without the space, unlike the command name and the title.
    ProgramWindow* window = ProgramWindows::instance().find("OHCIInfo");
    ASSERT_TRUE(window && window->window);
    EXPECT_EQ(window->window->getTitle(), "OHCI Info");
    EXPECT_EQ(shownInfo(*window), expected);
    // Once the window is built, the text is as high as the report's lines need (the picture
    // shows the scroll bar).
    settle();
    View* info = nullptr;
    // The walk goes on after the match, so the lambda hands back the earlier result for views with
    // other names.
    forEachView(*window->window->getContent(),
                [&](View& view) { info = view.getName() == "info" ? &view : info; });
    ASSERT_NE(info, nullptr);
    // The last line has no line break, hence the + 1: a text with two breaks has three lines and
    // must be at least 3 × 14 = 42 high.
    EXPECT_GE(info->getHeight(), int32(std::count(expected.begin(), expected.end(), '\n') + 1) * 14);
    fs::create_directories(ZYK_SCREENSHOT_DIR);
    // The cast relies on the test program creating its windows as headless ones.
    EXPECT_TRUE(static_cast<HeadlessWindow*>(window->window.get())
                    ->renderToPng((std::string(ZYK_SCREENSHOT_DIR) + "/ohciinfo.png").c_str()));

    // A controller plugged in meanwhile is not listed until the program starts again.
    ProgramWindows::instance().close(window);
    // Same class as the two listed controllers, so a report made now would show a third entry. The
    // reopened window still has to match the text from before.
    system.addDevice({"0000:06:00.0", "0x0c0010", "0x11c1", "0x5901", "0x07", "0x0", "0x0", true});
    ASSERT_TRUE(runViewCommand("OHCI Info", false));
    // Looked up again because the earlier pointer belongs to the window that was closed.
    window = ProgramWindows::instance().find("OHCIInfo");
    ASSERT_TRUE(window && window->window);
    EXPECT_EQ(shownInfo(*window), expected);
    ProgramWindows::instance().close(window);
    // The variables belong to the process, so they are removed before other tests in it could be
    // pointed at a deleted folder.
    for (const char* name : {"ZYK_SYSFS_ROOT", "ZYK_PROC_ROOT", "ZYK_ETC_ROOT"})
        unsetenv(name);
}

} // namespace
