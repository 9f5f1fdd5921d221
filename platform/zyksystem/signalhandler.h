// The system library's ISignalHandler. Internal; reached through GetSignalHandler.
#pragma once

#include "platform/zyksystem/isignalhandler.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Zyk
{

class SignalHandler final : public ISignalHandler
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override { return 1; }
    int32 release() override { return 1; }

    tresult addObserver(ISubject* subject, IObserver* observer) override;
    tresult removeObserver(ISubject* subject, IObserver* observer) override;
    tresult performSignal(ISubject* subject, IMessage& message) override;
    tresult queueSignal(ISubject* subject, IMessage* message) override;
    tresult signalChange(ISubject* subject) override;
    tresult cancelSignals(ISubject* subject) override;
    tresult cancelMessages(IObserver* observer) override;
    tresult postMessage(IObserver* observer, IMessage* message, int32 delay) override;
    int32 dispatchPending(uint64 nowTicks) override;

private:
    // A queued signal has a subject; a posted message has an observer.
    struct Pending
    {
        ISubject* subject;
        IObserver* observer;
        IMessage* message;
        uint64 due;
        uint64 sequence;
    };

    std::recursive_mutex lock;
    std::unordered_map<ISubject*, std::vector<IObserver*>> observers;
    std::deque<Pending> pending;
    uint64 nextSequence = 0;

    bool isObserving(ISubject* subject, IObserver* observer);
    void enqueue(ISubject* subject, IObserver* observer, IMessage* message, uint64 due);
    // Takes the first entry queued before sequence that is due, or answers false.
    bool takeDue(uint64 nowTicks, uint64 before, Pending& out);
};

} // namespace Zyk
