// SignalSlot binds one message of one subject to a callback; SignalSlotList keeps a set of such
// bindings for their owner and undoes them together. Typical owner: an object that watches
// parameters of others and reacts to some of their messages. Main thread only.
#pragma once

#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

// An observer of one subject. Its life is governed by the list that holds it: retain and
// release do nothing. The subject is not reference counted.
class SignalSlot : public Uncounted<IObserver>
{
public:
    // An empty id means every message of the subject.
    SignalSlot(ISubject* subject, const char* id);
    SignalSlot(const SignalSlot&) = delete;
    SignalSlot& operator=(const SignalSlot&) = delete;
    // Unregisters from the subject when still registered.
    virtual ~SignalSlot();

    // "destroyed" always reaches onSignal and ends the registration; other messages reach it
    // when the id is empty or equal.
    void notify(ISubject* subject, IMessage& message) override;

    // What the slot does; each kind of slot provides it.
    virtual void onSignal(IMessage& message) = 0;

    ISubject* getSubject() const { return subject; }
    const CString& getID() const { return id; }
    // Registered with the subject as observer.
    bool isAdvised() const { return (flags & kAdvised) != 0; }

private:
    friend class SignalSlotList;
    static constexpr uint32 kAdvised = 1 << 0;

    ISubject* subject;
    MutableCString id;
    uint32 flags = 0;
    SignalSlot* next = nullptr;

    void advise();
    void unadvise();
};

// Owns its slots and destroys them on removal and at its own end.
class SignalSlotList
{
public:
    SignalSlotList() = default;
    SignalSlotList(const SignalSlotList&) = delete;
    SignalSlotList& operator=(const SignalSlotList&) = delete;
    ~SignalSlotList() { removeAll(); }

    // Takes the slot, links it at the end and registers it with its subject.
    void append(SignalSlot* slot);
    // Destroys every slot bound to the subject.
    void removeSlots(ISubject* subject);
    void removeAll();
    bool isEmpty() const { return first == nullptr; }

private:
    SignalSlot* first = nullptr;
    SignalSlot* last = nullptr;
};

} // namespace Zyk
