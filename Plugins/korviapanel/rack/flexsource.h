// The rack panels' flex source: one fader bank shows the main mix or any aux or FX send, chosen
// by the panel parameter "flexSource". 1 to the number of aux buses is that aux send, the next
// values are the FX sends A, B, ..., and 100 (or anything past the sends) the main mix. The user
// meets the mixes by name ("Main Mix", "Aux 1", "FX A"). Plain functions of the value and the
// template's bus counts; any thread.
#pragma once

#include "platform/base/types.h"
#include "platform/zyktext/cstring.h"

namespace Vantorin::Quillon
{

struct FlexSource
{
    static constexpr Zyk::int32 kMin = 1;
    static constexpr Zyk::int32 kMainMix = 100;

    Zyk::int32 value = kMainMix;
    Zyk::int32 auxSends = 0; // children of "aux"
    Zyk::int32 fxSends = 0;  // children of "fxbus"

    bool showsMainMix() const { return !showsAuxSend() && !showsFxSend(); }
    bool showsAuxSend() const { return value >= kMin && value <= auxSends; }
    bool showsFxSend() const { return value > auxSends && value <= auxSends + fxSends; }
    // The channel parameter the strip faders show: "aux3", "FXB" or "volume".
    Zyk::MutableCString faderParameter() const;
    // What a strip control bound to the main mix's parameter shows of the mix: the fader
    // ("volume") as faderParameter, the pan ("pan") and width ("stereopan") of an aux send the
    // pair's ("aux34_pan", "aux34_stereopan" for aux 3 or 4); anything else stays as it is.
    Zyk::MutableCString shownParameter(const Zyk::CString& mainMixParameter) const;
    // The mix by name: "Aux 3", "FX B" or "Main Mix".
    Zyk::MutableCString mixName() const;
    // The value of the mix shown: the main mix has one, 100, whatever value chose it.
    Zyk::int32 mixValue() const { return showsMainMix() ? kMainMix : value; }
    // What the mix-bus inspector focuses (main bus, aux buses, FX sends in this order): 0 for
    // the main mix, else the value itself.
    Zyk::int32 mixBusIndex() const { return value == kMainMix ? 0 : value; }
};

} // namespace Vantorin::Quillon
