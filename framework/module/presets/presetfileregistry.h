// The preset file registry: the preset file handlers of one module, in search order, and what
// is asked of them: which handler serves a target, a URL, a file type or a MIME type, and which
// file types the handlers offer for import and export. A handler added as the default goes in
// front of all others. Every answered handler is the registry's (no new reference).
//
// PresetFileRegistry is that registry as a component under the module's root, created on first
// use by getPresetFileRegistry. When it initializes in the main module it adds the plug-in
// handler classes of category "PresetFileHandler"; at terminate it gives every handler back
// (plug-in instances to the plug-in manager). Its list changes only under its lock; reads take
// none. Its static operations are what the preset component, manager and trader build on.
#pragma once

#include "framework/components/component.h"
#include "framework/module/presets/presetfilehandler.h"
#include "framework/module/urlfilter.h"
#include "platform/base/sharedptr.h"

#include <vector>

namespace Zyk
{

class CString;
class FileType;
class Url;
struct IAdvancedLock;
struct IAttributes;
struct IPreset;
struct IPresetMediator;
struct IProgressNotify;
struct IUrl;

struct IPresetFileRegistry : IUnknown
{
    // Takes over the caller's reference. A default handler goes in front of all others.
    virtual void addHandler(IPresetFileHandler* handler, bool isDefault) = 0;
    virtual int32 countHandlers() = 0;
    // Null outside 0..count-1.
    virtual IPresetFileHandler* getHandler(int32 index) = 0;
    // The first handler that can handle the target.
    virtual IPresetFileHandler* findHandlerForTarget(IUnknown* target) = 0;
    // By the url's file type; a url of the protocol "preset" (a memory preset's address) is the
    // memory preset handler's, which the first such request makes.
    virtual IPresetFileHandler* findHandlerForUrl(const IUrl& url) = 0;
    // The first whose file type has the extension (letter case ignored); null for an invalid type.
    virtual IPresetFileHandler* findHandlerForFileType(const FileType& fileType) = 0;
    // The first whose MIME type equals it exactly; null for an empty one.
    virtual IPresetFileHandler* findHandlerForMimeType(const CString& mimeType) = 0;
    // The first handler (the last default added), or null.
    virtual IPresetFileHandler* getDefaultHandler() = 0;
    // Without target and requirement: every valid file type in order. Otherwise the file types
    // of the handlers with every required flag that handle the target, the default handler's
    // last and only for import or export.
    virtual void collectFileTypes(IFileTypeCollector& collector, IUnknown* target, int32 required) = 0;

    // {6C19F466-C0C3-4C91-8B1E-5E0029C674A8}
    ZYK_DECLARE_IID(0x6C19F466, 0xC0C3, 0x4C91, 0x8B, 0x1E, 0x5E, 0x00, 0x29, 0xC6, 0x74, 0xA8)
};

// Hands out the lock that guards a list, so others can read under it.
struct ILockProvider : IUnknown
{
    // Not a new reference; lives as long as the provider.
    virtual IAdvancedLock& getLock() = 0;

    // {D2038D6E-3169-4681-AA3C-D5A3D09A8A86}
    ZYK_DECLARE_IID(0xD2038D6E, 0x3169, 0x4681, 0xAA, 0x3C, 0xD5, 0xA3, 0xD0, 0x9A, 0x8A, 0x86)
};

// What the registry asks of the module's preset manager, which registers itself with
// PresetFileRegistry::setPresetManager for its lifetime. Main thread.
class PresetManagerLink
{
public:
    // Whether the module's presets already hold a name.
    virtual bool presetNameExists(const String& name, IAttributes* metaInfo) = 0;
    // Scans the preset folders again; locationsChanged when a handler's folders changed.
    virtual void rescan(bool locationsChanged) = 0;
    // A preset was stored at url.
    virtual void onPresetCreated(const IUrl& url, IPreset& preset) = 0;

protected:
    ~PresetManagerLink() = default;
};

class PresetFileRegistry : public Component, public IPresetFileRegistry, public ILockProvider
{
    ZYK_DECLARE_CLASS(PresetFileRegistry, Component)

public:
    static constexpr const char* kHandlerCategory = "PresetFileHandler";

    PresetFileRegistry();
    ~PresetFileRegistry() override;

    // The module's registry, created on first use under the root component.
    static PresetFileRegistry& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    // ILockProvider
    IAdvancedLock& getLock() override { return *lock; }

    // IComponent
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;

    // IPresetFileRegistry
    void addHandler(IPresetFileHandler* handler, bool isDefault) override;
    int32 countHandlers() override { return int32(handlers.size()); }
    IPresetFileHandler* getHandler(int32 index) override;
    IPresetFileHandler* findHandlerForTarget(IUnknown* target) override;
    IPresetFileHandler* findHandlerForUrl(const IUrl& url) override;
    IPresetFileHandler* findHandlerForFileType(const FileType& fileType) override;
    IPresetFileHandler* findHandlerForMimeType(const CString& mimeType) override;
    IPresetFileHandler* getDefaultHandler() override
    {
        return handlers.empty() ? nullptr : handlers.front().get();
    }
    void collectFileTypes(IFileTypeCollector& collector, IUnknown* target, int32 required) override;

    // "LocationsChanged" from a handler: the preset manager rescans.
    void notify(ISubject* subject, IMessage& message) override;

    // The module's preset manager, or null when it goes.
    static void setPresetManager(PresetManagerLink* manager);
    static PresetManagerLink* getPresetManager();

    // The handler by the mediator's preset type (its MIME type); else the collection handler
    // for a multi-part target and the package handler for any other (or a null mediator).
    static IPresetFileHandler& getHandlerForMediator(IPresetMediator* mediator);
    // The write location of the file type's handler, else the default handler's.
    static bool getWriteLocationFor(Url& url, const FileType& fileType, IAttributes* metaInfo);
    // Makes url relative to the first read location of any handler that contains it.
    static bool findPresetLocation(Url& url, IAttributes* metaInfo);
    // base, or base with " (n)" while the preset manager knows the name; an empty base is
    // "Preset", and a base ending in " (n)" counts on from n.
    static void makeUniquePresetName(String& name, const String& base, IAttributes* metaInfo);
    // The handler makes a preset at url, the mediator stores into it; false when either fails.
    // Then the target hears presetStored with flag (IPresetTargetNotify) and the preset manager
    // onPresetCreated.
    static bool storePresetToUrl(const Url& url, IAttributes* metaInfo, IPresetFileHandler& handler,
                                 IPresetMediator& mediator, int32 flag);
    // An instance of the progress class from the plug-in manager (a new reference), or null.
    static IProgressNotify* createProgressObject(const UIDBytes& classID);

private:
    SharedPtr<IAdvancedLock> lock;
    std::vector<SharedPtr<IPresetFileHandler>> handlers;
    std::vector<IPresetFileHandler*> pluginHandlers; // made by the plug-in manager
};

// The module's registry.
IPresetFileRegistry& getPresetFileRegistry();

} // namespace Zyk
