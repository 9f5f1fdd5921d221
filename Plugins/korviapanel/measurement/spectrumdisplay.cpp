/*
 * Stateless helpers that turn a display mode and two range parameters into a DSPKit configuration,
 * and that move a spectrum from one measurement client to another. What they work on belongs to
 * the caller: parameters, analysis component, client pointer. Each configuration helper reads the
 * current configuration, changes its own fields and writes the whole back, so applyMode and
 * applyLevelRange do not undo each other.
 */
#include "Plugins/korviapanel/measurement/spectrumdisplay.h"

#include "Plugins/korviapanel/measurement/sonalyxclientcomponent.h"
#include "Plugins/korviapanel/measurement/sonalyxspectrumcomponent.h"
#include "dspkit/spectrumcomponent.h"
#include "framework/components/paramlist.h"
#include "platform/base/iparameter.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon::SpectrumDisplay
{

using namespace Zyk;

namespace
{

constexpr float kAnalyserMinLevel = -96.f;
constexpr float kAnalyserMaxLevel = 0.f;

float floatOf(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asFloat();
}

} // namespace

void addRangeParameters(ParamList& params, int32 loTag, int32 hiTag, IParameter*& lo, IParameter*& hi)
{
    struct Range
    {
        const char* name;
        int32 tag;
        float min, max, initial;
        IParameter*& parameter;
    };
    // The reference member binds to the caller's lo and hi, so the loop's assignment reaches them
    // directly, also when addFloat gives null.
    const Range ranges[] = {{"spectrumRangeLo", loTag, -100.f, -3.f, -66.f, lo},
                            {"spectrumRangeHi", hiTag, -97.f, 0.f, -30.f, hi}};
    for (const Range& range : ranges)
    {
        range.parameter = params.addFloat(range.min, range.max, CString(range.name), range.tag);
        if (!range.parameter)
            continue;
        range.parameter->setDefault(Variant(range.initial));
        range.parameter->setValue(Variant(range.initial), false);
        range.parameter->setState(IParameter::kStorable, true);
    }
}

void applyMode(DSPKit::SpectrumComponent& analysis, int32 mode)
{
    DSPKit::SpectrumConfig config = analysis.getConfig();
    // Any mode other than the spectrograph, off included, ends up as third-octave bands.
    config.mode = mode == kModeSpectrograph ? DSPKit::SpectrumConfig::kModeTiltedWaterfall
                                            : DSPKit::SpectrumConfig::kModeThirdOctave;
    analysis.setConfig(config);
}

void applyLevelRange(DSPKit::SpectrumComponent& analysis, IParameter& lo, IParameter& hi, int32 mode)
{
    const bool spectrograph = mode == kModeSpectrograph;
    DSPKit::SpectrumConfig config = analysis.getConfig();
    config.minLevel = spectrograph ? floatOf(lo) : kAnalyserMinLevel;
    config.maxLevel = spectrograph ? floatOf(hi) : kAnalyserMaxLevel;
    analysis.setConfig(config);
}

void keepRangeGap(IParameter& lo, IParameter& hi, bool loMoved)
{
    // With hi at -30, moving lo to -32 leaves 2 dB, so hi is set to -29. The two parameter ranges
    // are offset by the same 3 dB, so the follower stays within its own: lo at -3 puts hi at 0.
    if (floatOf(hi) - floatOf(lo) > kRangeGap)
        return;
    if (loMoved)
        hi.setValue(Variant(floatOf(lo) + kRangeGap), false);
    else
        lo.setValue(Variant(floatOf(hi) - kRangeGap), false);
}

void switchClient(SonalyxClientComponent*& client, SonalyxSpectrumComponent& spectrum,
                  SonalyxClientComponent* newClient, IParameter* mode)
{
    if (client)
    {
        if (spectrum.getClient())
        {
            // The subscription is updated while the spectrum still has its client; clearing the
            // client first would leave nothing to update.
            spectrum.updateSubscription(true);
            spectrum.setClient(nullptr);
        }
        client->removeSpectrumComponent(&spectrum);
    }
    client = newClient;
    if (client)
        client->addSpectrumComponent(&spectrum);
    if (!mode)
        return;
    mode->enable(client != nullptr);
    Variant value;
    mode->getValue(value);
    if (!client && value.asInt() > kModeOff)
        mode->setValue(Variant(kModeOff), false);
}

} // namespace Vantorin::Quillon::SpectrumDisplay
