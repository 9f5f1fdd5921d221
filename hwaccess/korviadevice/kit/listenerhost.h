// A kit bus or device with listeners: attaching and detaching them, and telling them of the
// object's mount and unmount. Kit is the kit's bus or device class it extends, Self the class
// that derives from this one (the reference a listener is handed on attach), Listener the class
// of its listeners. The derived class fans its own notifications out through listeners.
//
// Owner: as Kit. Threads: any; see listener_fanout for what a fan-out promises while listeners
// come and go.
#pragma once

#include "hwaccess/korviadevice/kit/listenerfanout.h"
#include "platform/firewire/kit/reference.h"

#include <mutex>

namespace Vantorin::QX
{

template <class Self, class Kit, class Listener>
class listener_host : public Kit
{
public:
    using Kit::Kit;

    // Under the kit's lock: appends the listener, then tells it attached with a reference to
    // this object before returning. A listener already attached is left as it is.
    void add_listener(Listener* listener)
    {
        std::lock_guard guard(tcat::dice::kit_lock());
        if (!listener || listeners.contains(listener))
            return;
        listeners.append(listener);
        listener->attached(tcat::dice::reference<Self>(self()));
    }
    // Under the kit's lock: tells the listener detached, then takes it out; returns once no
    // other thread is inside one of its calls.
    void remove_listener(Listener* listener)
    {
        typename listener_fanout<Listener>::entry_ref taken;
        {
            std::lock_guard guard(tcat::dice::kit_lock());
            if (!listeners.contains(listener))
                return;
            listener->detached();
            taken = listeners.take_out(listener);
        }
        taken->wait_for_calls();
    }

    // The kit's mount, then attached on every listener.
    void mount() override
    {
        Kit::mount();
        listeners.for_each([this](Listener& each) { each.attached(tcat::dice::reference<Self>(self())); });
    }
    // The kit's unmount, then detached on every listener.
    void unmount() override
    {
        Kit::unmount();
        listeners.for_each([](Listener& each) { each.detached(); });
    }

protected:
    listener_fanout<Listener> listeners;

private:
    Self* self() { return static_cast<Self*>(this); }
};

} // namespace Vantorin::QX
