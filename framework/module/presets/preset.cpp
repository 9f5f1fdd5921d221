#include "framework/module/presets/preset.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(Preset, Object)

tresult Preset::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPreset, iid, object)
    return Object::queryInterface(iid, object);
}

} // namespace Zyk
