// The interfaces of subject/observer traffic. They cross the boundary between the framework
// and the system library's signal handler, so they live below both. A message's identifier and
// arguments are the text library's CString and Variant; like every header here, this one names
// them only by declaration, and code that reads a message includes and links the text library.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
class Variant;
struct IObserver;

// A message: an 8-bit identifier and up to 8 arguments. Deferred and posted messages are
// heap objects that belong to the signal handler once handed over.
// getID is the IMessage identifier; a component-tree message's getId is its name, the same text.
struct IMessage : IUnknown
{
    virtual const CString& getID() const = 0;
    virtual int32 getArgCount() const = 0;
    // An index outside 0..count-1 gives an empty value.
    virtual const Variant& getArg(int32 index) const = 0;

    // {D943E242-F8C7-4ED8-805C-4C478546B114}
    ZYK_DECLARE_IID(0xD943E242, 0xF8C7, 0x4ED8, 0x80, 0x5C, 0x4C, 0x47, 0x85, 0x46, 0xB1, 0x14)
};

// Something others can observe. Every framework object is one.
struct ISubject : IUnknown
{
    virtual void addObserver(IObserver* observer) = 0;
    virtual void removeObserver(IObserver* observer) = 0;
    // Delivers the message to every observer before returning; the caller keeps the message.
    virtual void signal(IMessage& message) = 0;
    // Hands over a heap message for later delivery; the signal handler releases it.
    virtual void deferSignal(IMessage* message) = 0;

    // Registers the observer on object when it is a subject; nothing for null or other objects.
    static void addObserver(IUnknown* object, IObserver* observer);
    static void removeObserver(IUnknown* object, IObserver* observer);

    // {DEFB56D5-495E-4F17-9D52-FAD48B2FC871}
    ZYK_DECLARE_IID(0xDEFB56D5, 0x495E, 0x4F17, 0x9D, 0x52, 0xFA, 0xD4, 0x8B, 0x2F, 0xC8, 0x71)
};

struct IObserver : IUnknown
{
    virtual void notify(ISubject* subject, IMessage& message) = 0;

    // {FBB66AB6-CDF0-4E39-8E8E-0CB99F062C46}
    ZYK_DECLARE_IID(0xFBB66AB6, 0xCDF0, 0x4E39, 0x8E, 0x8E, 0x0C, 0xB9, 0x9F, 0x06, 0x2C, 0x46)
};

inline void ISubject::addObserver(IUnknown* object, IObserver* observer)
{
    if (UnknownPtr<ISubject> subject{object}; subject && observer)
        subject->addObserver(observer);
}

inline void ISubject::removeObserver(IUnknown* object, IObserver* observer)
{
    if (UnknownPtr<ISubject> subject{object}; subject && observer)
        subject->removeObserver(observer);
}

} // namespace Zyk
