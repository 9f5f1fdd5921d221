#include "Plugins/korviapanel/presets/kvpresetdraghandler.h"

#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/preset.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVPresetDragHandler, PresetDragHandler)

tresult KVPresetTypeFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool KVPresetTypeFilter::accept(IUnknown* object)
{
    UnknownPtr<IPreset> preset(object);
    Url location;
    if (!preset || !preset->getUrl(location))
        return false;
    const int32 index = findPresetTypeIndex(location);
    return index >= 0 && std::find(types.begin(), types.end(), index) != types.end();
}

KVPresetDragHandler::KVPresetDragHandler(IView* view) : PresetDragHandler(view) {}

void KVPresetDragHandler::setDropTarget(KVPresetMediator* mediator)
{
    dropTarget = SharedPtr<Object>(mediator);
}

KVPresetMediator* KVPresetDragHandler::getDropTarget() const
{
    return static_cast<KVPresetMediator*>(dropTarget.get());
}

} // namespace Vantorin::Quillon
