#include "Plugins/korviapanel/processing/geqcomponent.h"

#include "Plugins/korviapanel/processing/filteredload.h"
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
}

GEQComponent::GEQComponent(const GEQComponent& other) : RemoteComponent(other)
{
    resetParam = getParameterByTag(kTagReset);
}

bool GEQComponent::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter != resetParam)
        return RemoteComponent::paramChanged(parameter);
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

bool GEQPresetFilter::accept(const CString& kind, const CString& name)
{
    if (kind != kParameterKind)
        return true;
    return std::strncmp(name.str(), "gain", 4) == 0 || name == "on";
}

bool GEQPresetFilter::acceptLoad(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

bool GEQPresetFilter::acceptSave(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

bool GEQPresetFilter::acceptReset(const CString& kind, const CString& name, IUnknown*)
{
    return accept(kind, name);
}

} // namespace Vantorin::Quillon
