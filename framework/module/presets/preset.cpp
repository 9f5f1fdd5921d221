/*
 * Gives presets their common base: IPreset lookup, the name as a property, and a replaceable data
 * reference.
 */
#include "framework/module/presets/preset.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

const String& AbstractPreset::getName() const
{
    // Static because a reference is returned; a plain local would be gone by then.
    static const String empty;
    return empty;
}

ZYK_DEFINE_CLASS(Preset, Object)

Preset::Preset(const String& name, int32 flags, IUnknown* data) : flags(flags), name(name), data(data) {}

tresult Preset::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPreset, iid, object)
    return Object::queryInterface(iid, object);
}

bool Preset::getProperty(Variant& value, const CString& propertyName)
{
    if (propertyName == "presetName")
    {
        value = Variant::held(name);
        return true;
    }
    return Object::getProperty(value, propertyName);
}

bool Preset::setData(IUnknown* object)
{
    // The previous object's reference is released here, and null just clears the field.
    data = SharedPtr<IUnknown>(object);
    return true;
}

} // namespace Zyk
