/*
 * Lets a scripted object act as a preset mediator by turning each mediator call into a script
 * call. queryPresetMediator asks the object itself first and the plug-in manager second; the
 * factory made here wraps an object in a ScriptPresetMediator. Its three preset methods then go
 * through invoke, where the script's return value alone decides success.
 */
#include "framework/module/presets/scriptpresetmediator.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/object.h"
#include "framework/module/presets/preset.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

class MediatorFactory final : public RefCounted<IExtensionFactory>
{
public:
    IUnknown* createExtension(IUnknown* outer) override
    {
        if (!outer)
            return nullptr;
        return static_cast<IPresetMediator*>(new ScriptPresetMediator(outer));
    }
};

// Integers count when not 0, floats when their integer part is not 0; nothing else counts.
bool isDone(const Variant& result)
{
    // A float of 0.9 becomes 0 and means not done, while 1.5 becomes 1 and means done.
    switch (result.getType())
    {
    case VariantData::kInt:
    case VariantData::kFloat:
        return result.asInt64() != 0;
    default:
        return false;
    }
}

} // namespace

ScriptPresetMediator::ScriptPresetMediator(IUnknown* outer) : outer(outer) {}

tresult ScriptPresetMediator::queryInterface(const UIDBytes& iid, void** object)
{
    // IUnknown has to stay with the extension: passed on to outer, it would give the caller a
    // pointer that counts references on the scripted object and not on this mediator.
    if (iid == IPresetMediator::iid || iid == IUnknown::iid)
        return AbstractPresetMediator::queryInterface(iid, object);
    return outer->queryInterface(iid, object);
}

bool ScriptPresetMediator::invoke(const char* method, IUnknown* argument)
{
    UnknownPtr<IObject> scripted(outer.get());
    if (!scripted)
        return false;
    Message call(method, Variant::borrowedObject(argument));
    Variant result;
    scripted->invokeMethod(result, call);
    return isDone(result);
}

bool ScriptPresetMediator::getPresetMetaInfo(IAttributes& metaInfo)
{
    return invoke("getPresetMetaInfo", &metaInfo);
}

bool ScriptPresetMediator::storePreset(IPreset& preset)
{
    return invoke("storePreset", &preset);
}

bool ScriptPresetMediator::restorePreset(IPreset& preset)
{
    return invoke("restorePreset", &preset);
}

IExtensionFactory* ScriptPresetMediator::createFactory()
{
    return new MediatorFactory;
}

SharedPtr<IPresetMediator> queryPresetMediator(IUnknown* object)
{
    if (!object)
        return {};
    void* found = nullptr;
    if (object->queryInterface(IPresetMediator::iid, &found) != kResultOk)
        GetPlugInManager().createExtension(object, IPresetMediator::iid, &found);
    // When neither step sets found, it is still null and the result is empty; otherwise adopt
    // takes over the reference already counted for it.
    return SharedPtr<IPresetMediator>::adopt(static_cast<IPresetMediator*>(found));
}

} // namespace Zyk
