// What the program's in-process tests share: one application per test program, started the
// way the program starts it (its menus, its managers, the real panel plug-in from the build's
// plug-in folder), the main loop on a fake clock, the device network on loopback, and a few
// walks over what the program shows.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zyk
{
class Control;
class View;
class Window;
struct IUnknown;
} // namespace Zyk

namespace Vantorin::QX
{
class ControlPanelManager;
class ControlPanelItem;
class QXApplication;
} // namespace Vantorin::QX

namespace Vantorin::QX::Test
{

// The DEMO menu's entry of the C32 demo (the demo class's name) and the title it serves under.
inline constexpr const char* kC32DemoEntry = "Korvia C32NX";
inline constexpr const char* kC32DemoName = "Korvia C32NX Demo";
inline constexpr const char* kC32PanelClassName = "Korvia C32NX";
inline constexpr const char* kC32PanelClassId = "{BB9778E4-DF19-53E6-BCF3-8030F2435095}";

QXApplication& application();
ControlPanelManager& launcher();

// Runs the main loop (the fake clock moving on by a few milliseconds each round) and the
// network library until done holds; false when it did not within the safety limit.
bool pumpUntil(const std::function<bool()>& done);
// A few rounds, for checks that something does not change.
void settle();
void advanceClock(Zyk::int64 milliseconds);
// The fake clock's time in milliseconds.
Zyk::int64 clockNow();

// The titles of the entries of one of the application's menus ("demoMenu", ...); separators
// are "-".
std::vector<std::string> menuTitles(const char* menuName);
// Chooses the entry of the menu with that title; false when there is none or it did not run.
bool chooseMenuEntry(const char* menuName, const std::string& title);
// The state the entry shows when its menu opens (IMenu::ItemState bits); -1 when there is none.
Zyk::int32 menuEntryState(const char* menuName, const std::string& title);

// The listed entry whose server has that title; null when none.
ControlPanelItem* findEntry(const std::string& title);
// Every view below root, depth first.
void forEachView(Zyk::View& root, const std::function<void(Zyk::View&)>& visit);
// The controls of a view by the name of the parameter each is bound to.
std::map<std::string, Zyk::Control*> boundControls(Zyk::View& strip);
// The strips of the input group in a panel window's editor, in order.
std::vector<Zyk::View*> inputStrips(Zyk::Window& window);

} // namespace Vantorin::QX::Test
