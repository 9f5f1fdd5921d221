/*
 * Manages a set of graphic EQs and measures the output of the selected one. Parameter changes
 * enter through paramChanged(), which sends them to the selection, averaging or level range step,
 * each of which writes to the one spectrum held here. applySelection() also sets the route's
 * source and the global active flag, and a flag that falls to 0 comes back through notify() and
 * turns the mode off. Measuring needs a client, which arrives by message; terminate() gives it up
 * again.
 */
#include "Plugins/korviapanel/processing/geqcontainer.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/spectrumdisplay.h"
#include "Plugins/korviapanel/processing/geqcomponent.h"
#include "dspkit/spectrumcomponent.h"
#include "framework/components/listparam.h"
#include "framework/core/messaging/message.h"
#include "platform/base/observer.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(GEQContainer, QX::RemoteComponent)

namespace
{

// The measurement server's ports: the line channels' after its inputs, the outputs on route 7
// after those.
constexpr int32 kOutputPortOffset = 16 - 4;

struct Averaging
{
    const char* text;
    float time;
    float smoothing;
};
// The position in this table is the value of the "spectrumAveraging" parameter. That parameter is
// storable, so new entries belong at the end: reordering would change what saved values mean.
constexpr Averaging kAveraging[] = {
    {"None", 0.f, 0.f}, {"Fast", 8.f, 2.6f}, {"Medium", 15.f, 1.f}, {"Slow", 28.f, 0.35f}};

int32 intOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

} // namespace

GEQContainer::GEQContainer()
    : spectrum(SharedPtr<SonalyxSpectrumComponent>::adopt(new SonalyxSpectrumComponent))
{
    addOwnParameters();
}

// The copy gets its own spectrum and starts without client or active flag; initialize() and a
// client message supply them.
GEQContainer::GEQContainer(const GEQContainer& other)
    : RemoteComponent(other),
      spectrum(SharedPtr<SonalyxSpectrumComponent>::adopt(new SonalyxSpectrumComponent))
{
    if (IParameter* selected = getParameterByTag(kTagSelected))
        selected->setFormatter(SharedPtr<IFormatter>::adopt(new GEQNameFormatter).get());
    if (IParameter* mini = getParameterByTag(kTagSelectedMini))
        mini->setFormatter(SharedPtr<IFormatter>::adopt(new GEQNameFormatter).get());
}

GEQContainer::~GEQContainer()
{
    if (activeParam)
        ISubject::removeObserver(activeParam.get(), this);
    // The client must drop the spectrum before the shared pointer releases it after this body.
    if (client)
        client->removeSpectrumComponent(spectrum.get());
}

void GEQContainer::addOwnParameters()
{
    ParamContainer& params = getParams();
    // 32 is a provisional maximum; initialize() replaces it with the real number of children.
    for (int32 tag : {int32(kTagSelected), int32(kTagSelectedMini)})
        if (IParameter* selected =
                params.addInteger(1, 32, tag == kTagSelected ? "selected" : "selectedMini", tag))
            selected->setFormatter(SharedPtr<IFormatter>::adopt(new GEQNameFormatter).get());
    // Begins disabled, since there is no client yet. The parameter is passed to switchClient()
    // whenever the client changes.
    if (IParameter* mode = params.addInteger(0, 2, "sonalyxDisplayMode", kTagDisplayMode))
        mode->enable(false);
    if (IParameter* averaging = params.addList("spectrumAveraging", kTagAveraging))
    {
        if (UnknownPtr<IListParam> list = UnknownPtr<IListParam>(averaging))
            for (const Averaging& entry : kAveraging)
                list->appendString(String(entry.text), -1);
        averaging->setState(IParameter::kStorable, true);
    }
    IParameter* lo = nullptr;
    IParameter* hi = nullptr;
    SpectrumDisplay::addRangeParameters(params, kTagRangeLo, kTagRangeHi, lo, hi);
}

// Looks up a sibling by name through the parent. The result is null without a parent, or when the
// node is missing or of another class, so callers test it.
QX::RemoteComponent* GEQContainer::mixerChild(const char* name) const
{
    ObjectNode* mixer = getParent();
    if (!mixer)
        return nullptr;
    return unknown_cast<QX::RemoteComponent>(static_cast<IObjectNode*>(mixer->findChild(String(name))));
}

tresult GEQContainer::initialize(IUnknown* context)
{
    const Variant count(countChildren());
    // The children must be in place by now, as later ones would lie beyond the maximum of both
    // selectors.
    for (int32 tag : {int32(kTagSelected), int32(kTagSelectedMini)})
        if (IParameter* selected = getParameterByTag(tag))
            selected->setMax(count);
    if (IParameter* lo = getParameterByTag(kTagRangeLo))
        lo->performUpdate();
    if (QX::RemoteComponent* global = mixerChild("global"))
        if (IParameter* flag = global->findParameter(CString("spectrum_geq_active")))
        {
            activeParam = SharedPtr<IParameter>(flag);
            ISubject::addObserver(flag, this);
        }
    spectrum->initialize(context);
    return RemoteComponent::initialize(context);
}

tresult GEQContainer::terminate()
{
    if (activeParam)
        ISubject::removeObserver(activeParam.get(), this);
    // With the flag forgotten, a mode change during the client switch below no longer writes to
    // it, and the destructor has no observer left to remove.
    activeParam = nullptr;
    spectrum->terminate();
    SpectrumDisplay::switchClient(client, *spectrum, nullptr, getParameterByTag(kTagDisplayMode));
    return RemoteComponent::terminate();
}

bool GEQContainer::paramChanged(IParameter* parameter)
{
    switch (parameter ? parameter->getTag() : -1)
    {
    case kTagDisplayMode:
        // The level range depends on the mode, so it is applied again before the selection.
        applyLevelRange();
        applySelection();
        break;
    // "selectedMini" has no case of its own: changing it does not move the measurement.
    case kTagSelected:
        applySelection();
        break;
    case kTagAveraging:
        applyAveraging();
        break;
    case kTagRangeLo:
    case kTagRangeHi:
        if (IParameter* lo = getParameterByTag(kTagRangeLo))
            if (IParameter* hi = getParameterByTag(kTagRangeHi))
                SpectrumDisplay::keepRangeGap(*lo, *hi, parameter == lo);
        applyLevelRange();
        break;
    default:
        break;
    }
    return RemoteComponent::paramChanged(parameter);
}

// Does nothing without a client, so selecting an EQ then leaves the route's source alone.
void GEQContainer::applySelection()
{
    IParameter* modeParam = getParameterByTag(kTagDisplayMode);
    IParameter* selectedParam = getParameterByTag(kTagSelected);
    if (!client || !modeParam || !selectedParam)
        return;
    DSPKit::SpectrumComponent& analysis = *spectrum->getSpectrum();
    const int32 mode = intOf(modeParam);
    if (mode == SpectrumDisplay::kModeOff)
    {
        // Mode off closes the port and clears the flag but leaves the route's source where it was.
        spectrum->setPortIndex(-1);
        if (activeParam)
            activeParam->setValue(Variant(int32(0)), true);
        return;
    }
    SpectrumDisplay::applyMode(analysis, mode);
    // Route 7 carries a stereo pair: the mains are source 0, aux pair n source n + 2.
    const int32 selected = intOf(selectedParam);
    // Selections 1 and 2 give pair 0 and source 0; 3 and 4 give pair 1 and source 3; 5 and 6 give
    // pair 2 and source 4.
    const int32 pair = (selected - 1) / 2;
    if (QX::RemoteComponent* master = mixerChild("mastersection"))
        if (IParameter* source = master->getParameterByTag(kTagRoute7Source))
            source->setValue(Variant(pair > 0 ? pair + 2 : pair), true);
    // Without a "line" group there is no port to measure.
    const ObjectNode* mixer = getParent();
    const ObjectNode* line = mixer ? mixer->findChild(String("line")) : nullptr;
    // The remainder picks the side of the pair. With 32 line channels, selection 5 measures port
    // 32 + 12 + 0 = 44 and selection 6 port 45.
    spectrum->setPortIndex(line ? line->countChildren() + kOutputPortOffset + (selected - 1) % 2 : -1);
    if (activeParam)
        activeParam->setValue(Variant(int32(1)), true);
}

void GEQContainer::applyAveraging()
{
    IParameter* averaging = getParameterByTag(kTagAveraging);
    if (!averaging)
        return;
    const int32 index = intOf(averaging);
    // Keeps the table access below in range if the parameter holds an unexpected value.
    if (index < 0 || index >= int32(std::size(kAveraging)))
        return;
    DSPKit::SpectrumComponent& analysis = *spectrum->getSpectrum();
    // Changes two fields of the current configuration, so the mode set by applySelection() stays.
    // "Medium", index 2, writes 15 and 1.
    DSPKit::SpectrumConfig config = analysis.getConfig();
    config.averaging = kAveraging[index].time;
    config.releaseStep = kAveraging[index].smoothing;
    analysis.setConfig(config);
}

void GEQContainer::applyLevelRange()
{
    IParameter* lo = getParameterByTag(kTagRangeLo);
    IParameter* hi = getParameterByTag(kTagRangeHi);
    IParameter* mode = getParameterByTag(kTagDisplayMode);
    if (lo && hi)
        SpectrumDisplay::applyLevelRange(*spectrum->getSpectrum(), *lo, *hi,
                                         mode ? intOf(mode) : SpectrumDisplay::kModeOff);
}

void GEQContainer::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "SetSonalyxClient"))
    {
        SpectrumDisplay::switchClient(
            client, *spectrum,
            message.getArgCount() > 0 ? unknown_cast<SonalyxClientComponent>(message.getArg(0).getObject())
                                      : nullptr,
            getParameterByTag(kTagDisplayMode));
        return;
    }
    if (isMessage(message, "changed") && activeParam && subject &&
        UnknownPtr<IParameter>(subject).get() == activeParam.get())
    {
        // A flag of 0 switches the display mode off; a flag of 1 leaves the mode alone.
        if (intOf(activeParam.get()) == 0)
            if (IParameter* mode = getParameterByTag(kTagDisplayMode))
                mode->setValue(Variant(int32(0)), false);
        return;
    }
    RemoteComponent::notify(subject, message);
}

ObjectNode* GEQContainer::findChild(const String& name) const
{
    // Answers null when there is no client, without asking the base class for a child of that
    // name.
    if (name == String("sonalyxClient"))
        return client;
    // Makes the spectrum reachable by name although it is not in the child list.
    if (name == spectrum->getName())
        return spectrum.get();
    return RemoteComponent::findChild(name);
}

bool GEQContainer::getProperty(Variant& value, const CString& name)
{
    if (name == "isSonalyxAvailable")
    {
        value = Variant(int32(client ? 1 : 0));
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

GEQComponent* GEQContainer::getSelectedGeq() const
{
    IParameter* selected = const_cast<GEQContainer*>(this)->getParameterByTag(kTagSelected);
    if (!selected)
        return nullptr;
    // The selection counts from 1, children from 0: selection 1 is child 0. The class check guards
    // the cast against a child of another kind.
    ObjectNode* child = getChild(intOf(selected) - 1);
    return child && child->isKindOf(GEQComponent::kClass) ? static_cast<GEQComponent*>(child) : nullptr;
}

bool GEQNameFormatter::printString(String& text, const Variant& value)
{
    // The numbers are those of the "selected" parameters: 1 and 2 are the mains, 3 prints as "Aux
    // 1" and 8 as "Aux 6".
    const int32 number = int32(value.asDouble());
    if (number == 1)
        text = String("Main L");
    else if (number == 2)
        text = String("Main R");
    else
        text = String("Aux ").appendIntValue(number - 2);
    return true;
}

} // namespace Vantorin::Quillon
