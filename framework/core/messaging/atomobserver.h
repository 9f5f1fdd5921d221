// AtomObserver and AtomSignal: the meeting point of named atoms (iatomtable.h). An
// AtomObserver registers an observer on the atom of a name; an AtomSignal sends a message to
// every observer of the atom of a name. Neither side knows the other: the settings documents
// hear "Zyk.Settings" this way, whoever asks for an automatic save.
//
// Main thread, like the observers they serve.
#pragma once

#include "platform/zyktext/cstring.h"
#include "platform/base/observer.h"

namespace Zyk
{

class AtomObserver
{
public:
    explicit AtomObserver(const char* name) : name(name) {}
    // Unregisters when enabled.
    ~AtomObserver() { enable(false); }
    AtomObserver(const AtomObserver&) = delete;
    AtomObserver& operator=(const AtomObserver&) = delete;

    // Not held: the observer outlives its registration (disable before it goes).
    void setObserver(IObserver* newObserver) { observer = newObserver; }
    // Registers on the atom (on) or unregisters; nothing when the state does not change.
    void enable(bool on);
    bool isEnabled() const { return enabled; }

private:
    MutableCString name;
    IObserver* observer = nullptr;
    bool enabled = false;
};

class AtomSignal
{
public:
    explicit AtomSignal(const char* name) : name(name) {}
    AtomSignal(const AtomSignal&) = delete;
    AtomSignal& operator=(const AtomSignal&) = delete;

    // Delivers the message at once to the atom's observers; the atom is looked up on first use
    // and then kept.
    void signal(IMessage& message);

private:
    MutableCString name;
    SharedPtr<ISubject> subject;
};

} // namespace Zyk
