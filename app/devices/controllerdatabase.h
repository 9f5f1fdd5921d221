// ControllerDatabase: the facts of the FireWire controller report, gathered from Linux: the
// operating system's name (PRETTY_NAME of os-release), the processors (/proc/cpuinfo and the
// cache sizes of sysfs), the installed memory (sysinfo), whether the kernel's firewire-ohci
// driver is loaded, and the IEEE 1394 OHCI controllers among the PCI devices of sysfs, each
// looked up in the built-in table of known controllers.
//
// The sysfs, proc and etc roots come from the Roots given, so that tests read a fake system.
// Owned by its user (the report's component); main thread only. It keeps no state between
// calls: every controller lookup reads the PCI device list again.
#pragma once

#include "platform/base/types.h"

#include <string>

// One controller as the report shows it. Texts are cut to the widths the report allows.
struct ControllerRecord
{
    static constexpr size_t kIdUnits = 8; // ids, revision and context counts
    static constexpr size_t kVendorNameUnits = 79;
    static constexpr size_t kChipsetNameUnits = 63;
    static constexpr size_t kNotesUnits = 255;
    static constexpr Zyk::uint32 kNotQualified = 0xFFFF;

    bool present = false;
    bool known = false; // found in the table of known controllers
    bool active = false;
    std::string vendorId;
    std::string deviceId;
    std::string revision;
    std::string vendorName;
    std::string chipsetName;
    std::string notes;
    Zyk::uint32 supportCode = kNotQualified; // 0 not compatible, 1 compatible, 2 limited
    Zyk::uint32 subsystemVendorId = 0;       // 16 bits used
    Zyk::uint32 subsystemDeviceId = 0;       // 16 bits used
    std::string transmitContexts;
    std::string receiveContexts;
    Zyk::int32 sidSpeed = -1; // Windows only: absent here
    Zyk::uint32 maxSpeed = 0; // 100, 200, 400 or 800; 0 unknown

    // Empty, with "Unknown" names and context counts, not qualified: as before each lookup.
    void clear();
};

class ControllerDatabase
{
public:
    // Where the system's files are read; each defaults to its environment variable
    // (ZYK_SYSFS_ROOT, ZYK_PROC_ROOT, ZYK_ETC_ROOT), else to the real folder.
    struct Roots
    {
        std::string sys;
        std::string proc;
        std::string etc;

        static Roots fromEnvironment();
    };

    enum ControllerResult : Zyk::int32
    {
        kControllerFound = 0,
        kListUnreadable = 1, // the PCI device list cannot be read
        kMalformedIds = 3,   // the controller's ids cannot be read
        kNoController = 4    // no controller with that index
    };

    // The PCI class of an IEEE 1394 OHCI host controller, as sysfs writes it.
    static constexpr Zyk::uint32 kOhciPciClass = 0x0c0010;

    explicit ControllerDatabase(Roots roots = Roots::fromEnvironment());

    // PRETTY_NAME of os-release (quotes removed); false when the file or the entry is missing.
    bool getOsDisplayName(std::string& name) const;
    // The processor block and the installed memory, in the report's lines. 0.
    Zyk::int32 getProcessorInfo(std::string& text) const;
    // True while the kernel's firewire-ohci module is loaded.
    bool isOhciDriverLoaded() const;
    // The index-th OHCI controller (counting from 0, PCI devices in name order) into record.
    ControllerResult getController(Zyk::int32 index, ControllerRecord& record) const;

private:
    Roots roots;

    void describeProcessors(std::string& text) const;
};
