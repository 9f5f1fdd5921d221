// The interfaces between parameters and the objects that own them. A controller (usually a
// Component) owns a list of parameters and is told by each of its parameters about value changes
// and edit gestures; it finds its parameters by name and tag; it may hand out extensions by name
// ("Resolver") and resolve a parameter into the object it stands for. All of them are called on
// the main thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
struct IParameter;

// What a parameter reports to its controller. The parameter does not count its controller.
struct IParamObserver : IUnknown
{
    // A value change that asked for an update; the answer is the controller's own (true when it
    // handled the change).
    virtual bool paramChanged(IParameter* parameter) = 0;
    // The start (begin true) and end of an edit gesture.
    virtual void paramEdit(IParameter* parameter, bool begin) = 0;

    // {31971683-812B-4ECE-91EC-79FBBD1CEAF0}
    ZYK_DECLARE_IID(0x31971683, 0x812B, 0x4ECE, 0x91, 0xEC, 0x79, 0xFB, 0xBD, 0x1C, 0xEA, 0xF0)
};

// The owner of a parameter list as others see it. Nothing returned carries a reference for the
// caller.
struct IController : IUnknown
{
    virtual int32 countParameters() = 0;
    // Null outside 0..count-1.
    virtual IParameter* getParameterAt(int32 index) = 0;
    // By name, byte for byte, or "@array[index]"; null when not found.
    virtual IParameter* findParameter(const CString& name) = 0;
    // An object registered under the name; null when none.
    virtual IUnknown* getObject(const CString& name) = 0;
    // The first parameter with the tag; null when none.
    virtual IParameter* getParameterByTag(int32 tag) = 0;

    // {46EE5C3A-6A49-4EBC-A074-4FC4C592EED9}
    ZYK_DECLARE_IID(0x46EE5C3A, 0x6A49, 0x4EBC, 0xA0, 0x74, 0x4F, 0xC4, 0xC5, 0x92, 0xEE, 0xD9)
};

// Extensions of an object by name; the answer carries no reference for the caller.
struct IExtensible : IUnknown
{
    virtual IUnknown* getExtension(const CString& name) = 0;

    // {E28156BC-674A-4663-81E3-77274637F226}
    ZYK_DECLARE_IID(0xE28156BC, 0x674A, 0x4663, 0x81, 0xE3, 0x77, 0x27, 0x46, 0x37, 0xF2, 0x26)
};

// Turns a parameter into the object it stands for (a remote node, a device property); the
// answer carries no reference for the caller and is null when there is none.
struct IResolver : IUnknown
{
    virtual IUnknown* resolve(IParameter* parameter) = 0;

    // {91B1C554-2717-447F-866A-376607F88106}
    ZYK_DECLARE_IID(0x91B1C554, 0x2717, 0x447F, 0x86, 0x6A, 0x37, 0x66, 0x07, 0xF8, 0x81, 0x06)
};

} // namespace Zyk
