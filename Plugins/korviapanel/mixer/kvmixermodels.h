// The console models' panels: the C32 (Zarn), C24 (Oskel) and C16 (Tuvo). Each builds its
// model's template, shows the editor form "/KVMixerView" in the workspace "Korvia", and carries
// its device icon and model name. The C16 has no high-definition bus view. Created by the class
// factory (or by class name); main thread.
#pragma once

#include "Plugins/korviapanel/mixer/kvmixercomponent.h"

namespace Vantorin::Quillon
{

// What a console model gives its panel.
struct ConsoleModel
{
    const char* templateName;
    const char* iconName;
    const char* deviceName;
};

// The model's icon and name on a panel built from its template.
void presentModel(KVMixerComponent& panel, const ConsoleModel& model);

class ZarnMixerComponent : public KVMixerComponent
{
    ZYK_DECLARE_CLASS(ZarnMixerComponent, KVMixerComponent)
    static const ConsoleModel kModel;

    ZarnMixerComponent();
    ZarnMixerComponent(const ZarnMixerComponent& other) = default;
    Object* clone() const override { return new ZarnMixerComponent(*this); }
};

class OskelMixerComponent : public KVMixerComponent
{
    ZYK_DECLARE_CLASS(OskelMixerComponent, KVMixerComponent)
    static const ConsoleModel kModel;

    OskelMixerComponent();
    OskelMixerComponent(const OskelMixerComponent& other) = default;
    Object* clone() const override { return new OskelMixerComponent(*this); }
};

class TuvoMixerComponent : public KVMixerComponent
{
    ZYK_DECLARE_CLASS(TuvoMixerComponent, KVMixerComponent)
    static const ConsoleModel kModel;

    TuvoMixerComponent();
    TuvoMixerComponent(const TuvoMixerComponent& other) = default;
    Object* clone() const override { return new TuvoMixerComponent(*this); }

    bool focusedChannelIsBus() const override { return false; }
};

} // namespace Vantorin::Quillon
