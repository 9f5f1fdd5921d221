/*
 * Resets the bands of a graphic EQ and narrows what a load may touch. paramChanged() takes "reset"
 * for itself and passes other parameters to the base, while load() runs the base load under
 * GEQPresetFilter.
 */
#include "Plugins/korviapanel/processing/geqcomponent.h"

#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(GEQComponent, QX::RemoteComponent)
ZYK_DEFINE_CLASS(GEQPresetFilter, QX::StorageFilter)

GEQComponent::GEQComponent()
{
    resetParam = getParams().addParam(CString("reset"), kTagReset);
    addChild(new KVPresetMediator(this, KVPresetType::kGEQ));
}

GEQComponent::GEQComponent(const GEQComponent& other) : RemoteComponent(other)
{
    resetParam = getParameterByTag(kTagReset);
}

bool GEQComponent::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter != resetParam)
        return RemoteComponent::paramChanged(parameter);
    // Names run from "gain1" to "gain31"; a band whose parameter is not found is skipped. The
    // reset ends here and is not forwarded, just the gains it writes.
    for (int32 band = 1; band <= kBandCount; ++band)
    {
        MutableCString name;
        name.appendFormat("gain%d", int(band));
        if (IParameter* gain = findParameter(name))
        {
            Variant value;
            gain->getDefault(value);
            gain->setValue(value, true);
        }
    }
    return true;
}

bool GEQComponent::load(const Storage& storage)
{
    auto filter = makeShared<GEQPresetFilter>();
    return loadThroughFilter(storage, *filter,
                             [this](const Storage& filtered) { return RemoteComponent::load(filtered); });
}

bool GEQPresetFilter::accepts(const CString& kind, const CString& name) const
{
    if (kind != kParameterKind)
        return true;
    // "gain" is matched as a prefix, "on" as the whole name.
    return std::strncmp(name.str(), "gain", 4) == 0 || name == "on";
}

} // namespace Vantorin::Quillon
