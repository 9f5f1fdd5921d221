// The object table: objects that modules publish for each other under a name and an ID (the
// application root under its id, the preset manager, "hostapp"), found again by name, by ID or
// by an "object" URL.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

// Thread-safe. The table holds no reference: whoever registers an object unregisters it before
// the object goes away (registrants unregister in their destructors).
struct IObjectTable : IUnknown
{
    // Registers object under id and name (either may be empty, not both). A name or a non-null
    // ID already in use fails with kResultFalse and changes nothing.
    virtual tresult registerObject(IUnknown* object, const UIDBytes& id, const char* name, int32 flags) = 0;
    // Removes every registration of the object; kResultFalse when it had none.
    virtual tresult unregisterObject(IUnknown* object) = 0;

    // Lookups add no reference: the object stays the registrant's. Null when nothing matches.
    // Names compare byte for byte.
    virtual IUnknown* getObjectByName(const char* name) = 0;
    virtual IUnknown* getObjectByID(const UIDBytes& id) = 0;
    // An "object" URL ("object://NetworkActivityMonitor", "object://qxapp/Launcher"; the
    // protocol may be left out, as in "://qxapp/Launcher") names the object registered under
    // its path: host and path segments joined by "/", without leading or trailing slashes.
    // Other protocols give null.
    virtual IUnknown* getObjectByUrl(const char* url) = 0;

    // {E27B5F90-4C1A-4D3E-9B86-0A7C2D4F1E58}
    ZYK_DECLARE_IID(0xE27B5F90, 0x4C1A, 0x4D3E, 0x9B, 0x86, 0x0A, 0x7C, 0x2D, 0x4F, 0x1E, 0x58)
};

} // namespace Zyk
