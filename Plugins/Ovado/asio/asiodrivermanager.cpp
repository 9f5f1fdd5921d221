/*
 * Lists the installed drivers, opens each at most once at a time, and routes driver callbacks to
 * devices. The manager object holds just the list, made on first use; the open drivers and
 * callback slots belong to the module and outlive it. A device opens its driver, acquires a slot
 * before creating buffers, and gives both back. Opening, closing and slot changes belong to one
 * thread, while the callbacks may read the slots from others.
 */
#include "Plugins/Ovado/asio/asiodrivermanager.h"

#include "platform/zyktext/istring.h"

#include <array>
#include <atomic>
#include <utility>

namespace Zyk
{

using namespace Asio;

namespace
{

AsioDriverManager* theManager = nullptr;
// Stays owned here after a manager was built from it, so later managers use it too until it is
// replaced.
std::unique_ptr<AsioDriverList> nextList;

// The module's open drivers: a driver and the class it was opened for.
struct OpenDriver
{
    IASIO* driver = nullptr;
    UIDBytes classID;
};
// Kept apart from the manager, so a driver still open when the manager is destroyed cannot be
// opened a second time through the next one.
std::array<OpenDriver, AsioDriverManager::kMaxOpenDrivers> openDrivers;

// Atomic because driver threads read a slot while the main thread fills or empties it.
std::array<std::atomic<AsioCallbackTarget*>, AsioDriverManager::kCallbackSlots> slotTargets{};

// ASIO callbacks carry no user pointer, so a plain function could not tell which device is meant.
// Each slot therefore gets its own set of functions, with the slot number fixed at compile time.
template <int Slot>
struct SlotEntryPoints
{
    static void bufferSwitch(int32 index, ASIOBool directProcess)
    {
        // The target is loaded once and tested, so a call that finds the slot empty is dropped.
        if (AsioCallbackTarget* target = slotTargets[Slot].load(std::memory_order_acquire))
            target->bufferSwitch(index, directProcess);
    }
    static void sampleRateDidChange(ASIOSampleRate rate)
    {
        if (AsioCallbackTarget* target = slotTargets[Slot].load(std::memory_order_acquire))
            target->sampleRateDidChange(rate);
    }
    static int32 asioMessage(int32 selector, int32 value, void* message, double* opt)
    {
        AsioCallbackTarget* target = slotTargets[Slot].load(std::memory_order_acquire);
        return target ? target->asioMessage(selector, value, message, opt) : 0;
    }
    static ASIOTime* bufferSwitchTimeInfo(ASIOTime* params, int32 index, ASIOBool directProcess)
    {
        AsioCallbackTarget* target = slotTargets[Slot].load(std::memory_order_acquire);
        return target ? target->bufferSwitchTimeInfo(params, index, directProcess) : nullptr;
    }
    static constexpr ASIOCallbacks record{bufferSwitch, sampleRateDidChange, asioMessage,
                                          bufferSwitchTimeInfo};
};

template <int... Slots>
constexpr std::array<ASIOCallbacks, sizeof...(Slots)> makeSlotRecords(std::integer_sequence<int, Slots...>)
{
    return {SlotEntryPoints<Slots>::record...};
}

// Static storage keeps the record handed to a driver valid for as long as the module is loaded.
constexpr auto kSlotRecords =
    makeSlotRecords(std::make_integer_sequence<int, AsioDriverManager::kCallbackSlots>());

String utf8Text(const std::string& text)
{
    String result;
    result.appendCString(kEncodingUTF8, text.c_str());
    return result;
}

} // namespace

AsioDriverManager& AsioDriverManager::instance()
{
    if (!theManager)
        theManager = new AsioDriverManager(nextList ? *nextList : AsioDriverList::system());
    return *theManager;
}

// The destructor clears theManager, so the next instance call builds a new one and a repeated
// destroy deletes null, which does nothing.
void AsioDriverManager::destroyInstance()
{
    delete theManager;
}

// Takes effect when the next manager is made; an existing one keeps its drivers. Null brings back
// the system's list.
void AsioDriverManager::setDriverList(std::unique_ptr<AsioDriverList> list)
{
    nextList = std::move(list);
}

AsioDriverManager::AsioDriverManager(const AsioDriverList& list)
{
    for (const AsioDriverEntry* entry : list.getEntries())
    {
        // An entry without a usable class ID is skipped silently; so is a value of another type.
        std::string clsidText;
        UID clsid;
        if (!entry->getText("CLSID", clsidText) || clsidText.empty() || !clsid.fromCString(clsidText.c_str()))
            continue;
        std::string description;
        if (!entry->getText("Description", description) || description.empty())
            description = entry->name;
        auto driver = std::make_unique<AsioDriverDescription>();
        driver->clsid = clsid;
        driver->description = utf8Text(description);
        // The description keeps its own entry, not the list's pointer, because openDriver needs it
        // long after this constructor.
        driver->entry = *entry;
        drivers.push_back(std::move(driver));
    }
}

AsioDriverManager::~AsioDriverManager()
{
    if (theManager == this)
        theManager = nullptr;
}

AsioDriverDescription* AsioDriverManager::getDriver(int32 index) const
{
    return index >= 0 && index < countDrivers() ? drivers[size_t(index)].get() : nullptr;
}

AsioDriverDescription* AsioDriverManager::findDriver(const UIDBytes& classID) const
{
    for (const auto& driver : drivers)
        if (driver->clsid == classID)
            return driver.get();
    return nullptr;
}

int32 AsioDriverManager::countOpenDrivers()
{
    int32 count = 0;
    for (const OpenDriver& open : openDrivers)
        if (open.driver)
            count++;
    return count;
}

// Answers null for a driver that is already open, a full table, an unknown class ID or a failed
// creation. All checks come before the creation, so no failure leaves a driver to release.
IASIO* AsioDriverManager::openDriver(const UIDBytes& classID)
{
    OpenDriver* freeSlot = nullptr;
    for (OpenDriver& open : openDrivers)
    {
        if (open.driver && open.classID == classID)
            return nullptr; // a driver is open at most once at a time
        // The scan goes on after a free slot is found, since the same class may still be open
        // further along.
        if (!open.driver && !freeSlot)
            freeSlot = &open;
    }
    if (!freeSlot)
        return nullptr;
    AsioDriverDescription* description = findDriver(classID);
    if (!description)
        return nullptr;
    IASIO* driver = AsioDriverList::createDriver(description->entry);
    if (!driver)
        return nullptr;
    *freeSlot = {driver, classID};
    description->openInstance = driver;
    return driver;
}

// Clears each record of the driver before the release, so none points to it afterwards. The caller
// must drop its own pointer too.
void AsioDriverManager::closeDriver(IASIO* driver)
{
    if (!driver)
        return;
    for (const auto& description : drivers)
        if (description->openInstance == driver)
            description->openInstance = nullptr;
    for (OpenDriver& open : openDrivers)
        if (open.driver == driver)
        {
            open = {};
            break;
        }
    driver->release();
}

// Null means that all slots are taken. Testing and filling a slot are two separate steps, which
// works because one thread acquires; the release store makes the target's earlier writes visible
// to the thread that loads it.
const ASIOCallbacks* AsioDriverManager::acquireCallbacks(AsioCallbackTarget* target)
{
    for (int32 slot = 0; slot < kCallbackSlots; slot++)
        if (!slotTargets[size_t(slot)].load(std::memory_order_relaxed))
        {
            slotTargets[size_t(slot)].store(target, std::memory_order_release);
            return &kSlotRecords[size_t(slot)];
        }
    return nullptr;
}

// Empties the first slot bound to target, and answers false when there is none, so a repeated
// release does no harm. It does not wait for a callback that has already loaded the target.
bool AsioDriverManager::releaseCallbacks(AsioCallbackTarget* target)
{
    for (auto& slot : slotTargets)
        if (slot.load(std::memory_order_relaxed) == target)
        {
            slot.store(nullptr, std::memory_order_release);
            return true;
        }
    return false;
}

} // namespace Zyk
