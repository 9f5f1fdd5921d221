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
    if (iid == IAtom::iid || iid == ISubject::iid || iid == IUnknown::iid)
    {
        retain();
        *object = static_cast<IAtom*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

int32 Atom::retain()
{
    return count.fetch_add(1) + 1;
}

int32 Atom::release()
{
    int32 left = count.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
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

tresult AtomTable::queryInterface(const UIDBytes& iid, void** object)
{
    if (iid == IAtomTable::iid || iid == IUnknown::iid)
    {
        *object = static_cast<IAtomTable*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

IAtom* AtomTable::createAtom(const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    auto it = atoms.find(std::string_view(name));
    if (it == atoms.end())
        it = atoms.emplace(name, SharedPtr<Atom>::adopt(new Atom(name))).first;
    // The caller's reference.
    return SharedPtr<Atom>(it->second).detach();
}

} // namespace Zyk
