/*
 * Ties the spectrum settings, the analyzer and the outputs together. A changed parameter is turned
 * into a new config in paramChanged, and setConfig applies it to the analyzer, restarts the frame
 * count and signals the change. Finished spectra come in through receiveSpectrum, which counts
 * them, passes them to the outputs and then signals. Observers can use hasNewFrame with a counter
 * of their own to skip frames they have already seen. Views are created by name and work on this
 * component.
 */
#include "dspkit/spectrumcomponent.h"

#include "dspkit/spectrumoutput.h"
#include "dspkit/views/spectrummeterdisplay.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSPKit
{

using namespace Zyk;

ZYK_DEFINE_CLASS(SpectrumComponent, Component)

namespace
{

// Frames per time step for Fast, Medium and Slow, counted at 44100 Hz whatever the real rate is:
// about 11.6, 46.4 and 185.8 ms.
constexpr float kSpeedFrames[] = {512.0f, 2048.0f, 8192.0f};
constexpr float kAveragingFrames[] = {0.0f, 60.0f, 180.0f, 540.0f};
// Hold frames and decay for each entry of the hold list, in the list's order; paramChanged unpacks
// them in this order too.
constexpr std::pair<int32, float> kHolds[] = {
    {0, 10.0f}, {3, 0.1f}, {150, 0.04f}, {800, 0.01f}, {10000, 0.0f}};

IParameter* addList(Component& component, const char* name, uint32 tag,
                    std::initializer_list<const char*> items, int32 initial)
{
    IParameter* parameter = component.getParams().addList(name, int32(tag));
    if (!parameter)
        return nullptr;
    // The entries go in before the initial index is set, so that the index refers to an entry that
    // exists.
    if (const UnknownPtr<IListParam> list(parameter); list)
        for (const char* item : items)
            list->appendString(String(item), -1);
    parameter->setValue(Variant(initial), false);
    return parameter;
}

int32 indexOf(IParameter* parameter)
{
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

float speedTimeStep(int32 index)
{
    // An index outside the list falls back to Medium.
    return (index == 0 ? kSpeedFrames[0] : index == 2 ? kSpeedFrames[2] : kSpeedFrames[1]) / 44100.0f;
}

} // namespace

SpectrumComponent::SpectrumComponent(const String& name)
    : Component(name.isEmpty() ? String("Spectrum") : name)
{
    addList(*this, "spectrummode", kTagMode,
            {"Octave", "Third Octave", "FFT", "FFT Curve", "Waterfall", "Sonogram"}, 1);
    addList(*this, "fftsize", kTagSize,
            {"  512", " 1024", " 2048", " 4096", " 8192", "16384", "32768", "65536"}, 0);
    speedParam = addList(*this, "sonospeed", kTagSpeed, {"Fast", "Medium", "Slow"}, 1);
    addList(*this, "spectrumhold", kTagHold, {"None", "Short", "Medium", "Long", "oo"}, 0);
    addList(*this, "spectrumaverage", kTagAverage, {"None", "Fast", "Medium", "Slow"}, 0);
    // Config and analyzer must start with the same step as the speed list's initial entry, because
    // setConfig compares a new step with the analyzer's.
    config.timeStep = speedTimeStep(1);
    analyzer.setTimeStep(config.timeStep);
}

SpectrumComponent::SpectrumComponent(const SpectrumComponent& other)
    : Component(other), active(other.active), historyRows(other.historyRows), config(other.config)
{
    // Looked up again rather than copied, since the other component's pointer leads to its own
    // parameter. The analyzer cannot be copied, so its size, step and rate are carried over one by
    // one; an FFT size that was never set is refused and leaves this copy without a transform as
    // well.
    speedParam = findParameter("sonospeed");
    analyzer.setFFTSize(other.analyzer.fftSize());
    analyzer.setTimeStep(other.analyzer.timeStep());
    analyzer.setSampleRate(other.analyzer.sampleRate());
}

SpectrumComponent::~SpectrumComponent() = default;

void SpectrumComponent::signalMessage(const char* id)
{
    Message message(id);
    signal(message);
}

void SpectrumComponent::setConfig(const SpectrumConfig& next)
{
    // An equal config stops here, so choosing the same value again neither restarts the frame
    // count nor signals.
    if (!next.differs(config))
        return;
    analyzer.setFFTSize(next.fftSize);
    if (analyzer.timeStep() != next.timeStep)
    {
        if (speedParam)
        {
            // The list can only show one of three speeds, so it gets the nearest, while the
            // analyzer takes the exact step. A step of 0.1 s is 0.088, 0.054 and 0.086 away from
            // them and shows as Medium; a tie goes to the lower index.
            int32 nearest = 0;
            for (int32 i = 1; i < 3; ++i)
                if (std::fabs(speedTimeStep(i) - next.timeStep) <
                    std::fabs(speedTimeStep(nearest) - next.timeStep))
                    nearest = i;
            speedParam->setValue(Variant(nearest), false);
        }
        analyzer.setTimeStep(next.timeStep);
    }
    // Stored before the signal, so that whoever reacts to it finds the new config in place.
    config = next;
    reset();
    signalMessage("modeChanged");
}

void SpectrumComponent::setSampleRate(float rate)
{
    // Equal rates end here, so outputs and observers hear of real changes only; the negated
    // comparison refuses NaN along with zero and negative rates.
    if (rate == analyzer.sampleRate() || !(rate > 0.0f) || !std::isfinite(rate))
        return;
    analyzer.setSampleRate(rate);
    reset();
    for (SpectrumOutput* output : outputs)
        output->setSampleRate(rate);
    Message changed("sampleRateChanged", Variant(double(rate)));
    signal(changed);
}

void SpectrumComponent::addOutput(SpectrumOutput* output)
{
    if (!output)
        return;
    outputs.push_back(output);
    // setSampleRate tells the outputs about changes only, so a new one has to be given the current
    // rate here.
    output->setSampleRate(analyzer.sampleRate());
    signalMessage("outputsChanged");
}

void SpectrumComponent::removeOutput(SpectrumOutput* output)
{
    // Removes one entry per call: an output added twice gets each spectrum twice and needs two
    // removals.
    auto found = std::find(outputs.begin(), outputs.end(), output);
    if (found != outputs.end())
        outputs.erase(found);
    signalMessage("outputsChanged");
}

void SpectrumComponent::reset()
{
    // A negative counter is left alone, because hasNewFrame takes it to mean that there is always
    // something new.
    if (frameCounter > 0)
        frameCounter = 0;
}

void SpectrumComponent::resetPosition()
{
    reset();
    signalMessage("fftPositionReset");
}

// Compares for difference, not for order, so a count restarted by reset also reads as new. With
// the counter at 5 and lastSeen at 3 the first call returns true and stores 5, the next returns
// false; the frame between them is not reported separately.
bool SpectrumComponent::hasNewFrame(int64& lastSeen) const
{
    if (frameCounter < 0)
        return true;
    if (frameCounter == lastSeen)
        return false;
    lastSeen = frameCounter;
    return true;
}

void SpectrumComponent::receiveSpectrum(const float* values, int32 count)
{
    // Counted before the signal, so that an observer calling hasNewFrame in response sees this
    // frame. The values hold only during this call, so outputs must use or copy them inside
    // process, and they must not add or remove outputs there while the list is being walked.
    ++frameCounter;
    for (SpectrumOutput* output : outputs)
        output->process(values, count);
    signalMessage("changed");
}

namespace
{

// Links an attribute key to the parameter whose index it stores. keepWhenMissing decides what load
// does without the attribute: keep the present index, or go back to entry 0.
struct StoredIndex
{
    const char* key;
    const char* parameter;
    bool keepWhenMissing;
};
// Used by both save and load, so a row added here is handled in both directions. The FFT size has
// no row and is not stored.
constexpr StoredIndex kStored[] = {{"mode", "spectrummode", false},
                                   {"peakHold", "spectrumhold", false},
                                   {"averaging", "spectrumaverage", false},
                                   {"speed", "sonospeed", true}};

} // namespace

bool SpectrumComponent::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    // The cast is needed only to look up parameters; their values are read, not changed.
    auto* self = const_cast<SpectrumComponent*>(this);
    for (const StoredIndex& stored : kStored)
        if (IParameter* parameter = self->findParameter(stored.parameter))
            attributes.setAttribute(stored.key, Variant(indexOf(parameter)), 0);
    return true;
}

bool SpectrumComponent::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    for (const StoredIndex& stored : kStored)
    {
        IParameter* parameter = findParameter(stored.parameter);
        Variant value;
        const bool present = attributes.getAttribute(value, stored.key);
        // Without its attribute the speed stays as it is, while mode, hold and averaging are set
        // to 0, which is Octave, None and None.
        if (!parameter || (!present && stored.keepWhenMissing))
            continue;
        // The list parameter bounds what a file holds; the handler then applies it.
        parameter->setValue(Variant(present ? value.asInt() : 0), true);
    }
    reset();
    return true;
}

tresult SpectrumComponent::initialize(IUnknown* context)
{
    reset();
    return Component::initialize(context);
}

bool SpectrumComponent::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return true;
    // Works on a copy, because setConfig finds out what changed by comparing it with the config
    // still in force.
    SpectrumConfig next = config;
    const int32 index = indexOf(parameter);
    switch (uint32(parameter->getTag()))
    {
    case kTagMode:
        // An unknown index selects entry 1, Third Octave, the one the list starts with.
        next.mode = index >= 0 && index <= 5 ? index : 1;
        break;
    case kTagSize:
        // The size list counts only in modes 2 to 5, from FFT to Sonogram; the two octave modes
        // use 4096. Each entry doubles the size: index 0 is 512, index 3 is 4096 and index 7 is
        // 65536.
        next.fftSize = config.mode >= 2 && index >= 0 && index <= 7 ? 512 << index : 4096;
        // Among the powers of two this puts sizes up to 4096 on 0.5 and those from 8192 on 1.
        next.releaseStep = next.fftSize <= 8000 ? 0.5f : 1.0f;
        break;
    case kTagSpeed:
        next.timeStep = speedTimeStep(index);
        break;
    case kTagHold:
        // An index outside the table leaves the hold settings as they were; averaging below works
        // the same way.
        if (index >= 0 && index < int32(std::size(kHolds)))
            std::tie(next.holdFrames, next.holdDecay) = kHolds[index];
        break;
    case kTagAverage:
        if (index >= 0 && index < int32(std::size(kAveragingFrames)))
            next.averaging = kAveragingFrames[index];
        break;
    default:
        // Tags not handled here go to the base class alone and leave the config untouched.
        Component::paramChanged(parameter);
        return true;
    }
    setConfig(next);
    Component::paramChanged(parameter);
    return true;
}

void SpectrumComponent::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() == CString("meterActivate"))
    {
        // A message without arguments counts as switching off. The message ends here and is not
        // passed on to the base class.
        const bool on = message.getArgCount() > 0 && message.getArg(0).asInt() != 0;
        active = on;
        if (!on)
        {
            signalMessage("activeChanged");
            reset();
        }
        return;
    }
    Component::notify(subject, message);
}

namespace
{

// The spectrum views by name, with the framework style word and the spectrum option bits.
struct SpectrumViewKind
{
    const char* name;
    int32 viewStyle;
    int32 options;
};
constexpr int32 kSpectrumViewStyle = 16;
// A new variant of SpectrumMeterDisplay needs only a row here; createView compares names exactly,
// including case.
constexpr SpectrumViewKind kSpectrumViews[] = {
    {"spectrumDisplay", kSpectrumViewStyle, 0},
    {"spectrumTransparentDisplay", kSpectrumViewStyle, SpectrumMeterDisplay::kTransparent},
    {"microSpectrumDisplay", kSpectrumViewStyle, SpectrumMeterDisplay::kCompact},
    {"spectrumSecondaryDisplay", kSpectrumViewStyle, SpectrumMeterDisplay::kSecondary},
    {"spectrumBackground", 0, SpectrumMeterDisplay::kTransparent},
};

} // namespace

Zyk::IView* SpectrumComponent::createView(const Zyk::CString& name, const Zyk::Variant&,
                                          const Zyk::Rect& bounds)
{
    const char* text = name.str();
    if (!text)
        return nullptr;
    // Tested apart from the table because it creates a different class.
    if (std::strcmp(text, "spectrumColorDisplay") == 0)
        return Zyk::UserControl::handOverView(new SpectrumColorDisplay(this, bounds, kSpectrumViewStyle));
    for (const SpectrumViewKind& kind : kSpectrumViews)
        if (std::strcmp(text, kind.name) == 0)
            return Zyk::UserControl::handOverView(
                new SpectrumMeterDisplay(this, bounds, kind.viewStyle, kind.options));
    // A name that matches nothing gives null, as a null name does above.
    return nullptr;
}

} // namespace DSPKit
