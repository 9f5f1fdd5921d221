// What the rack tests share: a parameter's or property's value read as text or number, and for
// the tests with the R32 demo, the demo switched on and an R32 panel that keeps a line per
// packet the demo sends it, connected to the demo as the network library announced it and
// synchronised.
#pragma once

#include "Plugins/korviapanel/rack/kvrackdemo.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"

#include <string>

namespace Zyk
{
struct IObject;
}

namespace Vantorin::Quillon::Test
{

// The parameter's text; empty for null.
std::string textOf(Zyk::IParameter* parameter);
// The parameter's value as an integer; 0 for null.
Zyk::int32 valueOf(Zyk::IParameter* parameter);
// The object's property as text (a failed query fails the test).
std::string propertyText(Zyk::IObject& object, const char* name);

class TracedR32Panel : public VelkMixerComponent
{
public:
    PacketTrace trace;

    QX::tresult handleEvent(void* context, const QX::Packet* packet) override;
};

class RackDemoTest : public DemoTest
{
protected:
    Zyk::SharedPtr<VelkDemoServerComponent> demo;
    Zyk::SharedPtr<TracedR32Panel> panel;

    void SetUp() override;
    void TearDown() override;
    // What a test needs before the panel is made (the theme its icon comes from).
    virtual void prepare() {}

    // The server title the demo announces.
    std::string demoTitle() const;
    // Switches the demo on and waits until the network library announces it.
    void startDemo();
    // The panel connected to the announced demo and synchronised.
    void connectPanel();
};

} // namespace Vantorin::Quillon::Test
