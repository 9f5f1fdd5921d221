// ScriptPresetMediator lets an object that has script methods but no IPresetMediator of its own
// (a component defined in a skin or a script) serve as a preset mediator: the plug-in manager's
// interface extension "IPresetMediator" makes one for such an object on demand. Its meta
// information, store and restore call the object's script methods "getPresetMetaInfo",
// "storePreset" and "restorePreset" with one object argument; a result that is a non-zero
// integer (or a float whose integer part is not zero) means done, anything else not done.
//
// The extension holds the scripted object and counts its own references, so a mediator
// pointer never outlives the extension behind it; every interface other than the mediator's
// is the scripted object's. Main thread only.
#pragma once

#include "framework/module/presets/presetmediator.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct IExtensionFactory;

class ScriptPresetMediator : public AbstractPresetMediator
{
public:
    static constexpr const char* kExtensionName = "IPresetMediator";

    explicit ScriptPresetMediator(IUnknown* outer);

    // IPresetMediator and IUnknown are the extension's; anything else is the outer object's.
    tresult queryInterface(const UIDBytes& iid, void** object) override;

    bool getPresetMetaInfo(IAttributes& metaInfo) override;
    // The scripted object.
    IUnknown* getPresetTarget() override { return outer.get(); }
    bool storePreset(IPreset& preset) override;
    bool restorePreset(IPreset& preset) override;

    // A new factory of such mediators (one reference for the caller).
    static IExtensionFactory* createFactory();

private:
    SharedPtr<IUnknown> outer;

    bool invoke(const char* method, IUnknown* argument);
};

// The object's own mediator, else the one an interface extension makes for it; empty when
// there is neither.
SharedPtr<IPresetMediator> queryPresetMediator(IUnknown* object);

} // namespace Zyk
