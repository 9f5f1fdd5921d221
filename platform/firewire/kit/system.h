// The driver kit's root object: it opens the FireWire driver, owns one bus object per driver
// bus interface (in arrival order), creates and mounts buses that arrive and unmounts those that
// leave, and hands every driver notification to its bus or device.
//
// Owner: its creator (the family manager) through a counted reference; closing stops the
// driver's notifications, after which the system only answers its lists. Threads: open,
// refresh and close on the owner's thread (never from inside a notification); the driver's
// notifications arrive on its threads. Errors of the driver are thrown as the kit's kinds.
#pragma once

#include "platform/firewire/kit/bus.h"

#include <vector>

namespace tcat::dice
{

class system_impl : public counted
{
public:
    // Buses of all driver interfaces exist and are mounted afterwards, and notifications flow.
    // Throws xptn_driver_access when the driver cannot be opened and xptn_driver_version when
    // it speaks another interface version (it is closed again then).
    void open();
    // Takes in bus interfaces that arrived unseen, then every bus reloads its device list and
    // its configuration (its listeners hear the reload).
    virtual void refresh();
    // Stops the notifications, then unmounts every bus and lets them go.
    void close();

    std::vector<reference<bus_impl>> buses() const;
    reference<bus_impl> find(uint32 id) const;

    // A bus list longer than this from the driver throws xptn_answer_too_large.
    static constexpr uint32 kMaxBuses = 64;

protected:
    explicit system_impl(Zyk::FireWire::IFireWireDriver& driver);
    // Closes.
    ~system_impl() override;

    // The bus factory: a derived kit system creates its own bus class.
    virtual reference<bus_impl> create_bus(uint32 id) = 0;
    Zyk::FireWire::IFireWireDriver& driver() const { return driver_; }

private:
    class events : public Zyk::FireWire::IDriverEvents
    {
    public:
        explicit events(system_impl& owner) : owner(owner) {}
        void driverEvent(const Zyk::FireWire::DriverEvent& event) override;

    private:
        system_impl& owner;
    };

    Zyk::FireWire::IFireWireDriver& driver_;
    events events_{*this};
    bool opened = false;                   // the owner's thread only
    std::vector<reference<bus_impl>> list; // under the kit's lock

    void take_in_buses();
    void bus_arrived(uint32 id);
    void bus_removed(uint32 id);
};

// A kit system whose buses are of class Bus (constructed with the driver and the bus id).
template <class Bus>
class system : public system_impl
{
public:
    explicit system(Zyk::FireWire::IFireWireDriver& driver) : system_impl(driver) {}
    // Closes here already: the driver's threads may create buses until it is closed.
    ~system() override { close(); }

    std::vector<reference<Bus>> buses() const
    {
        std::vector<reference<Bus>> typed;
        for (auto& each : system_impl::buses())
            typed.emplace_back(static_cast<Bus*>(each.get()));
        return typed;
    }

protected:
    reference<bus_impl> create_bus(uint32 id) override { return Zyk::makeShared<Bus>(driver(), id); }
};

} // namespace tcat::dice
