/*
 * Restores an effect unit in two passes and turns taps into a delay time. load() keeps its own
 * copy of the data, passes the type through a filter and posts a message; notify() answers that
 * message by loading the kept copy unfiltered. The delay unit's paramChanged() hands taps to
 * tap(), which writes the time parameter found at initialisation.
 */
#include "Plugins/korviapanel/processing/fxcomponent.h"

#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "componenttree/model/themeview.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(FXComponent, QX::RemoteComponent)
ZYK_DEFINE_CLASS(FXReverbComponent, FXComponent)
ZYK_DEFINE_CLASS(FXDelayComponent, FXComponent)
ZYK_DEFINE_CLASS(KVFXTypeFilter, QX::StorageFilter)

namespace
{

constexpr const char* kSendValues = "sendFXValues";

} // namespace

FXComponent::FXComponent() : savedValues(makeShared<Attributes>()) {}

// The saved values are duplicated, not shared, so a load into one unit leaves the other's pending
// values alone.
FXComponent::FXComponent(const FXComponent& other)
    : RemoteComponent(other), savedValues(makeShared<Attributes>(*other.savedValues))
{
}

FXComponent::~FXComponent()
{
    // A posted restore must not reach a unit that is gone.
    GetSignalHandler().cancelMessages(this);
}

bool FXComponent::load(const Storage& storage)
{
    // Emptied first, so that no value of an earlier load survives when the new data lacks it.
    savedValues->removeAll();
    savedValues->copyFrom(storage.getAttributes());
    auto filter = makeShared<KVFXTypeFilter>();
    const bool result = loadThroughFilter(
        storage, *filter, [this](const Storage& filtered) { return RemoteComponent::load(filtered); });
    GetSignalHandler().postMessage(this, new Message(kSendValues), kValuesDelay);
    return result;
}

void FXComponent::notify(ISubject* subject, IMessage& message)
{
    // Calls the base load on purpose: the class's own load() would filter the values again and
    // post another message each time.
    if (std::strcmp(message.getID().str(), kSendValues) == 0)
        RemoteComponent::load(Storage(*savedValues));
    RemoteComponent::notify(subject, message);
}

IView* FXComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == "FxUnit" && getUnitForm())
        return QX::createThemeView(getUnitForm(), static_cast<IController*>(this));
    return QX::RemoteComponent::createView(name, data, bounds);
}

FXReverbComponent::FXReverbComponent()
{
    addChild(new KVPresetMediator(this, KVPresetType::kReverb));
}

FXDelayComponent::FXDelayComponent()
{
    addChild(new KVPresetMediator(this, KVPresetType::kDelay));
}

FXDelayComponent::FXDelayComponent(const FXDelayComponent& other)
    : FXComponent(other), lastTap(other.lastTap), tapCount(other.tapCount), interval(other.interval)
{
    if (other.timeParam)
        timeParam = getParameterByTag(kTagTime);
}

tresult FXDelayComponent::initialize(IUnknown* context)
{
    timeParam = getParameterByTag(kTagTime);
    return FXComponent::initialize(context);
}

bool FXDelayComponent::paramChanged(IParameter* parameter)
{
    if (parameter && parameter->getTag() == kTagTap)
        tap();
    return FXComponent::paramChanged(parameter);
}

void FXDelayComponent::tap()
{
    if (!timeParam)
        return;
    Variant maximum;
    timeParam->getMax(maximum);
    const float limit = maximum.asFloat();
    const int64 now = int64(GetMainLoop().getTicks());
    const float elapsed = float(now - lastTap);
    lastTap = now;
    // From the third tap the interval is averaged: 400 ms followed by a tap after 500 ms gives 125
    // + 300 = 425 ms. A run ends here only after twice the maximum time.
    if (tapCount >= 2)
    {
        if (elapsed > 2.f * limit)
            tapCount = 0;
        else
            interval = 0.25f * elapsed + 0.75f * interval;
    }
    // The second tap sets the interval directly, as there is nothing to average yet, and must come
    // within the maximum time.
    if (tapCount == 1)
    {
        if (elapsed > limit)
            tapCount = 0;
        else
            interval = elapsed;
    }
    // The first tap of a run has a count of 0 and writes nothing; it only marks the time from
    // which the next one is measured.
    if (tapCount != 0 && interval != 0.f)
        timeParam->setValue(Variant(interval), true);
    ++tapCount;
}

bool KVFXTypeFilter::accepts(const CString& kind, const CString& name) const
{
    // "type" may stand anywhere in the name, in lower case; nodes other than parameters pass, so
    // the load can reach the parameters below them.
    return kind != kParameterKind || std::strstr(name.str(), "type") != nullptr;
}

} // namespace Vantorin::Quillon
