// The demo mixers of the models: each passes its server title, its model's panel class (so the
// host opens that panel on it) and its template to the demo base. Created by the class factory
// (category "DemoServer") or by class name; main thread.
#pragma once

#include "Plugins/korviapanel/demo/kvdemoservercomponent.h"

namespace Vantorin::Quillon
{

// What a model gives its demo mixer.
struct DemoModel
{
    const char* title;
    const char* panelClassID; // braced UID text of the model's "ControlPanel" class
    const char* templateName;
};

// The C32 console.
class ZarnDemoServerComponent : public KVDemoServerComponent
{
    ZYK_DECLARE_CLASS(ZarnDemoServerComponent, KVDemoServerComponent)
    static const DemoModel kModel;

    ZarnDemoServerComponent();
    ZarnDemoServerComponent(const ZarnDemoServerComponent& other) = default;
    Object* clone() const override { return new ZarnDemoServerComponent(*this); }
};

} // namespace Vantorin::Quillon
