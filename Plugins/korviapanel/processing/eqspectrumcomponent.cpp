/*
 * Supplies a live spectrum to whatever draws the EQ curve and ties the measurement to two
 * parameters of the mixer, the display mode and the global active flag. initialize() looks both up
 * and observes them. A mode change then arrives in notify() and passes through applyDisplayMode()
 * to the analysis and the port index. While that index is negative, getSpectrum() answers false.
 * Frames reach the output between the first and the last activateSpectrum() call, counted in
 * attachCount. terminate() and the destructor undo the observers and the output, and the state
 * they clear keeps the second of them from repeating the work.
 */
#include "Plugins/korviapanel/processing/eqspectrumcomponent.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "Plugins/korviapanel/measurement/spectrumdisplay.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "componenttree/client/controlpanel.h"
#include "dspkit/spectrumcomponent.h"
#include "dspkit/spectrumoutput.h"
#include "framework/core/messaging/message.h"
#include "platform/base/observer.h"
#include "platform/zyktext/variant.h"

#include <cmath>
#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(EQSpectrumComponent, DSPKit::EQComponent)

namespace
{

// Display points of the spectrum behind the curve; a scrolling picture takes its own.
constexpr int32 kOutputPoints = 628;

bool isSubject(ISubject* subject, IParameter* parameter)
{
    // Subject and parameter can be two interface pointers of one object with different addresses,
    // so the subject is asked for its IParameter before comparing.
    return parameter && subject && UnknownPtr<IParameter>(subject).get() == parameter;
}

int32 intOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

} // namespace

EQSpectrumComponent::EQSpectrumComponent()
{
    createSpectrum();
    addOwnParameters();
}

// Members not set here start from their header defaults: the copy has no client, no attached views
// and port index -1, whatever the original had.
EQSpectrumComponent::EQSpectrumComponent(const EQSpectrumComponent& other) : EQComponent(other)
{
    // The parameters came with the copy; the mixer's display mode is bound again at
    // initialisation, so the copied stand-in goes.
    if (IParameter* mode = findParameter(CString("psspectrumdisplaymode")))
        getParams().take(mode);
    // The pointers must name the copy's own parameters; taking them from the original would leave
    // them pointing into another object's list.
    rangeLo = findParameter(CString("spectrumRangeLo"));
    rangeHi = findParameter(CString("spectrumRangeHi"));
    resetParam = findParameter(CString("reset"));
    createSpectrum();
}

void EQSpectrumComponent::createSpectrum()
{
    // A copy found its own among the children it cloned; the child list takes the creation
    // reference of a new one.
    spectrum = static_cast<SonalyxSpectrumComponent*>(findChildOfClass(SonalyxSpectrumComponent::kClass));
    if (!spectrum)
    {
        spectrum = new SonalyxSpectrumComponent;
        addChild(spectrum);
    }
    // The configuration is read, changed in one field and written back, so its other settings
    // survive.
    DSPKit::SpectrumConfig config = analysis().getConfig();
    config.mode = DSPKit::SpectrumConfig::kModeFFT;
    analysis().setConfig(config);
    // Observing starts after setConfig(), because notify() uses output on "modeChanged" and output
    // does not exist until the next line.
    analysis().addObserver(this);
    output = std::make_unique<DSPKit::SpectrumOutput>();
    // A sonogram mode gets size 1 here, any lower mode the 628 points of kOutputPoints.
    output->resize(output->getMode() >= DSPKit::SpectrumConfig::kModeSonogram ? 1 : kOutputPoints, 0);
}

void EQSpectrumComponent::addOwnParameters()
{
    // This call fills rangeLo and rangeHi, which paramChanged() later compares by address.
    SpectrumDisplay::addRangeParameters(getParams(), kTagRangeLo, kTagRangeHi, rangeLo, rangeHi);
    resetParam = getParams().addParam(CString("reset"), kTagReset);
}

// The output must leave the analysis before the unique_ptr frees it, and the client must drop the
// spectrum while the child list still holds it. Both are done here because members and base are
// destroyed after this body.
EQSpectrumComponent::~EQSpectrumComponent()
{
    forgetMixerParameters();
    analysis().removeObserver(this);
    if (attachCount > 0)
        analysis().removeOutput(output.get());
    if (client)
        client->removeSpectrumComponent(spectrum);
}

DSPKit::SpectrumComponent& EQSpectrumComponent::analysis() const
{
    return *spectrum->getSpectrum();
}

tresult EQSpectrumComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IEqSpectrumHost, iid, object)
    return EQComponent::queryInterface(iid, object);
}

// With a client its panel is the answer. Otherwise the walk goes up the parents and takes the
// nearest one that MixerPanel::of() recognises, so without a client the EQ must already sit in the
// tree when it is initialised.
QX::ControlPanel* EQSpectrumComponent::findMixerComponent() const
{
    if (client)
        return client->getPanel();
    for (ObjectNode* node = getParent(); node; node = node->getParent())
        if (MixerPanel* panel = MixerPanel::of(node))
            return &panel->getControlPanel();
    return nullptr;
}

tresult EQSpectrumComponent::initialize(IUnknown* context)
{
    if (QX::ControlPanel* mixer = findMixerComponent())
    {
        const ObjectNode* line = mixer->findChild(String("line"));
        // Without a "line" node the count is 0 and the index is the offset alone. It is kept in
        // portIndex and handed to the spectrum when a mode is switched on.
        portIndex = (line ? line->countChildren() : 0) + SonalyxSpectrumComponent::kPortOffset;
        if (IParameter* mode = mixer->findParameter(CString("psspectrumdisplaymode")))
        {
            // Views bound to the EQ reach it by name; it still reports to the mixer.
            IParamObserver* owner = mode->getController();
            // Owner and tag are read before add(), so that connect() can put them back afterwards.
            const int32 tag = mode->getTag();
            getParams().add(SharedPtr<IParameter>(mode), tag);
            mode->connect(owner, tag);
            modeParam = SharedPtr<IParameter>(mode);
            // The present mode is applied by hand, since observing starts on the next line.
            // activeParam is not bound yet, so this first pass leaves the global flag as it is.
            applyDisplayMode(intOf(mode));
            ISubject::addObserver(mode, this);
        }
        if (auto* global =
                unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String("global")))))
            if (IParameter* flag = global->findParameter(CString("spectrum_plen_active")))
            {
                activeParam = SharedPtr<IParameter>(flag);
                ISubject::addObserver(flag, this);
            }
    }
    return EQComponent::initialize(context);
}

// Safe to repeat: both pointers end up null, so a later call from the destructor finds nothing to
// remove. The shared pointers are released last, as removeObserver() still needs the parameters.
void EQSpectrumComponent::forgetMixerParameters()
{
    if (modeParam)
        ISubject::removeObserver(modeParam.get(), this);
    if (activeParam)
        ISubject::removeObserver(activeParam.get(), this);
    modeParam = nullptr;
    activeParam = nullptr;
}

tresult EQSpectrumComponent::terminate()
{
    forgetMixerParameters();
    if (attachCount > 0)
    {
        analysis().removeOutput(output.get());
        // The zero count tells the destructor that the output is already detached.
        attachCount = 0;
    }
    return EQComponent::terminate();
}

void EQSpectrumComponent::signalConfigChanged()
{
    Message changed("spectrumConfigChanged");
    signal(changed);
}

// Switching on sets up the analysis first and then opens the port; switching off sets the port to
// -1, which makes getSpectrum() answer false. The off path signals the change itself, while on the
// other path the signal comes from notify() when the analysis reports "changed".
void EQSpectrumComponent::applyDisplayMode(int32 mode)
{
    if (mode != SpectrumDisplay::kModeOff)
    {
        SpectrumDisplay::applyMode(analysis(), mode);
        spectrum->setPortIndex(portIndex);
        if (activeParam)
            activeParam->setValue(Variant(int32(1)), true);
        return;
    }
    spectrum->setPortIndex(-1);
    signalConfigChanged();
    if (activeParam)
        activeParam->setValue(Variant(int32(0)), true);
}

// The range depends on the mode as well as on the two bounds, so notify() calls this again after
// each mode change. Without a bound mode parameter it counts as off.
void EQSpectrumComponent::applyLevelRange()
{
    if (rangeLo && rangeHi)
        SpectrumDisplay::applyLevelRange(analysis(), *rangeLo, *rangeHi,
                                         modeParam ? intOf(modeParam.get()) : SpectrumDisplay::kModeOff);
}

bool EQSpectrumComponent::paramChanged(IParameter* parameter)
{
    // The model's "Eq" list numbers its parameters from 0 as well: the range bounds and the
    // reset are told by identity, so that a band's gain (tag 2) does not move the range.
    if (parameter && (parameter == rangeLo || parameter == rangeHi))
    {
        // The last argument tells which bound the user moved: true for the lower one, false for
        // the upper.
        if (rangeLo && rangeHi)
            SpectrumDisplay::keepRangeGap(*rangeLo, *rangeHi, parameter == rangeLo);
        applyLevelRange();
    }
    else if (parameter && parameter == resetParam && intOf(parameter) >= 1)
        resetToDefaults(1, true, nullptr);
    return EQComponent::paramChanged(parameter);
}

// Messages come from three sides: the analysis, a client announcement and the two mixer
// parameters. Those handled here return at once; the rest go to the base class.
void EQSpectrumComponent::notify(ISubject* subject, IMessage& message)
{
    if (subject == static_cast<ISubject*>(&analysis()))
    {
        if (isMessage(message, "changed"))
            signalConfigChanged();
        else if (isMessage(message, "modeChanged"))
            output->setConfig(analysis().getConfig());
        return;
    }
    if (isMessage(message, "SetSonalyxClient"))
    {
        // The one place that changes client. A message without an argument, or with an object of
        // another class, gives null and so takes the client away.
        SpectrumDisplay::switchClient(
            client, *spectrum,
            message.getArgCount() > 0 ? unknown_cast<SonalyxClientComponent>(message.getArg(0).getObject())
                                      : nullptr,
            modeParam.get());
        return;
    }
    if (isMessage(message, "changed"))
    {
        if (isSubject(subject, modeParam.get()))
        {
            applyDisplayMode(intOf(modeParam.get()));
            applyLevelRange();
            return;
        }
        if (isSubject(subject, activeParam.get()))
        {
            // A flag of 0 pulls the mode down to 0. A flag of 1 changes nothing, as it cannot tell
            // which of the modes is meant.
            if (intOf(activeParam.get()) == 0 && modeParam)
                modeParam->setValue(Variant(int32(0)), false);
            return;
        }
    }
    EQComponent::notify(subject, message);
}

int32 EQSpectrumComponent::getSpectrumMode()
{
    return analysis().getConfig().mode;
}

bool EQSpectrumComponent::getSpectrum(DSPKit::SpectrumData& data, bool& changed, bool)
{
    if (spectrum->getPortIndex() < 0)
        return false;
    const int64 stamp = analysis().getFrameCounter();
    // Frame counters 7, 7, 8 give true, false, true. A negative counter always counts as changed.
    // With the port off the method returns earlier, leaving changed and lastStamp untouched.
    changed = stamp < 0 || stamp != lastStamp;
    lastStamp = stamp;
    return output->getData(data, 0);
}

bool EQSpectrumComponent::getSpectrumConfig(DSPKit::SpectrumConfig& config)
{
    config = analysis().getConfig();
    return true;
}

// Answers how many hops cover a quarter of the FFT length, rounded up and at least 1. With an FFT
// size of 4096 the quarter is 1024: a hop of 300 samples gives (1024 + 299) / 300 = 4, a hop of
// 1024 or more gives 1.
int32 EQSpectrumComponent::getHopMultiple()
{
    const DSPKit::SpectrumAnalyzer& analyzer = analysis().getAnalyzer();
    // A time step shorter than a sample still hops by one.
    const int32 hop = std::max(1, int32(std::lround(analyzer.timeStep() * analyzer.sampleRate())));
    const int32 quarter = analyzer.fftSize() / 4;
    return hop >= quarter ? 1 : (quarter + hop - 1) / hop;
}

float EQSpectrumComponent::getSampleRate()
{
    return analysis().getSampleRate();
}

// Calls must come in pairs. With two views the count runs 0, 1, 2, 1, 0 and the output is attached
// at the first step and detached at the last.
void EQSpectrumComponent::activateSpectrum(bool on)
{
    if (!client)
        return;
    if (on)
    {
        if (attachCount == 0)
        {
            // Old frames are dropped and the current configuration is taken over before the
            // analysis can write to the output.
            output->reset();
            output->setConfig(analysis().getConfig());
            analysis().addOutput(output.get());
        }
        ++attachCount;
        return;
    }
    if (attachCount <= 0)
        return;
    if (--attachCount == 0)
        analysis().removeOutput(output.get());
}

} // namespace Vantorin::Quillon
