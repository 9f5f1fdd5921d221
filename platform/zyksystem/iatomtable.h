// Named atoms: process-wide subjects that modules meet at by name ("Zyk.Settings",
// "Zyk.Application", "GUI.Controls"). Observers register on the atom of a name and whoever
// signals that atom reaches them, without either side knowing the other.
#pragma once

#include "platform/base/observer.h"

namespace Zyk
{

// An atom is a subject: its subject operations go to the signal handler.
struct IAtom : ISubject
{
    virtual const char* getName() const = 0;

    // {3F6A9D21-7E4B-4C08-B5A2-91D0C6E8F317}
    ZYK_DECLARE_IID(0x3F6A9D21, 0x7E4B, 0x4C08, 0xB5, 0xA2, 0x91, 0xD0, 0xC6, 0xE8, 0xF3, 0x17)
};

// Thread-safe. The table keeps every atom it made until the process ends, so an observer
// registered on an atom stays registered while nobody else holds the atom.
struct IAtomTable : IUnknown
{
    // The atom of the name (compared byte for byte) with one reference for the caller; the
    // same atom for the same name. Null for a null or empty name.
    virtual IAtom* createAtom(const char* name) = 0;

    // {A41C8E53-0D27-4F9B-8C6E-2B5D7F13A9E0}
    ZYK_DECLARE_IID(0xA41C8E53, 0x0D27, 0x4F9B, 0x8C, 0x6E, 0x2B, 0x5D, 0x7F, 0x13, 0xA9, 0xE0)
};

} // namespace Zyk
