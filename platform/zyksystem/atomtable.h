// The system library's IAtomTable and its atoms. Internal; reached through GetAtomTable.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iatomtable.h"

#include <map>
#include <mutex>
#include <string>

namespace Zyk
{

// A named subject. Reference counted; the table keeps one reference for the process's life.
class Atom final : public RefCounted<IAtom>
{
public:
    explicit Atom(std::string name) : name(std::move(name)) {}

    // Also answers ISubject, the part observers are registered with.
    tresult queryInterface(const UIDBytes& iid, void** object) override;

    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(IMessage& message) override;
    void deferSignal(IMessage* message) override;

    const char* getName() const override { return name.c_str(); }

private:
    std::string name;

    ~Atom();
};

class AtomTable final : public Uncounted<IAtomTable>
{
public:
    static AtomTable& instance();

    IAtom* createAtom(const char* name) override;

private:
    std::mutex lock;
    std::map<std::string, SharedPtr<Atom>, std::less<>> atoms;
};

} // namespace Zyk
