// What the rack tests with the R32 demo share: the demo switched on and an R32 panel that keeps a line per
// packet the demo sends it, connected to the demo as the network library announced it and
// synchronised.
#pragma once

#include "Plugins/korviapanel/rack/kvrackdemo.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"

#include <string>

namespace Vantorin::Quillon::Test
{

// Lets the signals a change posted reach their observers, and those they post in turn.
void deliverSignals();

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
