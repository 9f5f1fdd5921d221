/*
 * Presents a flat set of parameters as numbered EQ bands that a view can read, edit and draw.
 * setClassData resolves parameter names into per-band roles, and the getters and setters go
 * through these roles, with default values where a role is absent. Four alias parameters follow
 * the current band, which changes when the currentBand parameter changes or an edit of a band's
 * parameter starts. While a display is attached, parameter changes are passed on as messages
 * naming the band, and calcBandCurve computes its curve afresh from the parameters on each call.
 */
#include "dspkit/eqcomponent.h"

#include "dspkit/eqbiquad.h"

#include "componenttree/model/componentclassregistry.h"
#include "dspkit/views/parameqcurvedisplay.h"
#include "framework/components/aliasparam.h"
#include "framework/components/intparam.h"
#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

#include <cmath>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS(EQComponent, Vantorin::QX::RemoteComponent)

namespace
{

// Accepts null, so setters can pass a role that the class data left out. The getters' helpers
// below do not, and their callers test first.
bool writable(IParameter* parameter)
{
    return parameter && parameter->isEnabled() && !parameter->getState(IParameter::kReadOnly);
}

float floatOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asFloat();
}

int32 intOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

// A checked downcast: null stays null, and an object of another class gives null instead of a
// wrong pointer.
template <class T>
T* objectAs(Object* object)
{
    return object && object->isKindOf(T::kClass) ? static_cast<T*>(object) : nullptr;
}

template <class T>
T* objectAs(IUnknown* unknown)
{
    return objectAs<T>(Object::castFrom(unknown));
}

// A missing key keeps the current value, so class data needs to list only what differs.
float numberOf(const Attributes& list, const char* key, float current)
{
    Variant value;
    if (!list.getAttribute(value, key))
        return current;
    return value.asFloat();
}

// The name is looked up among the component's own parameters, so they must exist before
// setClassData runs. A missing key or an unknown name leaves the role unusable, and the accessors
// then fall back or do nothing.
IParameter* parameterNamed(EQComponent& component, const Attributes& list, const char* key)
{
    String name;
    if (!list.getString(key, name) || name.isEmpty())
        return nullptr;
    return component.findParameter(MutableCString(name));
}

Object* createEqComponent(const CString&, Vantorin::QX::ConsoloComponent*, int32)
{
    return new EQComponent;
}

} // namespace

bool EQComponent::BandParams::has(IParameter* parameter) const
{
    // The null test matters: an unset role is null too, and would otherwise match.
    return parameter && (type == parameter || gain == parameter || q == parameter || freq == parameter ||
                         active == parameter);
}

EQComponent::EQComponent(const String& name) : RemoteComponent(name)
{
    // The order type, freq, gain, Q is the index into aliases and has to agree with the originals
    // in setCurrentBand.
    static constexpr const char* kAliasNames[] = {"selectedType", "selectedFreq", "selectedGain",
                                                  "selectedQ"};
    static constexpr uint32 kAliasTags[] = {kTagSelectedType, kTagSelectedFreq, kTagSelectedGain,
                                            kTagSelectedQ};
    for (int32 i = 0; i < 4; ++i)
        aliases[i] = getParams().add(SharedPtr<IParameter>::adopt(new AliasParam(kAliasNames[i])),
                                     int32(kAliasTags[i]));
    currentBandParam = getParams().add(SharedPtr<IParameter>::adopt(new IntParam(0, 0, "currentBand")),
                                       int32(kTagCurrentBand));
}

EQComponent::EQComponent(const EQComponent& other)
    : RemoteComponent(other), defaultType(other.defaultType), defaultQ(other.defaultQ),
      defaultFreq(other.defaultFreq), defaultGain(other.defaultGain), biquads(other.biquads),
      displayRange(other.displayRange)
{
    // Pointers into the original must not be carried over, since its parameters belong to another
    // component. Each is replaced by the copy's parameter of the same name, and null stays null.
    auto own = [this](IParameter* theirs) { return theirs ? findParameter(theirs->getName()) : nullptr; };
    for (const BandParams& band : other.bands)
        bands.push_back({own(band.type), own(band.gain), own(band.q), own(band.freq), own(band.active)});
    active = own(other.active);
    for (int32 i = 0; i < 4; ++i)
    {
        aliases[i] = own(other.aliases[i]);
        // The copied aliases still forward to the original's parameters until pointed anew.
        if (const UnknownPtr<IAliasParam> alias(aliases[i]); alias)
            alias->setOriginal(nullptr);
    }
    currentBandParam = own(other.currentBandParam);
    // setCurrentBand ignores a band that is already current. Starting from -1 makes it point the
    // copy's aliases at the copy's bands, which is why these are filled first; if the original has
    // -1, the aliases stay unconnected.
    currentBand = -1;
    setCurrentBand(other.currentBand);
}

void EQComponent::registerComponentClass()
{
    Vantorin::QX::ComponentClassRegistry::instance().registerClass("EQComponent", &createEqComponent);
}

// A name outside the table gives 8, the same as LowShelf, so the result is always a type that
// EqBiquad can design.
int32 EQComponent::typeFromName(const String& name)
{
    static constexpr std::pair<const char*, int32> kNames[] = {
        {"LowShelf", 8}, {"HighShelf", 9}, {"LowCut", 3}, {"Peaking", 6}};
    for (auto [text, type] : kNames)
        if (name.compare(String(text), false) == 0)
            return type;
    return 8;
}

tresult EQComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IEqEditor, iid, object)
    ZYK_QUERY_INTERFACE(IDisplayComponent, iid, object)
    return RemoteComponent::queryInterface(iid, object);
}

void EQComponent::setClassData(const Attributes& classData)
{
    Variant count;
    classData.getAttribute(count, "numBands");
    // A negative count is treated as no bands. The currentBand parameter gets the last index as
    // its maximum, so 5 bands allow up to 4.
    const int32 numBands = std::max(count.asInt(), 0);
    bands.resize(size_t(numBands));
    if (currentBandParam)
        currentBandParam->setMax(Variant(numBands - 1));

    if (auto* range = objectAs<Attributes>(classData.getObject("displayRange")))
    {
        displayRange.minFreq = numberOf(*range, "minFreq", displayRange.minFreq);
        displayRange.maxFreq = numberOf(*range, "maxFreq", displayRange.maxFreq);
        displayRange.minLevel = numberOf(*range, "minLevel", displayRange.minLevel);
        displayRange.maxLevel = numberOf(*range, "maxLevel", displayRange.maxLevel);
    }
    if (auto* defaults = objectAs<Attributes>(classData.getObject("defaults")))
    {
        String typeName;
        defaults->getString("type", typeName);
        defaultType = typeFromName(typeName);
        defaultQ = numberOf(*defaults, "q", defaultQ);
        defaultFreq = numberOf(*defaults, "freq", defaultFreq);
        defaultGain = numberOf(*defaults, "gain", defaultGain);
    }
    if (auto* list = objectAs<AttributeQueue>(classData.getObject("bands")))
    {
        // filled counts accepted entries and i the list's positions. With numBands 3, a list of
        // object, number, object fills bands 0 and 1, and entries past the third accepted one are
        // ignored.
        int32 filled = 0;
        for (int32 i = 0; i < list->count() && filled < numBands; ++i)
        {
            auto* entry = objectAs<Attribute>(list->at(i));
            auto* band = entry ? objectAs<Attributes>(entry->getValue().getObject()) : nullptr;
            if (!band)
                continue; // not an object: uses up no band
            BandParams& roles = bands[size_t(filled++)];
            roles.type = parameterNamed(*this, *band, "type");
            roles.gain = parameterNamed(*this, *band, "gain");
            roles.q = parameterNamed(*this, *band, "q");
            roles.freq = parameterNamed(*this, *band, "freq");
            roles.active = parameterNamed(*this, *band, "active");
        }
    }
    // The position in this list is the value of a band's type parameter. It is cleared first
    // because a second call would otherwise append and leave the old types at the low indices.
    biquads.clear();
    if (auto* list = objectAs<AttributeQueue>(classData.getObject("biquads")))
        for (int32 i = 0; i < list->count(); ++i)
            if (auto* entry = objectAs<Attribute>(list->at(i)))
            {
                String text;
                entry->getValue().toString(text);
                biquads.push_back(typeFromName(text));
            }
    active = parameterNamed(*this, classData, "active");
}

tresult EQComponent::initialize(IUnknown* context)
{
    // Selecting band 0 connects the aliases to it; going on to -1 marks no band as current but
    // leaves the aliases connected.
    setCurrentBand(0);
    setCurrentBand(-1);
    getParams().setStateAll(true);
    return RemoteComponent::initialize(context);
}

bool EQComponent::paramChanged(IParameter* parameter)
{
    // setCurrentBand writes the same parameter, but a value coming back for the band already
    // current ends at its first test.
    if (parameter && parameter->getTag() == int32(kTagCurrentBand))
    {
        setCurrentBand(intOf(parameter));
        return true;
    }
    return RemoteComponent::paramChanged(parameter);
}

// The start of an edit makes the parameter's band current, and the end of any edit goes back to
// -1. The search does not stop at a match, so a parameter shared by several bands selects the last
// of them.
void EQComponent::paramEdit(IParameter* parameter, bool begin)
{
    RemoteComponent::paramEdit(parameter, begin);
    if (!begin)
    {
        setCurrentBand(-1);
        return;
    }
    for (int32 band = 0; band < countBands(); ++band)
        if (bands[size_t(band)].has(parameter))
            setCurrentBand(band);
}

void EQComponent::signalMessage(const char* id)
{
    Message message(id);
    signal(message);
}

void EQComponent::notify(ISubject* subject, IMessage& message)
{
    RemoteComponent::notify(subject, message);
    // Without an attached display nobody needs the band messages, so the search through the bands
    // is skipped. The base class has seen the message by then.
    if (displayCount <= 0 || message.getID() != CString("changed"))
        return;
    const UnknownPtr<IParameter> parameter(subject);
    if (!parameter)
        return;
    if (parameter.get() == active)
    {
        signalMessage("eqCurrentChanged");
        return;
    }
    // Unlike paramEdit this stops at the first match: one change gives one message, even for a
    // parameter shared between bands.
    for (int32 band = 0; band < countBands(); ++band)
        if (bands[size_t(band)].has(parameter.get()))
        {
            Message changed("eqBandChanged", Variant(band));
            signal(changed);
            return;
        }
}

// Null for -1 and for anything past the end. The pointer is good only until bands is resized.
const EQComponent::BandParams* EQComponent::bandAt(int32 band) const
{
    return band >= 0 && band < int32(bands.size()) ? &bands[size_t(band)] : nullptr;
}

int32 EQComponent::getBandType(int32 band)
{
    const BandParams* roles = bandAt(band);
    if (!roles || !roles->type)
        return defaultType;
    // The parameter holds a position, not a type: with biquads {8, 6, 9} a value of 1 means type
    // 6. A position outside the list gives type 0.
    const int32 index = intOf(roles->type);
    return index >= 0 && index < int32(biquads.size()) ? biquads[size_t(index)] : 0;
}

float EQComponent::getBandFreq(int32 band)
{
    const BandParams* roles = bandAt(band);
    return roles && roles->freq ? floatOf(roles->freq) : defaultFreq;
}

float EQComponent::getBandQ(int32 band)
{
    const BandParams* roles = bandAt(band);
    return roles && roles->q ? floatOf(roles->q) : defaultQ;
}

float EQComponent::getBandGain(int32 band)
{
    const BandParams* roles = bandAt(band);
    return roles && roles->gain ? floatOf(roles->gain) : defaultGain;
}

// There is no default here: a band without an active parameter counts as off.
bool EQComponent::isBandActive(int32 band)
{
    const BandParams* roles = bandAt(band);
    return roles && roles->active && intOf(roles->active) != 0;
}

// Reads the parameter and not currentBand, which returns to -1 after each edit. The parameter is
// not written for -1, so the last selected band is still found here.
int32 EQComponent::getSelectedBand()
{
    return currentBandParam ? intOf(currentBandParam) : 0;
}

bool EQComponent::calcBandCurve(float* out, int32 band, int32 count)
{
    if (band < 0 || band >= countBands() || !out)
        return false;
    // The band's active state plays no part, so a band that is off still gets its curve. A count
    // of 0 or less writes nothing and yet returns true.
    EqBiquad biquad;
    biquad.setDisplayRate();
    biquad.setParameters(getBandType(band), getBandFreq(band), getBandQ(band), getBandGain(band));
    biquad.getResponse(out, count, displayRange.minFreq, displayRange.maxFreq);
    return true;
}

void EQComponent::setBandType(int32 band, int32 type)
{
    const BandParams* roles = bandAt(band);
    if (!roles || !writable(roles->type))
        return;
    // The reverse of getBandType: the first position holding the type is written, and a type
    // missing from the list selects position 0.
    int32 index = 0;
    for (int32 i = 0; i < int32(biquads.size()); ++i)
        if (biquads[size_t(i)] == type)
        {
            index = i;
            break;
        }
    roles->type->setValue(Variant(index), true);
}

// NaN and infinity are dropped before they reach the parameter, from where they would flow into
// the curve; the same holds for Q and gain.
void EQComponent::setBandFreq(int32 band, float value)
{
    const BandParams* roles = bandAt(band);
    if (roles && writable(roles->freq) && std::isfinite(value))
        roles->freq->setValue(Variant(value), true);
}

void EQComponent::setBandQ(int32 band, float value)
{
    const BandParams* roles = bandAt(band);
    if (roles && writable(roles->q) && std::isfinite(value))
        roles->q->setValue(Variant(value), true);
}

void EQComponent::setBandGain(int32 band, float value)
{
    const BandParams* roles = bandAt(band);
    if (roles && writable(roles->gain) && std::isfinite(value))
        roles->gain->setValue(Variant(value), true);
}

void EQComponent::setBandActive(int32 band, bool on)
{
    const BandParams* roles = bandAt(band);
    if (roles && writable(roles->active))
        roles->active->setValue(Variant(int32(on ? 1 : 0)), true);
}

// Brackets one drag that may move gain, frequency and Q together. Each call with begin true needs
// a matching one with false. Type and active are not part of the gesture.
void EQComponent::editBand(int32 band, bool begin)
{
    const BandParams* roles = bandAt(band);
    if (!roles)
        return;
    for (IParameter* parameter : {roles->gain, roles->freq, roles->q})
        if (parameter)
            begin ? parameter->beginEdit() : parameter->endEdit();
}

void EQComponent::setCurrentBand(int32 band)
{
    if (band == currentBand)
        return;
    currentBand = band;
    signalMessage("eqCurrentChanged");
    // The parameter and the aliases stay on the last band, so controls bound to them keep working
    // between edits.
    if (band == -1)
        return;
    if (currentBandParam)
        currentBandParam->setValue(Variant(band), false);
    // A band outside the list gives four nulls, which disconnects the aliases instead of leaving
    // them on the former band.
    const BandParams* roles = bandAt(band);
    IParameter* originals[4] = {roles ? roles->type : nullptr, roles ? roles->freq : nullptr,
                                roles ? roles->gain : nullptr, roles ? roles->q : nullptr};
    for (int32 i = 0; i < 4; ++i)
        if (const UnknownPtr<IAliasParam> alias(aliases[i]); alias)
            alias->setOriginal(originals[i]);
}

// The parameter is an on switch, so its sense is inverted: 1 means not bypassed, 0 or NaN means
// bypassed. Without the parameter the equaliser counts as on.
bool EQComponent::isBypassed()
{
    if (!active)
        return false;
    Variant value;
    active->getValue(value);
    const double number = value.asDouble();
    return number == 0.0 || std::isnan(number);
}

Zyk::IView* EQComponent::createView(const Zyk::CString& name, const Zyk::Variant&, const Zyk::Rect& bounds)
{
    const int32 mode = ParamDisplay::modeForViewName(name.str());
    if (mode < 0)
        return nullptr;
    return ParamDisplay::handOverView(
        new ParamEqCurveDisplay(bounds, static_cast<IEqEditor*>(this), ParamDisplay::kViewStyle, mode));
}

} // namespace DSPKit
