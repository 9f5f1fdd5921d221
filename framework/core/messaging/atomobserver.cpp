/*
 * Looks up an atom by name and uses its subject interface to register an observer or to send a
 * message.
 */
#include "framework/core/messaging/atomobserver.h"

#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

SharedPtr<ISubject> subjectOfAtom(const char* name)
{
    auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom(name));
    return atom ? SharedPtr<ISubject>(UnknownPtr<ISubject>(atom.get()).get()) : SharedPtr<ISubject>();
}

} // namespace

void AtomObserver::enable(bool on)
{
    if (on == enabled)
        return;
    // setObserver must come before enable(true): the state is recorded even without an observer,
    // and a repeated enable(true) returns early.
    enabled = on;
    if (!observer)
        return;
    if (SharedPtr<ISubject> subject = subjectOfAtom(name.str()))
    {
        if (on)
            subject->addObserver(observer);
        else
            subject->removeObserver(observer);
    }
}

void AtomSignal::signal(IMessage& message)
{
    if (!subject)
        subject = subjectOfAtom(name.str());
    if (subject)
        subject->signal(message);
}

} // namespace Zyk
