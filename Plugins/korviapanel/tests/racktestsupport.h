// What the rack tests with the R32 demo share: the demo switched on and an R32 panel that keeps a line per
// packet the demo sends it, connected to the demo as the network library announced it and
// synchronised.
#pragma once

#include "Plugins/korviapanel/rack/kvrackdemo.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "Plugins/korviapanel/tests/mixertestsupport.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/headlesswindow.h"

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

// A page of the module's theme bound to a component of the connected panel, in a headless
// window; its pictures go to the build folder.
class RackPageTest : public RackDemoTest
{
protected:
    Zyk::HeadlessWindow window{640, 420};
    Zyk::SharedPtr<Zyk::IView> page;

    void prepare() override;
    void TearDown() override;
    void openPage(const char* formName, Zyk::IController& controller);
    // The page's view of that name; null when none.
    Zyk::View* find(const char* name) const;
    // The page's control bound to the parameter; null when none shows it.
    Zyk::Control* controlFor(Zyk::IParameter* parameter) const;
    // Renders the window into the build folder under that name.
    void writePng(const char* name);
    // Fails the test with every warning the theme gave.
    void expectNoThemeWarnings() const;
};

// The view and every view it lies in are visible.
bool isShown(Zyk::View& view);
Zyk::Point middleOf(const Zyk::Rect& rect);
// The middle of a cell of the list, in its window.
Zyk::Point middleOfCell(const Zyk::ListView& list, Zyk::int32 row, Zyk::int32 column);

} // namespace Vantorin::Quillon::Test
