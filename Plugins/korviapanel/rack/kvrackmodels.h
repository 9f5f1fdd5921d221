// The rack models' panels: the R32 (Velk) answers the sizes of its groups as its analog counts;
// the R16 (Mirp) has 32 inputs and 16 aux buses of which only 16 and 8 are analog. Each builds
// its model's template and carries its device icon and model name. Created by the class factory
// (or by class name); main thread.
#pragma once

#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/rack/kvnextmixercomponent.h"

namespace Vantorin::Quillon
{

// What a rack model gives its panel: the same as a console model.
using RackModel = ConsoleModel;

class VelkMixerComponent : public KVNextMixerComponent
{
    ZYK_DECLARE_CLASS(VelkMixerComponent, KVNextMixerComponent)
    static const RackModel kModel;

    VelkMixerComponent();
    VelkMixerComponent(const VelkMixerComponent& other) = default;
    Object* clone() const override { return new VelkMixerComponent(*this); }
};

class MirpMixerComponent : public KVNextMixerComponent
{
    ZYK_DECLARE_CLASS(MirpMixerComponent, KVNextMixerComponent)
    static const RackModel kModel;
    static constexpr Zyk::int32 kAnalogAuxSends = 8;
    static constexpr Zyk::int32 kAnalogInputs = 16;

    MirpMixerComponent();
    MirpMixerComponent(const MirpMixerComponent& other) = default;
    Object* clone() const override { return new MirpMixerComponent(*this); }

    Zyk::int32 numAnalogAuxSends() const override { return kAnalogAuxSends; }
    Zyk::int32 numAnalogInputs() const override { return kAnalogInputs; }
};

} // namespace Vantorin::Quillon
