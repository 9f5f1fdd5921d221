/*
 * Runs the kit's refresh and then has whichever listener sits in one process-wide atomic pointer
 * sync its devices.
 */
#include "hwaccess/korviadevice/kit/thesystem.h"

#include <atomic>

namespace Vantorin::QX
{

namespace
{
std::atomic<TheSystem::CurrentBusListener*> currentBusListener{nullptr};
} // namespace

TheSystem::TheSystem(Zyk::FireWire::IFireWireDriver& driver) : system(driver) {}

void TheSystem::refresh()
{
    system::refresh();
    std::lock_guard guard(tcat::dice::kit_lock());
    // Acquire pairs with the release store, so what a family wrote before registering is visible
    // here; with none registered, nothing more runs.
    if (CurrentBusListener* current = currentBusListener.load(std::memory_order_acquire))
        current->syncDevices();
}

void TheSystem::setCurrentBusListener(CurrentBusListener* listener)
{
    currentBusListener.store(listener, std::memory_order_release);
}

void TheSystem::clearCurrentBusListener(CurrentBusListener* listener)
{
    currentBusListener.compare_exchange_strong(listener, nullptr, std::memory_order_acq_rel);
}

} // namespace Vantorin::QX
