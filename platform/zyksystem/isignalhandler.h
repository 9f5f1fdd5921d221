// The process-wide signal handler: it keeps which observers watch which subject and delivers
// messages to them, at once or later. Immediate signals run on the caller's thread; queued
// signals, change notices and posted messages are delivered by the main loop (imainloop.h) on
// the main thread, whichever thread queued them. A queued or posted message belongs to the
// handler, which releases it after delivery or when its subject or observer is forgotten.
//
// Order of delivery within one pump: messages posted with delay -1, then queued signals, change
// notices and messages posted with delay 0 in the order they were queued, then timed messages
// that are due, by due time. Whatever is queued during a pump waits for the next one.
#pragma once

#include "platform/base/observer.h"

namespace Zyk
{

struct ISignalHandler : IUnknown
{
    // A pair is registered once; adding it again changes nothing.
    virtual tresult addObserver(ISubject* subject, IObserver* observer) = 0;
    virtual tresult removeObserver(ISubject* subject, IObserver* observer) = 0;
    // Whether the pair is registered; false once the subject or the observer was forgotten.
    virtual bool hasObserver(ISubject* subject, IObserver* observer) = 0;
    // Delivers to every observer of the subject before returning. An observer removed by an
    // earlier observer's notify is not called.
    virtual tresult performSignal(ISubject* subject, IMessage& message) = 0;
    // Takes over a heap message and delivers it to the subject's observers later.
    virtual tresult queueSignal(ISubject* subject, IMessage* message) = 0;
    // Change notification: takes over a heap "changed" message and delivers it later to the
    // subject's observers. Coalesced per subject: while a change notice of the subject waits,
    // further ones are dropped (their messages released) and kResultFalse is returned.
    virtual tresult signalChange(ISubject* subject, IMessage* message) = 0;
    // Forgets a subject: its observers and its queued messages.
    virtual tresult cancelSignals(ISubject* subject) = 0;
    // Forgets an observer: its registrations and the messages posted to it.
    virtual tresult cancelMessages(IObserver* observer) = 0;
    // Takes over a heap message and delivers it to one observer's notify (with a null subject)
    // on the main thread. delay is in milliseconds of the main loop's clock; 0 means the next
    // pump in queue order; -1 (any negative) means the next pump ahead of everything else.
    virtual tresult postMessage(IObserver* observer, IMessage* message, int32 delay) = 0;
    // Delivers what is due at nowTicks (the main loop's clock); what is queued meanwhile waits
    // for the next call. Returns how many it delivered; 0 on any thread but the main thread.
    // The main loop's pump calls this; drivers use pump.
    virtual int32 dispatchPending(uint64 nowTicks) = 0;

    // {AB3376F5-455B-4E18-8A5D-A3DA2D9DC2C7}
    ZYK_DECLARE_IID(0xAB3376F5, 0x455B, 0x4E18, 0x8A, 0x5D, 0xA3, 0xDA, 0x2D, 0x9D, 0xC2, 0xC7)
};

} // namespace Zyk
