/*
 * Connects callbacks to subjects through slots kept in a singly linked list. Appending a slot
 * registers it and deleting it unregisters it, so owners only add and remove. The list deletes its
 * slots, so they must be created with new.
 */
#include "framework/core/messaging/signalslot.h"

#include "framework/core/messaging/message.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

constexpr const char* kDestroyed = "destroyed";

} // namespace

SignalSlot::SignalSlot(ISubject* subject, const char* id) : subject(subject), id(id) {}

SignalSlot::~SignalSlot()
{
    unadvise();
}

void SignalSlot::notify(ISubject*, IMessage& message)
{
    if (isMessage(message, kDestroyed))
    {
        // Unregistered before the callback, which may destroy this slot through its list.
        unadvise();
        // Nothing may touch this slot after the callback, which may have deleted it.
        onSignal(message);
        return;
    }
    if (!id.isEmpty() && message.getID() != id)
        return;
    onSignal(message);
}

void SignalSlot::advise()
{
    if (isAdvised() || !subject)
        return;
    subject->addObserver(this);
    flags |= kAdvised;
}

void SignalSlot::unadvise()
{
    if (!isAdvised())
        return;
    // Cleared before the subject is called, so a nested unadvise returns at once.
    flags &= ~kAdvised;
    // A subject that died without telling is no longer registered with the signal handler;
    // only a live one is asked to let go.
    if (GetSignalHandler().hasObserver(subject, this))
        subject->removeObserver(this);
}

void SignalSlotList::append(SignalSlot* slot)
{
    if (!slot)
        return;
    slot->next = nullptr;
    if (last)
        last->next = slot;
    else
        first = slot;
    last = slot;
    slot->advise();
}

void SignalSlotList::removeSlots(ISubject* subject)
{
    SignalSlot* previous = nullptr;
    SignalSlot* slot = first;
    while (slot)
    {
        // Read now, because the link is gone once the slot is deleted.
        SignalSlot* following = slot->next;
        if (slot->subject == subject)
        {
            if (previous)
                previous->next = following;
            else
                first = following;
            if (last == slot)
                last = previous;
            delete slot;
        }
        else
            previous = slot;
        slot = following;
    }
}

void SignalSlotList::removeAll()
{
    SignalSlot* slot = first;
    // The list is emptied before the first delete, so a destructor that comes back to it finds no
    // slot to delete twice.
    first = last = nullptr;
    while (slot)
    {
        SignalSlot* following = slot->next;
        delete slot;
        slot = following;
    }
}

} // namespace Zyk
