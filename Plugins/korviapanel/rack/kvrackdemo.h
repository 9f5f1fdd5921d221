// The R32's demo mixer: the rack's template served as a demo, with the console demo's names,
// permission record and exclusive selection (the rack has no subgroups, so no "sub" names).
// Created by the class factory (category "DemoServer") or by class name; main thread.
#pragma once

#include "Plugins/korviapanel/demo/kvdemomodels.h"

namespace Vantorin::Quillon
{

class VelkDemoServerComponent : public KVDemoServerComponent
{
    ZYK_DECLARE_CLASS(VelkDemoServerComponent, KVDemoServerComponent)
    static const DemoModel kModel;

    VelkDemoServerComponent();
    VelkDemoServerComponent(const VelkDemoServerComponent& other) = default;
    Object* clone() const override { return new VelkDemoServerComponent(*this); }
};

} // namespace Vantorin::Quillon
