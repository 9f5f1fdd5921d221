/*
 * Gives modules a shared subject for each name. An atom keeps no observers of its own: it passes
 * observer and signal calls to the signal handler, with itself as the subject. Callers get atoms
 * from createAtom, which returns the same object for equal names.
 */
#include "platform/zyksystem/atomtable.h"

#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"

#include <string_view>

namespace Zyk
{

Atom::~Atom()
{
    GetSignalHandler().cancelSignals(this);
}

tresult Atom::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISubject, iid, object)
    return RefCounted::queryInterface(iid, object);
}

void Atom::addObserver(IObserver* observer)
{
    GetSignalHandler().addObserver(this, observer);
}

void Atom::removeObserver(IObserver* observer)
{
    GetSignalHandler().removeObserver(this, observer);
}

void Atom::signal(IMessage& message)
{
    GetSignalHandler().performSignal(this, message);
}

void Atom::deferSignal(IMessage* message)
{
    GetSignalHandler().queueSignal(this, message);
}

AtomTable& AtomTable::instance()
{
    // Never destroyed: the atoms are the rendezvous of modules that may outlive static
    // destruction order.
    static AtomTable* table = new AtomTable;
    return *table;
}

IAtomTable& GetAtomTable()
{
    return AtomTable::instance();
}

IAtom* AtomTable::createAtom(const char* name)
{
    // A null or empty name gets no atom, and the result is null.
    if (!name || !*name)
        return nullptr;
    // Held over both the lookup and the insertion, so two threads asking for the same new name
    // cannot each make an atom.
    std::lock_guard<std::mutex> guard(lock);
    auto it = atoms.find(std::string_view(name));
    if (it == atoms.end())
        it = atoms.emplace(name, SharedPtr<Atom>::adopt(new Atom(name))).first;
    // The caller's reference.
    return SharedPtr<Atom>(it->second).detach();
}

} // namespace Zyk
