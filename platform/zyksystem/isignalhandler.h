// The process-wide signal handler: it keeps which observers watch which subject and delivers
// messages to them, at once or later. Immediate signals run on the caller's thread; queued
// signals and posted messages are delivered by dispatchPending on the thread that owns the
// main loop. A queued or posted message belongs to the handler, which releases it after
// delivery or when it is forgotten.
#pragma once

#include "platform/base/observer.h"

namespace Zyk
{

struct ISignalHandler : IUnknown
{
    // A pair is registered once; adding it again changes nothing.
    virtual tresult addObserver(ISubject* subject, IObserver* observer) = 0;
    virtual tresult removeObserver(ISubject* subject, IObserver* observer) = 0;
    // Delivers to every observer of the subject before returning. An observer removed by an
    // earlier observer's notify is not called.
    virtual tresult performSignal(ISubject* subject, IMessage& message) = 0;
    // Takes over a heap message and delivers it to the subject's observers later.
    virtual tresult queueSignal(ISubject* subject, IMessage* message) = 0;
    // Change notification of a subject. Not offered yet: the main loop will coalesce these.
    virtual tresult signalChange(ISubject* subject) = 0;
    // Forgets a subject: its observers and its queued messages.
    virtual tresult cancelSignals(ISubject* subject) = 0;
    // Forgets an observer: its registrations and the messages posted to it.
    virtual tresult cancelMessages(IObserver* observer) = 0;
    // Takes over a heap message and delivers it to one observer after delay milliseconds
    // (0 and negative: at the next dispatch).
    virtual tresult postMessage(IObserver* observer, IMessage* message, int32 delay) = 0;
    // Delivers the queued signals and the posted messages that are due at nowTicks (system
    // ticks); messages queued meanwhile wait for the next call. Returns how many it delivered.
    virtual int32 dispatchPending(uint64 nowTicks) = 0;

    // {AB3376F5-455B-4E18-8A5D-A3DA2D9DC2C7}
    ZYK_DECLARE_IID(0xAB3376F5, 0x455B, 0x4E18, 0x8A, 0x5D, 0xA3, 0xDA, 0x2D, 0x9D, 0xC2, 0xC7)
};

} // namespace Zyk
