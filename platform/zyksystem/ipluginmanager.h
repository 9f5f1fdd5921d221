// The plug-in manager: the process-wide list of the classes that modules offer, by class UID.
// Plug-in modules come from scanned folders (each loaded with its own symbols and its own
// framework copy); a platform layer adds its class factory directly. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct ClassDesc;
struct IClassFactory;

// Makes, for an object that lacks an interface, a small object that answers it on the object's
// behalf (an interface extension).
struct IExtensionFactory : IUnknown
{
    // A new extension for outer (one reference for the caller), or null.
    virtual IUnknown* createExtension(IUnknown* outer) = 0;

    // {7A2C5E18-9D4B-4F36-8E01-B3C6D2A47F95}
    ZYK_DECLARE_IID(0x7A2C5E18, 0x9D4B, 0x4F36, 0x8E, 0x01, 0xB3, 0xC6, 0xD2, 0xA4, 0x7F, 0x95)
};

struct IPlugInManager : IUnknown
{
    // Loads every module of the kind ("Native": shared objects "*.so") in the local folder at
    // path. A folder or module that group or others may write, or that belongs to neither root
    // nor the running user, is refused, and so is a module whose entry is missing or answers
    // null; each refusal is written to the debug output with the file and the reason and kept
    // for getRefusal. A module already loaded is skipped. Answers the number of modules loaded,
    // or -1 when the folder itself is refused or cannot be read.
    // Kind "Core": shared objects "*.so" that export CoreGetClassInfoBundle (coreclassinfo.h);
    // their classes of a category the program asks for are listed, and an instance of one holds
    // its class record (IClassInfoHolder). A bundle without a class is refused, and so is each
    // class that is null, of another category or with a malformed UID.
    virtual int32 scanFolder(const char* path, const char* kind) = 0;
    // Adds a factory of the calling layer (one reference taken); it stays until the process ends.
    virtual tresult registerFactory(IClassFactory* factory) = 0;

    // The classes of every module, module by module in load order; a class UID offered by an
    // earlier module hides a later one's.
    virtual int32 countClasses() = 0;
    virtual bool getClassDescription(ClassDesc& description, int32 index) = 0;
    virtual bool findClassDescription(ClassDesc& description, const UIDBytes& classID) = 0;
    // Adds the class's attributes to list (a framework attribute list); false for an unknown
    // class or one without attributes.
    virtual bool getClassAttributes(IUnknown& list, const UIDBytes& classID) = 0;

    // A new instance queried for iid, with one reference that the caller gives back through
    // releaseInstance (or drops itself). kClassNotRegistered for an unknown class, kNoInterface
    // when the instance lacks iid; neither leaves an object alive. The manager keeps a
    // reference of its own on an instance of a scanned module until it is given back or its
    // module unloads; it keeps nothing of a layer's instances.
    virtual tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) = 0;
    // Releases the caller's reference on an instance made by createInstance (the interface
    // pointer it was handed), and the manager's own on a module's instance. Give each back
    // once: the manager cannot tell a layer's instance given back twice.
    virtual tresult releaseInstance(IUnknown* object) = 0;

    // Unloads the module loaded from path: delivers the messages still pending, releases the
    // manager's reference on every instance of it not given back and, when a caller still
    // holds one, that caller's reference too (its code is about to go), releases its factory
    // and closes it (which stops its kernel). kResultFalse when no such module is loaded.
    virtual tresult unloadModule(const char* path) = 0;
    // Unloads every scanned module, the last loaded first.
    virtual void unloadAll() = 0;
    // The modules loaded from files; a factory a layer registered is none.
    virtual int32 countModules() = 0;

    // The refusals of the scans so far, oldest first: "<file>: <reason>", cut to size.
    virtual int32 countRefusals() = 0;
    virtual bool getRefusal(int32 index, char* buffer, int32 size) = 0;
    virtual void clearRefusals() = 0;

    // Interface extensions: the factory (one reference taken) serves objects that lack iid; the
    // last one registered for an iid wins. A module takes its factories out again before its
    // code goes.
    virtual tresult registerExtension(const char* name, const UIDBytes& iid, IExtensionFactory* factory) = 0;
    virtual tresult unregisterExtension(IExtensionFactory* factory) = 0;
    // The extension for outer queried for iid (one reference for the caller); kNoInterface when
    // no factory serves iid or its extension does not answer it.
    virtual tresult createExtension(IUnknown* outer, const UIDBytes& iid, void** object) = 0;

    // {6E1F8C2A-3B7D-4E59-A0C4-91D5E27B3F68}
    ZYK_DECLARE_IID(0x6E1F8C2A, 0x3B7D, 0x4E59, 0xA0, 0xC4, 0x91, 0xD5, 0xE2, 0x7B, 0x3F, 0x68)
};

} // namespace Zyk
