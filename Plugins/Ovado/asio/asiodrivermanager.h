// AsioDriverManager: the module's one list of installed low-latency audio drivers and the only
// place where drivers are opened and closed. It reads the driver list (compiled-in drivers and
// the user's settings file) when it is created, opens a driver on request (one instance per
// driver, at most 10 open drivers in the whole module), and lends each streaming device one of 10
// fixed sets of driver callback entry points.
//
// The open drivers are kept in one module-wide table, not in the manager's descriptions: a
// manager may be destroyed and made again while its drivers stay open (their devices close them
// later), and closing by identity in that table frees the slot whichever manager closes it.
//
// Main thread only, except the callback entry points, which run on driver threads and only read
// their slot's target (bound and unbound while the device is not streaming).
#pragma once

#include "framework/core/objects/uid.h"
#include "platform/asio/asiodriverlist.h"
#include "platform/zyktext/string.h"

#include <memory>
#include <vector>

namespace Zyk
{

// The four driver callbacks as operations of a device (the streaming device implements them).
struct AsioCallbackTarget
{
    virtual void bufferSwitch(int32 index, Asio::ASIOBool directProcess) = 0;
    virtual void sampleRateDidChange(Asio::ASIOSampleRate rate) = 0;
    virtual int32 asioMessage(int32 selector, int32 value, void* message, double* opt) = 0;
    virtual Asio::ASIOTime* bufferSwitchTimeInfo(Asio::ASIOTime* params, int32 index,
                                                 Asio::ASIOBool directProcess) = 0;

protected:
    ~AsioCallbackTarget() = default;
};

struct AsioDriverDescription
{
    UID clsid;
    String description; // the "Description" value, or the entry's name when that is empty
    Asio::AsioDriverEntry entry;
    Asio::IASIO* openInstance = nullptr; // opened through this manager, or null
};

class AsioDriverManager
{
public:
    static constexpr int32 kMaxOpenDrivers = 10;
    static constexpr int32 kCallbackSlots = 10;

    // The one manager, made on first use from the driver list.
    static AsioDriverManager& instance();
    // Destroys the manager (open drivers stay open); the next instance reads the list again.
    static void destroyInstance();
    // The list the next manager reads; the system's list (compiled-in drivers and the user's
    // settings file) until a caller sets another.
    static void setDriverList(std::unique_ptr<Asio::AsioDriverList> list);

    int32 countDrivers() const { return int32(drivers.size()); }
    AsioDriverDescription* getDriver(int32 index) const;
    AsioDriverDescription* findDriver(const UIDBytes& classID) const;

    // The driver with one reference shared by the manager's table and the caller; null when 10
    // drivers are open, the class is unknown or already open, or the driver cannot be made.
    Asio::IASIO* openDriver(const UIDBytes& classID);
    // Frees the driver's slot (found by identity) and releases it; null does nothing.
    void closeDriver(Asio::IASIO* driver);
    // Drivers open in the whole module.
    static int32 countOpenDrivers();

    // Binds target to the first free callback set; null when all are bound. The sets are
    // module-wide like the open drivers, so a device unbinds whichever manager lives then.
    static const Asio::ASIOCallbacks* acquireCallbacks(AsioCallbackTarget* target);
    // Unbinds the first set bound to target; false when none is.
    static bool releaseCallbacks(AsioCallbackTarget* target);

    ~AsioDriverManager();

private:
    explicit AsioDriverManager(const Asio::AsioDriverList& list);

    std::vector<std::unique_ptr<AsioDriverDescription>> drivers;
};

} // namespace Zyk
