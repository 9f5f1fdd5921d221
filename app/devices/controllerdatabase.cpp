/*
 * Describes the Linux host for a FireWire report: the system's name, processors, caches and memory
 * as text, and the FireWire controllers as records. The facts are read afresh at each call from
 * files below three root folders, which the environment can redirect; the memory size alone comes
 * from the sysinfo call. getController picks the n-th PCI device of the OHCI class, reads its ids
 * and looks them up in a fixed table for names, context counts and fitness. Small helpers do the
 * reading and parsing and report bad input as false, -1, 0 or an empty string.
 */
#include "app/devices/controllerdatabase.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using Zyk::int32;
using Zyk::uint32;
using Zyk::uint64;

namespace
{

namespace fs = std::filesystem;

// Nothing the report reads is larger; a file that is (a fake root's mistake) is read this far.
constexpr std::streamsize kMaxSystemFileBytes = 4 * 1024 * 1024;
constexpr uint64 kBytesPerMB = 1024 * 1024;

constexpr const char* kUnknown = "Unknown";
constexpr const char* kNoteNotCompatible = "This controller is not compatible with DICE drivers.";
constexpr const char* kNoteLimited =
    "This controller has been verified to work with DICE drivers with limited capability. On some older "
    "motherboards, it may only support a limited number of audio channels.";
constexpr uint32 kQ = ControllerRecord::kNotQualified;
constexpr const char* kNoteA = kNoteNotCompatible;
constexpr const char* kNoteB = kNoteLimited;

// Both ids are four hex digits without "0x", the form hexText gives for the ids read from sysfs.
// The context counts are text because some rows say "Unknown" instead of a number.
struct KnownController
{
    const char* vendorId;
    const char* deviceId;
    const char* transmitContexts;
    const char* receiveContexts;
    const char* vendorName;
    const char* chipsetName;
    uint32 maxSpeed;
    // 0, 1, 2 or kNotQualified in the table; getController copies it to the record unchanged.
    uint32 supportCode;
    const char* notes;
};

// The controllers whose fitness for the FireWire mixers is known, in lookup order.
constexpr KnownController kKnownControllers[] = {
    {"9004", "5800", "2", "2", "Adaptec", "AIC-5800", 400, 0, kNoteA},
    {"10b9", "5251", "Unknown", "Unknown", "Acer Laboratories, Inc.", "M5251", 400, 0, kNoteA},
    {"1025", "5251", "Unknown", "Unknown", "Acer Laboratories, Inc.", "M5251", 400, 0, kNoteA},
    {"10b9", "5253", "8", "4", "Acer Laboratories, Inc.", "M5253/M5271", 400, 0, kNoteA},
    {"1102", "4001", "8", "4", "Creative", "Audigy/EMU10K1", 400, kQ, ""},
    {"10cf", "200c", "4", "4", "Fujitsu", "MB86613", 400, kQ, ""},
    {"8086", "7605", "Unknown", "Unknown", "Intel", "82372FB", 400, kQ, ""},
    {"197b", "2380", "Unknown", "Unknown", "JMicron Technology", "JMB380/JMB381/JMB383", 400, 0, kNoteA},
    {"11c1", "5811", "8", "8", "LSI (Agere, Lucent)", "FW321/FW322/FW323", 400, 1, ""},
    {"11c1", "5903", "8", "8", "LSI (Agere, Lucent)", "FW533", 400, kQ, ""},
    {"11c1", "5901", "8", "8", "LSI (Agere, Lucent)", "FW643", 800, 1, ""},
    {"100b", "000f", "8", "8", "National Semiconductor", "CS4210", 400, kQ, ""},
    {"1033", "0063", "4", "4", "NEC Electronics", "D72862", 400, 0, kNoteA},
    {"1033", "00cd", "4", "4", "NEC Electronics", "D72870", 400, 2, kNoteA},
    {"1033", "00ce", "4", "4", "NEC Electronics", "D72871/D72872", 400, 0, kNoteA},
    {"1033", "00e7", "4", "4", "NEC Electronics", "D72873", 400, 0, kNoteA},
    {"1033", "00f2", "4", "4", "NEC Electronics", "D72874", 400, 0, kNoteA},
    {"10de", "006e", "Unknown", "Unknown", "NVIDIA", "nForce MCP2", 400, kQ, ""},
    {"1217", "00f5", "Unknown", "Unknown", "O2Micro International", "OZ128", 400, 0, kNoteA},
    {"1217", "00f7", "Unknown", "Unknown", "O2Micro International", "OZ129", 400, 0, kNoteA},
    {"1217", "10f7", "Unknown", "Unknown", "O2Micro International", "OZ711/OZ888", 400, 0, kNoteA},
    {"1217", "11f7", "Unknown", "Unknown", "O2Micro International", "OZ600", 400, 0, kNoteA},
    {"1217", "13f7", "Unknown", "Unknown", "O2Micro International", "OZxxxx", 400, 0, kNoteA},
    {"1045", "c881", "4", "4", "OPTi", "82C881", 400, kQ, ""},
    {"1180", "0551", "4", "4", "Ricoh", "R5C551", 400, 0, kNoteA},
    {"1180", "0552", "4", "4", "Ricoh", "R5C552", 400, 0, kNoteA},
    {"1180", "0554", "4", "4", "Ricoh", "R5C553", 400, 0, kNoteA},
    {"1180", "0832", "4", "4", "Ricoh", "R5C832", 400, 0, kNoteA},
    {"1180", "e832", "4", "4", "Ricoh", "R5U23x/R5U24x", 400, 0, kNoteA},
    {"1039", "7007", "Unknown", "Unknown", "Silicon Integrated Systems", "7007", 400, kQ, ""},
    {"104d", "8009", "2", "2", "Sony", "CDX1947", 400, 0, kNoteA},
    {"104d", "8039", "4", "4", "Sony", "CDX3222", 400, kQ, ""},
    {"104c", "8000", "Unknown", "Unknown", "Texas Instruments", "TSB12LV21A/TSB12LV21B", 400, 0, kNoteA},
    {"104c", "8009", "8", "4", "Texas Instruments", "TSB12LV22", 400, kQ, ""},
    {"104c", "8011", "8", "4", "Texas Instruments", "PCI4450", 400, 0, kNoteA},
    {"104c", "8017", "8", "4", "Texas Instruments", "PCI4410", 400, 0, kNoteA},
    {"104c", "8019", "8", "4", "Texas Instruments", "TSB12LV23", 400, kQ, ""},
    {"104c", "8020", "8", "4", "Texas Instruments", "TSB12LV26", 400, kQ, ""},
    {"104c", "8021", "8", "4", "Texas Instruments", "TSB43AA22", 400, 1, ""},
    {"104c", "8022", "8", "4", "Texas Instruments", "TSB43AB22", 400, 1, ""},
    {"104c", "8023", "8", "4", "Texas Instruments", "TSB43AB22A", 400, 1, ""},
    {"104c", "8024", "8", "4", "Texas Instruments", "TSB43AB23", 400, 1, ""},
    {"104c", "8025", "8", "4", "Texas Instruments", "TSB82AA2B/TSB83AA22/TSB83AA23", 800, 1, ""},
    {"104c", "8026", "8", "4", "Texas Instruments", "TSB43AB21", 400, 1, ""},
    {"104c", "8027", "8", "4", "Texas Instruments", "PCI4451", 400, kQ, ""},
    {"104c", "8029", "8", "4", "Texas Instruments", "PCI4510", 400, kQ, ""},
    {"104c", "802a", "8", "4", "Texas Instruments", "PCI4520", 400, kQ, ""},
    {"104c", "802b", "8", "4", "Texas Instruments", "PCI7410/PCI7510/PCI7610", 400, kQ, ""},
    {"104c", "802e", "8", "4", "Texas Instruments", "PCI7420/PCI7620", 400, kQ, ""},
    {"104c", "8032", "8", "4", "Texas Instruments", "PCI74x1/PCI76x1", 400, kQ, ""},
    {"104c", "8037", "8", "4", "Texas Instruments", "PCI4515", 400, kQ, ""},
    {"104c", "803a", "8", "4", "Texas Instruments", "PCI4512/PCI74x2/PCI7612/PCI84x2", 400, kQ, ""},
    {"104c", "8235", "4", "4", "Texas Instruments", "XIO2200A", 400, 1, ""},
    {"104c", "823f", "8", "4", "Texas Instruments", "XIO2213/XIO2221", 800, 1, ""},
    {"1106", "0130", "4", "4", "VIA Technologies", "VT6305", 400, kQ, ""},
    {"1106", "3040", "8", "8", "VIA Technologies", "VT6306", 400, 2, kNoteB},
    {"1106", "3044", "8", "4", "VIA Technologies", "VT6307/VT6308", 400, 1, ""},
    {"1106", "3403", "8", "4", "VIA Technologies", "VT6315/VT6330", 400, 1, ""},
};
// Adding or dropping a row means changing this count as well.
static_assert(std::size(kKnownControllers) == 58);

// The file's text, at most kMaxSystemFileBytes of it; false when it cannot be read.
bool readFile(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // sysfs files tell no size before they are read: read in small steps up to the limit.
    text.clear();
    char chunk[4096];
    // Full steps of 4096 bytes reach the 4 MB limit exactly, after 1024 reads. The cut after the
    // loop matters once the step size no longer divides the limit.
    while (file && std::streamsize(text.size()) < kMaxSystemFileBytes)
    {
        file.read(chunk, sizeof chunk);
        // The last read usually comes up short and fails the stream, yet its bytes count, so
        // gcount decides how much is kept.
        text.append(chunk, size_t(file.gcount()));
    }
    if (std::streamsize(text.size()) > kMaxSystemFileBytes)
        text.resize(size_t(kMaxSystemFileBytes));
    // Reaching the end sets the fail bit too, so just the bad bit, a real read error, counts as
    // failure.
    return !file.bad();
}

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A sysfs number such as "0x104c"; false for anything else.
bool readHexFile(const fs::path& path, uint32& value)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    std::string number = trim(text);
    // from_chars takes no "0x" prefix, so it is removed: "0x104c" with its line end is trimmed,
    // becomes "104c" and reads as 4172. A bare "0x" is left alone and fails below, because parsing
    // stops at the "x".
    if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X'))
        number.erase(0, 2);
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value, 16);
    // The number must use up the whole text. For "12zz" the result is false although value already
    // holds 0x12, so callers must go by the result.
    return !number.empty() && error == std::errc() && stop == end;
}

std::string hexText(uint32 value, int32 digits)
{
    // The digits are a minimum width, filled with zeros: 0x63 with four digits gives "0063".
    // Letters come out in upper case, unlike those in the table.
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", int(digits), unsigned(value));
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, since std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string cut(std::string text, size_t units)
{
    if (text.size() > units)
        text.resize(units);
    return text;
}

// The entries of a folder in name order; false when it cannot be listed.
bool listFolder(const fs::path& folder, std::vector<std::string>& names)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (; it != fs::directory_iterator(); it.increment(error))
    {
        if (error)
            return false;
        names.push_back(it->path().filename().string());
    }
    // A directory is read in no fixed order; sorting keeps the index that getController takes
    // meaningful from one call to the next.
    std::sort(names.begin(), names.end());
    return true;
}

// The number after the prefix ("cpu12", "index3"); -1 when the name is not prefix and digits.
int32 numberAfter(const std::string& name, std::string_view prefix)
{
    // The name must be longer than the prefix, so a plain "cpu" gives -1. "cpufreq" gives -1 as
    // well, because no number follows, and "cpu12" gives 12.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int32 value = -1;
    const char* end = name.data() + name.size();
    auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, value);
    return error == std::errc() && stop == end ? value : -1;
}

// The numbered entries of a folder ("cpu0", "cpu1", ...) in numeric order.
std::vector<std::string> numberedEntries(const fs::path& folder, std::string_view prefix)
{
    std::vector<std::string> names;
    // The result is not needed: a folder that cannot be opened leaves the names empty, and so the
    // returned list.
    listFolder(folder, names);
    std::vector<std::pair<int32, std::string>> numbered;
    for (std::string& name : names)
        if (int32 number = numberAfter(name, prefix); number >= 0)
            numbered.emplace_back(number, std::move(name));
    // Sorted by number, because name order would put "cpu10" before "cpu2".
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> result;
    for (auto& entry : numbered)
        result.push_back(std::move(entry.second));
    return result;
}

// A cache size as sysfs writes it ("32K", "8M"); 0 when unreadable.
int32 cacheSizeKB(const std::string& text)
{
    int32 value = 0;
    const std::string size = trim(text);
    auto [stop, error] = std::from_chars(size.data(), size.data() + size.size(), value);
    if (error != std::errc() || value < 0)
        return 0;
    // What follows the digits decides: "32K" gives 32, "8M" gives 8192, a bare number counts as KB
    // and another unit such as "G" gives 0.
    const std::string unit(stop, size.data() + size.size());
    if (unit == "M")
        return value * 1024;
    return unit.empty() || unit == "K" ? value : 0;
}

std::string format(const char* pattern, int64_t value)
{
    // The pattern must hold exactly one %lld, in the overload below two. Longer results are cut at
    // 127 characters, so text of unknown length, such as the processor name, is joined with +
    // instead.
    char text[128];
    std::snprintf(text, sizeof text, pattern, static_cast<long long>(value));
    return text;
}

std::string format(const char* pattern, int64_t first, int64_t second)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, static_cast<long long>(first), static_cast<long long>(second));
    return text;
}

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value && *value ? value : fallback;
}

} // namespace

void ControllerRecord::clear()
{
    *this = ControllerRecord();
    // These four read "Unknown" until a table row fills them, so a controller without a row still
    // has something to show.
    vendorName = chipsetName = transmitContexts = receiveContexts = kUnknown;
}

ControllerDatabase::Roots ControllerDatabase::Roots::fromEnvironment()
{
    // The values are assigned by position, so they must keep the member order of Roots.
    return {envOr("ZYK_SYSFS_ROOT", "/sys"), envOr("ZYK_PROC_ROOT", "/proc"), envOr("ZYK_ETC_ROOT", "/etc")};
}

ControllerDatabase::ControllerDatabase(Roots roots) : roots(std::move(roots)) {}

bool ControllerDatabase::getOsDisplayName(std::string& name) const
{
    std::string text;
    if (!readFile(fs::path(roots.etc) / "os-release", text))
        return false;
    std::istringstream lines(text);
    std::string line;
    constexpr std::string_view kKey = "PRETTY_NAME=";
    while (std::getline(lines, line))
    {
        // The first line with the key decides. A missing file or key leaves name untouched, while
        // an empty value sets it to empty and returns false.
        if (line.compare(0, kKey.size(), kKey) != 0)
            continue;
        std::string value = trim(std::string_view(line).substr(kKey.size()));
        // Removes one matching pair of quotes: "Example OS 1" in quotes loses both. The size check
        // keeps a lone quote from being taken as opening and closing at once.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        name = value;
        return !name.empty();
    }
    return false;
}

int32 ControllerDatabase::getProcessorInfo(std::string& text) const
{
    describeProcessors(text);
    struct sysinfo memory = {};
    uint64 totalBytes = 0;
    // totalram counts units of mem_unit bytes, and a unit of 0 is taken as 1. With 4194304 units
    // of 4096 bytes the report says 16384 MB; if the call fails it says 0 MB.
    if (sysinfo(&memory) == 0)
        totalBytes = uint64(memory.totalram) * uint64(memory.mem_unit ? memory.mem_unit : 1);
    text += format("  Installed RAM: %lld MB\n", int64_t(totalBytes / kBytesPerMB));
    return 0;
}

void ControllerDatabase::describeProcessors(std::string& text) const
{
    const fs::path cpuFolder = fs::path(roots.sys) / "devices" / "system" / "cpu";
    // The numeric suffix matters here, as the same folder also holds entries such as "cpufreq"
    // that are no processors.
    const std::vector<std::string> cpus = numberedEntries(cpuFolder, "cpu");
    std::string cpuinfo;
    int32 logical = 0;
    std::string processorName;
    std::set<std::string> packages;
    // Core ids start again in each package, so a core is the pair of package and core id. Two
    // packages with cores 0 and 1 give four pairs, and hyperthreads of one core fall together.
    std::set<std::pair<std::string, std::string>> cores;
    if (readFile(fs::path(roots.proc) / "cpuinfo", cpuinfo))
    {
        std::istringstream lines(cpuinfo);
        std::string line, package;
        while (std::getline(lines, line))
        {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = trim(std::string_view(line).substr(0, colon));
            const std::string value = trim(std::string_view(line).substr(colon + 1));
            if (key == "processor")
            {
                // A "processor" line opens the block of one logical processor. The package is
                // cleared there so that a block without "physical id" does not take over the one
                // before it.
                logical++;
                package.clear();
            }
            else if (key == "model name" && processorName.empty())
                processorName = value;
            else if (key == "physical id")
            {
                package = value;
                packages.insert(value);
            }
            else if (key == "core id")
                cores.emplace(package, value);
        }
    }
    // Without a "processor" line in cpuinfo the report falls back to the number of cpu folders in
    // sysfs and ends there, without the caches.
    if (logical == 0)
    {
        text += format("  Number of CPUs: %lld\n", int64_t(cpus.size()));
        return;
    }
    text += packages.empty() ? "  CPU:\n" : "  CPU(s):\n";
    text += "    Processor:  " + (processorName.empty() ? std::string(kUnknown) : processorName) + "\n";
    text += format("    Physical:  %lld\n", int64_t(packages.size()));
    text += format("    Cores:     %lld\n", int64_t(cores.size()));
    text += format("    Logical:   %lld\n", int64_t(logical));

    // Per level: the size of the first cache met, and the distinct caches (a cache shared by
    // several processors is listed under each of them).
    struct Level
    {
        // -1 means no cache met yet. An unreadable size is stored as 0, so a later cache of the
        // level does not replace it.
        int32 firstSizeKB = -1;
        std::set<std::string> caches;
    };
    std::map<int32, Level> levels;
    for (const std::string& cpu : cpus)
    {
        const fs::path cacheFolder = cpuFolder / cpu / "cache";
        for (const std::string& index : numberedEntries(cacheFolder, "index"))
        {
            std::string levelText, size, type, shared;
            if (!readFile(cacheFolder / index / "level", levelText))
                continue;
            // Stays 0 when the file holds no number; such a cache is collected under level 0,
            // which is not printed.
            int32 level = 0;
            const std::string levelNumber = trim(levelText);
            std::from_chars(levelNumber.data(), levelNumber.data() + levelNumber.size(), level);
            readFile(cacheFolder / index / "size", size);
            readFile(cacheFolder / index / "type", type);
            readFile(cacheFolder / index / "shared_cpu_list", shared);
            Level& entry = levels[level];
            if (entry.firstSizeKB < 0)
                entry.firstSizeKB = cacheSizeKB(size);
            const std::string sharedBy = trim(shared);
            // The type and the sharing processors identify a cache. If cpu0 and cpu1 share one,
            // both insert "Unified/0-1" and it counts once; the data and instruction caches of a
            // core differ in type and count as two. Without a sharing list the cache counts as the
            // processor's own.
            entry.caches.insert(trim(type) + "/" + (sharedBy.empty() ? cpu : sharedBy));
        }
    }
    const char* const patterns[] = {"    L1 Cache:  %lld KB   (%lld)\n", "    L2 Cache:  %lld KB  (%lld)\n",
                                    "    L3 Cache: %lld KB  (%lld)\n"};
    // Levels 1 to 3 have a pattern; a level without caches prints no line.
    for (int32 level = 1; level <= 3; ++level)
        if (auto found = levels.find(level); found != levels.end())
            text +=
                format(patterns[level - 1], found->second.firstSizeKB, int64_t(found->second.caches.size()));
}

bool ControllerDatabase::isOhciDriverLoaded() const
{
    // With the error code, a folder that is missing or cannot be read gives false instead of an
    // exception.
    std::error_code error;
    return fs::is_directory(fs::path(roots.sys) / "module" / "firewire_ohci", error);
}

ControllerDatabase::ControllerResult ControllerDatabase::getController(int32 index,
                                                                       ControllerRecord& record) const
{
    // Cleared before anything can fail, so no return leaves data from an earlier call in the
    // record.
    record.clear();
    const fs::path devicesFolder = fs::path(roots.sys) / "bus" / "pci" / "devices";
    std::vector<std::string> devices;
    if (!listFolder(devicesFolder, devices))
        return kListUnreadable;
    int32 count = 0;
    const std::string* found = nullptr;
    for (const std::string& device : devices)
    {
        uint32 pciClass = 0;
        if (!readHexFile(devicesFolder / device / "class", pciClass) || pciClass != kOhciPciClass)
            continue;
        // The index counts OHCI controllers, not PCI devices. If the third and fifth device have
        // the class, index 0 takes the third and index 1 the fifth. A negative index matches none
        // and ends in kNoController.
        if (count++ == index)
        {
            // Points into the devices list, which must stay unchanged until the folder path is
            // built from it.
            found = &device;
            break;
        }
    }
    if (!found || index < 0)
        return kNoController;

    const fs::path folder = devicesFolder / *found;
    std::error_code error;
    // sysfs shows a "driver" entry in a device's folder while a driver is bound to it.
    record.active = fs::exists(folder / "driver", error);
    uint32 vendor = 0, device = 0, revision = 0, subsystemVendor = 0, subsystemDevice = 0;
    // One unreadable id is enough to give up. The result differs from kNoController, so a caller
    // counting upwards can tell a bad device from the end of the list.
    if (!readHexFile(folder / "vendor", vendor) || !readHexFile(folder / "device", device) ||
        !readHexFile(folder / "revision", revision) ||
        !readHexFile(folder / "subsystem_vendor", subsystemVendor) ||
        !readHexFile(folder / "subsystem_device", subsystemDevice))
    {
        record.present = false;
        return kMalformedIds;
    }
    record.vendorId = cut(hexText(vendor, 4), ControllerRecord::kIdUnits);
    record.deviceId = cut(hexText(device, 4), ControllerRecord::kIdUnits);
    record.revision = cut(hexText(revision, 2), ControllerRecord::kIdUnits);
    // PCI subsystem ids are 16 bits wide, so higher bits from the file are dropped.
    record.subsystemVendorId = subsystemVendor & 0xFFFF;
    record.subsystemDeviceId = subsystemDevice & 0xFFFF;

    // The vendor's name from the last row of that vendor, unless a row names the device too.
    for (const KnownController& row : kKnownControllers)
    {
        // The vendor has to match before the device id means anything: 8009 is listed under both
        // 104d and 104c. A device of vendor 1033 that has no row ends up with the name "NEC
        // Electronics" and the chipset "Unknown".
        if (!equalsIgnoringCase(row.vendorId, record.vendorId))
            continue;
        record.vendorName = cut(row.vendorName, ControllerRecord::kVendorNameUnits);
        if (!equalsIgnoringCase(row.deviceId, record.deviceId))
            continue;
        record.known = true;
        record.chipsetName = cut(row.chipsetName, ControllerRecord::kChipsetNameUnits);
        record.transmitContexts = cut(row.transmitContexts, ControllerRecord::kIdUnits);
        record.receiveContexts = cut(row.receiveContexts, ControllerRecord::kIdUnits);
        record.notes = cut(row.notes, ControllerRecord::kNotesUnits);
        record.maxSpeed = row.maxSpeed;
        record.supportCode = row.supportCode;
        // The first row that names both ids wins, so the vendor name stays the one from that row.
        break;
    }
    record.present = true;
    return kControllerFound;
}
