/*
 * Brings up one application before the first test and lets tests drive and inspect it. A global
 * test environment starts it once, so whatever a test changes in it is still there for the next
 * test. Time comes from a single fake clock that the pumping functions and advanceClock move on,
 * so timers depend on rounds run, not on elapsed time. The menu functions fill a new menu on each
 * call, while the entry and view functions walk live objects and return plain pointers to them.
 */
#include "app/tests/programtestsupport.h"

#include "app/launcher/controlpanelitem.h"
#include "app/launcher/controlpanelmanager.h"
#include "app/program/qxapplication.h"
#include "componenttree/model/modeltext.h"
#include "framework/core/objects/kernel.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Vantorin::QX::Test
{

using namespace Zyk;

namespace
{

constexpr int kDiscoveryPortIndex = 9;
constexpr int kPumpLimitMs = 20000;
constexpr int64 kStepMs = 5;

class FakeClock final : public Uncounted<ITickSource>
{
public:
    // Stands still between explicit additions, so two reads without a pump or advanceClock in
    // between give the same time.
    uint64 now = 7000000;
    uint64 getTicks() override { return now; }
};

FakeClock fakeClock;

// What the program told the user (the headless alerts), for a start that failed.
std::string alertTexts()
{
    std::string texts;
    UnknownPtr<IScriptedService> script{&GetAlertService()};
    for (int32 i = 0; script && i < script->countRequests(); ++i)
    {
        // Zeroed anew for each request, so a request that writes no text adds an empty line and
        // not the previous text.
        char text[512] = {};
        int32 kind = -1;
        script->getRequest(i, kind, text, sizeof(text));
        texts += std::string(text) + "\n";
    }
    return texts;
}

// The application of the test program, started like the program's, once.
class ProgramEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().setTickSource(&fakeClock);
        QXGetNetworkManager()->setSettings(QxTest::loopbackSettings(QxTest::testPort(kDiscoveryPortIndex)));
        QXApplication::setPlugInFolder(String(ZYK_PLUGIN_DIR));
        createApplication();
        Application::getApplication()->initialize();
        // A failed assertion returns from SetUp: the main window is not opened, and GoogleTest
        // skips the tests but still calls TearDown. The alert texts then say why the start failed.
        ASSERT_TRUE(Kernel::instance().initialize()) << alertTexts();
        Application::getApplication()->openMainWindow(ArgumentList{0, nullptr});
    }
    // Undoes the start while the fake clock is still the tick source. Under the address sanitizer
    // the explicit leak check ends the process if it finds a leak, and no second check runs at
    // exit.
    void TearDown() override
    {
        Kernel::instance().terminate();
#if defined(__SANITIZE_ADDRESS__)
        // Leaks are looked for while the modules are still loaded: their process-wide caches
        // (meter curves, class registries), never destroyed on purpose, become unreachable once
        // a module is closed and would be reported then.
        __lsan_do_leak_check();
#endif
        GetPlugInManager().unloadAll();
        QXGetNetworkManager()->stop();
        GetMainLoop().setTickSource(nullptr);
    }
};

// Registered during static initialization, before main runs the tests. GoogleTest owns the object
// and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Builds a new menu and has the application fill it, so the entries reflect the moment of the
// call. Null when the menu cannot be created, which the callers treat as a menu without entries.
SharedPtr<IMenu> filledMenu(const char* menuName)
{
    IContextMenu* made = nullptr;
    if (GetPlugInManager().createInstance(kMenuClassID, IContextMenu::iid, reinterpret_cast<void**>(&made)) !=
        kResultOk)
        return SharedPtr<IMenu>();
    auto menu = SharedPtr<IContextMenu>::adopt(made);
    application().extendMenu(menu.get(), CString(menuName));
    UnknownPtr<IMenu> entries{menu.get()};
    return SharedPtr<IMenu>(entries.get());
}

} // namespace

// Valid only once the environment has created the application, since the result is dereferenced
// unchecked.
QXApplication& application()
{
    return *unknown_cast<QXApplication>(static_cast<IObject*>(Application::getApplication()));
}

ControlPanelManager& launcher()
{
    return QXApplication::getLauncher();
}

bool pumpUntil(const std::function<bool()>& done)
{
    return QxTest::pumpUntil(
        [&]
        {
            // The clock moves before the pump and done is asked after it, so done sees the effects
            // of timers that came due in this very step.
            fakeClock.now += kStepMs;
            GetMainLoop().pump(0);
            return done();
        },
        kPumpLimitMs);
}

// Ten rounds of 5 ms make 50 ms of fake time, without waiting in the pump. A timer due later than
// that does not fire; call advanceClock first.
void settle()
{
    for (int i = 0; i < 10; ++i)
    {
        fakeClock.now += kStepMs;
        QXGetNetworkManager()->processPeriodic();
        GetMainLoop().pump(0);
    }
}

// Moves the time only; timers that come due run at the next pump.
void advanceClock(int64 milliseconds)
{
    fakeClock.now += uint64(milliseconds);
}

int64 clockNow()
{
    return int64(fakeClock.now);
}

std::vector<std::string> menuTitles(const char* menuName)
{
    std::vector<std::string> titles;
    SharedPtr<IMenu> menu = filledMenu(menuName);
    for (int32 i = 0; menu && i < menu->countItems(); ++i)
        titles.push_back(
            menu->getItemKind(i) == IMenu::kSeparatorItem ? "-" : String(menu->getItemTitle(i)).toUtf8());
    return titles;
}

bool chooseMenuEntry(const char* menuName, const std::string& title)
{
    SharedPtr<IMenu> menu = filledMenu(menuName);
    // The first entry with the title wins, and its invokeItem result is passed on.
    for (int32 i = 0; menu && i < menu->countItems(); ++i)
        if (String(menu->getItemTitle(i)).toUtf8() == title)
            return menu->invokeItem(i, false);
    return false;
}

int32 menuEntryState(const char* menuName, const std::string& title)
{
    SharedPtr<IMenu> menu = filledMenu(menuName);
    for (int32 i = 0; menu && i < menu->countItems(); ++i)
        if (String(menu->getItemTitle(i)).toUtf8() == title)
            return menu->updateItemState(i);
    return -1;
}

ControlPanelItem* findEntry(const std::string& title)
{
    ControlPanelManager& manager = launcher();
    for (int32 i = 0; i < manager.countItems(); ++i)
        if (ControlPanelItem* item = manager.getItem(i);
            item && item->getDescription() && item->getDescription()->getTitle().toUtf8() == title)
            return item;
    return nullptr;
}

// Visits root itself before its children. The child count is read again after each child, so
// children that visit appends are walked too.
void forEachView(View& root, const std::function<void(View&)>& visit)
{
    visit(root);
    for (int32 i = 0; i < root.countChildren(); ++i)
        if (View* child = root.getChild(i))
            forEachView(*child, visit);
}

// The controls of a view by the name of the parameter each is bound to.
std::map<std::string, Control*> boundControls(View& strip)
{
    std::map<std::string, Control*> found;
    forEachView(strip,
                [&found](View& view)
                {
                    // When two controls are bound to parameters of the same name, the one visited
                    // later replaces the earlier.
                    if (auto* control = dynamic_cast<Control*>(&view); control && control->getParameter())
                        found[control->getParameter()->getName().str()] = control;
                });
    return found;
}

// The strips of the input group in the panel window's editor, in order.
std::vector<View*> inputStrips(Window& window)
{
    std::vector<View*> strips;
    forEachView(*window.getContent(),
                [&strips](View& view)
                {
                    // Only the first "line" view that yields strips counts. One holding nothing
                    // but headers leaves the list empty, so the next is tried; once filled, the
                    // walk goes on without adding. A line with the children header, a, b gives a,
                    // b.
                    if (view.getName() != "line" || !strips.empty())
                        return;
                    for (int32 i = 0; i < view.countChildren(); ++i)
                        if (view.getChild(i)->getName() != "header")
                            strips.push_back(view.getChild(i));
                });
    return strips;
}

} // namespace Vantorin::QX::Test
