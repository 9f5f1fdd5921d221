// The application base inside one process: its identity in the root and the system library,
// initialize, start-up, the quit and restart requests, its commands and the debug menu. The
// kernel's start and stop, the run loop and the single-instance lock are shown by the start-up
// tests of the app library, which run a program of their own.
#include "framework/components/application/application.h"
#include "framework/components/application/applicationspecifics.h"
#include "framework/components/application/commanddefinitionlist.h"
#include "framework/components/application/debugmenucomponent.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/message.h"
#include "framework/core/settings/configuration.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Zyk::TestHelpers;
namespace fs = std::filesystem;

namespace
{

constexpr const char* kTestId = "zyk.apptest";
constexpr const char* kTestTitle = "Consolo Test";

// With checkOnly the message only asks whether a command is available; without it the flags are
// zero and the command is carried out.
CommandMsg command(const char* category, const char* name, bool checkOnly = false)
{
    CommandMsg message;
    message.category = CString(category);
    message.name = CString(name);
    message.flags = checkOnly ? uint32(CommandMsg::kCheckOnly) : 0u;
    return message;
}

// A child that may refuse to end, and that takes the commands of the category "Application"
// the application's table does not know.
class Child : public Component
{
public:
    Child() : Component(String("Child")) {}
    bool refuses = false;
    std::vector<std::string> heard;

    // A refusing child answers false at once; otherwise the base class decides, so clearing
    // refuses restores the normal answer.
    bool canTerminate() const override { return !refuses && Component::canTerminate(); }
    bool checkCommandCategory(const CommandMsg& message) override
    {
        // The name is not looked at, so whatever "Application" command is offered to the children
        // ends up in heard.
        return message.category == "Application";
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        heard.push_back(message.name.str());
        return true;
    }
};

// Keeps the message texts in the order they were logged and drops the rest of the record. The
// tests add it as a local object, so they pair addSink with removeSink to keep the logger from
// holding an address that is gone.
class LogRecorder final : public ILogSink
{
public:
    std::vector<std::string> lines;
    void logEvent(const LogRecord& record) override { lines.push_back(record.message); }
};

// One application for each test, taken down again at its end; the headless services start
// with empty records.
class ApplicationTest : public ::testing::Test
{
protected:
    // As members, both scripts exist before SetUp builds the application and outlast TearDown.
    Script alerts{GetAlertService()};
    Script desktop{GetDesktop()};
    Application* application = nullptr;
    Child* child = nullptr;

    void SetUp() override
    {
        UseHeadlessDesktopServices(true);
        // What the application does without the GUI's classes.
        UseHeadlessGuiClasses(false);
        // Must come before the application is built, so that the folder is in place for whatever
        // it loads. The last argument, 1, replaces a value that is already set.
        if (const char* data = std::getenv("ZYK_TEST_DATA"))
            setenv("ZYK_RESOURCE_DIR", data, 1);
        application =
            new Application(kTestId, String("Vantorin"), String(kTestTitle), String("1.6.0.30286"), 0);
        // The plain pointer lets a test set refuses and read heard while the child sits in the
        // application's tree.
        child = new Child;
        application->addChild(child);
    }
    void TearDown() override
    {
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        // The root is shared by the whole process, so a request flag left set by one test would
        // still be set at the start of the next.
        root.setQuitRequested(false);
        root.setRestartRequested(false);
        // The pointer is null when a test has taken the application down itself. Otherwise
        // removeChild hands back the root's reference, and release gives that one up.
        if (application && root.removeChild(application))
            application->release();
        // Puts back the settings that SetUp switched, in the opposite sense, so that tests outside
        // this fixture find them as before.
        UseHeadlessDesktopServices(false);
        UseHeadlessGuiClasses(true);
        unsetenv("ZYK_RESOURCE_DIR");
    }

    // Reaches the application by the name of its atom instead of through its pointer, so the tests
    // also cover that it listens there. The adopted pointer gives the atom's reference back at the
    // end of the call.
    static void sendToApplicationAtom(IMessage& message)
    {
        auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom(Application::kAtomName));
        atom->signal(message);
    }
};

} // namespace

TEST_F(ApplicationTest, ConstructionCarriesTheIdentityIntoTheRootAndTheSystem)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    EXPECT_EQ(Application::getApplication(), application);
    // The cast turns the root into the interface that getParent returns, since the address of a
    // base subobject can differ from that of the whole object.
    EXPECT_EQ(application->getParent(), static_cast<IObjectNode*>(&root));
    EXPECT_EQ(application->getName().toUtf8(), "Application");
    EXPECT_STREQ(root.getApplicationId().str(), kTestId);
    EXPECT_EQ(root.getTitle().toUtf8(), kTestTitle);
    EXPECT_EQ(root.getCompany().toUtf8(), "Vantorin");
    EXPECT_EQ(root.getVersion().toUtf8(), "1.6.0.30286");
    // The fixture passes 0 as the last constructor argument and calls no setter, so this is the
    // state straight after construction.
    EXPECT_TRUE(application->isSingleInstance());
    EXPECT_TRUE(application->getWebsiteUrl().isEmpty());
    // The object registered under the application's id is the root, not the application object.
    EXPECT_EQ(GetObjectTable().getObjectByName(kTestId), static_cast<IObject*>(&root));
    char title[64] = {};
    ASSERT_EQ(GetSystem().getApplicationTitle(title, sizeof(title)), kResultOk);
    EXPECT_STREQ(title, kTestTitle);
    uchar16 alertTitle[64] = {};
    // The 64 counts uchar16 units, not bytes: the array takes 128 bytes, so sizeof would be wrong
    // here, unlike for the char buffer above.
    GetAlertService().getTitle(alertTitle, 64);
    EXPECT_EQ(std::u16string(alertTitle), u"Consolo Test");
    // The platform part and the debug menu are its first children.
    ASSERT_NE(application->getSpecifics(), nullptr);
    EXPECT_EQ(application->getSpecifics()->getName().toUtf8(), "ApplicationSpecifics");
    ASSERT_NE(application->getDebugMenu(), nullptr);
    EXPECT_EQ(application->getDebugMenu()->getName().toUtf8(), "DebugMenu");
    // Commands reach the tree through the root.
    EXPECT_TRUE(GetCommandTable().interpretCommand(command("Help", "Website", true), ICommandTable::kCheck));

    // Taking the application down by hand shows what its end undoes: the single-instance pointer,
    // the root's entry in the object table and the route for commands.
    ASSERT_TRUE(root.removeChild(application));
    application->release();
    // Tells TearDown that nothing is left to remove; otherwise it would use a released object.
    application = nullptr;
    EXPECT_EQ(Application::getApplication(), nullptr);
    EXPECT_EQ(GetObjectTable().getObjectByName(kTestId), nullptr);
    // The same check-only command succeeded above, so the false answer comes from the application
    // being gone and not from the command.
    EXPECT_FALSE(GetCommandTable().interpretCommand(command("Help", "Website", true), ICommandTable::kCheck));
}

TEST_F(ApplicationTest, AnswersItsInterfacesAndTheConfigurationRegistry)
{
    IApplication* app = nullptr;
    // A successful query adds a reference for the caller, which the release at the end of this
    // block gives back.
    ASSERT_EQ(application->queryInterface(IApplication::iid, reinterpret_cast<void**>(&app)), kResultOk);
    EXPECT_STREQ(app->getApplicationID().str(), kTestId);
    EXPECT_EQ(app->getApplicationTitle().toUtf8(), kTestTitle);
    // No menu bar class is offered yet: creating one fails quietly.
    EXPECT_EQ(app->createMenuBar(), nullptr);
    app->release();

    Variant first;
    Variant second;
    ASSERT_TRUE(application->getProperty(first, CString("Configuration")));
    ASSERT_TRUE(application->getProperty(second, CString("Configuration")));
    EXPECT_NE(first.getObject(), nullptr);
    // Two separate requests must end at one object; a registry made anew for each call would lose
    // what was entered through the other.
    EXPECT_EQ(first.getObject(), second.getObject());
}

TEST_F(ApplicationTest, InitializeLoadsSettingsTranslationVariablesAndCommandKeys)
{
    application->initialize();
    // The user settings take the application's title as their name, so the title given to the
    // constructor has to be known before initialize.
    EXPECT_EQ(XmlSettings::getUserSettings().getName().toUtf8(), kTestTitle);

    ITranslationTable* table = LocalString::getStringTable();
    ASSERT_NE(table, nullptr);
    // Translates one key and returns it as UTF-8. The table hands out a string that the caller
    // must release, which is why it is copied first; a null result becomes an empty text.
    auto expand = [table](const char* key)
    {
        IString* text = nullptr;
        table->translate(&text, nullptr, key);
        std::string result = text ? String(text).toUtf8() : std::string();
        if (text)
            text->release();
        return result;
    };
    // One key may hold several variables, each replaced in place with the spaces kept. The version
    // "1.6.0.30286" comes out as "1.6".
    EXPECT_EQ(expand("$APPNAME $APPCOMPANY $APPVERSION $COPYYEAR"), "Consolo Test Vantorin 1.6 2014");

    ICommandTable& table2 = GetCommandTable();
    char key[32] = {};
    // The count is asserted first, so that a command file that was not loaded stops the test here
    // and not at a confusing key comparison.
    ASSERT_EQ(table2.countKeys("View", "Show All Devices"), 1);
    ASSERT_EQ(table2.getKey("View", "Show All Devices", 0, key, sizeof(key)), kResultOk);
    EXPECT_STREQ(key, "Command+T");
    ASSERT_EQ(table2.getKey("View", "Close All Devices", 0, key, sizeof(key)), kResultOk);
    EXPECT_STREQ(key, "Command+Y");
    // With two keys the valid indexes are 0 and 1. Index 1 gives "Shift+F1", and index 2, one past
    // the end, answers kResultFalse.
    ASSERT_EQ(table2.countKeys("Test", "Two Keys"), 2);
    ASSERT_EQ(table2.getKey("Test", "Two Keys", 1, key, sizeof(key)), kResultOk);
    EXPECT_STREQ(key, "Shift+F1");
    EXPECT_EQ(table2.getKey("Test", "Two Keys", 2, key, sizeof(key)), kResultFalse);
}

// Stands outside the fixture because the version is a constructor argument: each case needs an
// application of its own, made and removed within the loop.
TEST(ApplicationVersionText, IsShortenedToMajorAndMinor)
{
    struct Case
    {
        const char* version;
        const char* expected;
    };
    // Parts after the second are dropped and missing ones count as 0: "1.6.0.30286" gives "1.6",
    // "3" gives "3.0", and an empty version gives "0.0".
    for (const Case& c : {Case{"1.6.0.30286", "1.6"}, Case{"2.0", "2.0"}, Case{"3", "3.0"}, Case{"", "0.0"}})
    {
        auto* application =
            new Application(kTestId, String("Vantorin"), String(kTestTitle), String(c.version), 0);
        application->initialize();
        IString* text = nullptr;
        // The variable is read after each initialize, so a value left over from the previous case
        // would show up as a mismatch.
        LocalString::getStringTable()->translate(&text, nullptr, "$APPVERSION");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(String(text).toUtf8(), c.expected) << c.version;
        text->release();
        // The application must leave the root before the next pass builds another one with the
        // same id.
        ASSERT_TRUE(RuntimeEnvironment::instance().removeChild(application));
        application->release();
    }
}

TEST_F(ApplicationTest, StartupLogsTheWelcomeAndRegistersTheStaticCommandDefinitions)
{
    LogRecorder log;
    GetLogger().addSink(&log);
    // The cast selects the initialize of IComponent, which takes a context and returns a result;
    // the root is handed in as that context.
    EXPECT_EQ(static_cast<IComponent*>(application)
                  ->initialize(static_cast<IComponent*>(&RuntimeEnvironment::instance())),
              kResultOk);
    // Removed before the expectations and before terminate, so the list holds the lines of the
    // start-up alone.
    GetLogger().removeSink(&log);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Welcome to Consolo Test!"}));
    // Known to the command table now: a second definition is refused.
    EXPECT_EQ(GetCommandTable().registerCommand("File", "Quit", u"Other", 0), kResultFalse);
    EXPECT_EQ(GetCommandTable().registerCommand("Application", "Keyboard Shortcuts", u"Other", 0),
              kResultFalse);
    static_cast<IComponent*>(application)->terminate();
}

TEST(CommandDefinitionList, KeepsRowsInOrderAndLeavesOutHiddenAndNamelessOnes)
{
    // The list and the command table keep their rows for the whole process: each run of the test
    // adds a category of its own (kept, since the list keeps the text's address).
    static int runs = 0;
    static std::list<std::string> categories;
    categories.push_back("ListTest" + std::to_string(++runs));
    // The address stays valid when later runs add categories, because a std::list does not move
    // its elements; a vector could move the short strings it holds.
    const char* category = categories.back().c_str();
    CommandDefinitionList& list = CommandDefinitionList::instance();
    // The list already contains the rows of the application and of earlier runs, so only the
    // difference is meaningful.
    const int32 before = list.count();
    list.add(category, "A", 0, nullptr);
    list.add(category, "Hidden", 5, nullptr);
    list.add(category, "", 0, nullptr);
    list.add(category, "B", 1, "argument");
    list.add(category, "C", 0, nullptr);
    // Of the five rows added, the one passed with 5 and the one with an empty name are left out,
    // leaving A, B and C.
    ASSERT_EQ(list.count(), before + 3);
    std::vector<std::string> names;
    // Walks the whole chain and picks out this run's category, since rows from elsewhere share the
    // list.
    for (const CommandDefinitionList::Entry* entry = list.getFirst(); entry; entry = entry->next)
        if (std::string(entry->category) == category)
            names.push_back(entry->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    // The application's own rows were added during static initialisation, "File" / "Quit" first.
    EXPECT_STREQ(list.getFirst()->category, "File");
    EXPECT_STREQ(list.getFirst()->name, "Quit");

    list.registerAll();
    EXPECT_EQ(GetCommandTable().registerCommand(category, "B", u"B", 0), kResultFalse);
    // The command table accepts this name as new, which shows that the hidden row never reached it
    // through registerAll.
    EXPECT_EQ(GetCommandTable().registerCommand(category, "Hidden", u"Hidden", 0), kResultOk);
}

TEST_F(ApplicationTest, RefusedTerminationClearsTheQuitAndRestartRequests)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    child->refuses = true;
    // Set before the quit is asked for, so that the test can see a refusal clear a request made
    // earlier and not just skip setting a new one.
    root.setRestartRequested(true);
    EXPECT_FALSE(application->requestQuit());
    EXPECT_FALSE(root.isQuitRequested());
    EXPECT_FALSE(root.isRestartRequested());

    // With the child willing, the same call succeeds, so the first failure was due to the child's
    // refusal alone.
    child->refuses = false;
    EXPECT_TRUE(application->requestQuit());
    EXPECT_TRUE(root.isQuitRequested());
}

TEST_F(ApplicationTest, RestartRequestWithASecondArgumentSetsTheFlagWithoutAsking)
{
    // The first argument is the reason shown to the user, the second suppresses the question. A
    // restart also sets the quit flag, since the program has to end before it can start again.
    Message message(Application::kRequestRestart, Variant::held(String("Firmware updated")),
                    Variant(int32(1)));
    sendToApplicationAtom(message);
    EXPECT_TRUE(alerts.requests().empty());
    EXPECT_TRUE(RuntimeEnvironment::instance().isRestartRequested());
    EXPECT_TRUE(RuntimeEnvironment::instance().isQuitRequested());
    // The desktop was asked whether the program may close.
    EXPECT_EQ(desktop.requests(), (std::vector<Request>{{IDesktop::kCloseCheckRequest, ""}}));
}

TEST_F(ApplicationTest, RestartRequestAsksAndADeclineChangesNothing)
{
    application->initialize(); // the question names the application through $APPNAME
    Message message(Application::kRequestRestart, Variant::held(String("Firmware updated")));
    sendToApplicationAtom(message);
    EXPECT_EQ(alerts.requests(),
              (std::vector<Request>{{IAlertService::kQuestion,
                                     "Firmware updated\n\nDo you want to restart Consolo Test now?"}}));
    // No answer was queued, and the service's own answer is not a confirmation, so the request is
    // dropped with both flags clear.
    EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested());
    EXPECT_FALSE(RuntimeEnvironment::instance().isQuitRequested());

    // The same message is sent again with a confirmation waiting, so the answer is the only thing
    // that differs from the declined try.
    alerts->queueAnswer(IAlertService::kAnswerConfirm);
    sendToApplicationAtom(message);
    EXPECT_TRUE(RuntimeEnvironment::instance().isRestartRequested());
}

TEST_F(ApplicationTest, RestartRequestRefusedByTheTreeLeavesBothFlagsClear)
{
    child->refuses = true;
    // The second argument skips the question, so the refusing child is what stops the restart.
    Message message(Application::kRequestRestart, Variant::held(String()), Variant(int32(1)));
    sendToApplicationAtom(message);
    EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested());
    EXPECT_FALSE(RuntimeEnvironment::instance().isQuitRequested());
}

TEST_F(ApplicationTest, QuitRequestTellsItsReceiverTheOutcome)
{
    // Uncounted suits an object on the stack: retaining and releasing it must not delete it. It
    // has to outlive the messages that carry its pointer.
    class Receiver final : public Uncounted<IResultReceiver>
    {
    public:
        std::vector<int32> results;
        void setResult(const Variant& result) override { results.push_back(result.asInt()); }
    } receiver;

    // The cast stores the receiver as the interface pointer that the application will look for in
    // the message's argument.
    Message message(Application::kRequestQuit, Variant().setObject(static_cast<IResultReceiver*>(&receiver)));
    // A queued answer serves one request, so only the first message is refused by the desktop.
    desktop->queueAnswer(0); // the desktop may not close now
    sendToApplicationAtom(message);
    EXPECT_EQ(receiver.results, (std::vector<int32>{0}));
    EXPECT_FALSE(RuntimeEnvironment::instance().isQuitRequested());

    receiver.results.clear();
    sendToApplicationAtom(message);
    EXPECT_EQ(receiver.results, (std::vector<int32>{0, 1}));
    EXPECT_TRUE(RuntimeEnvironment::instance().isQuitRequested());
}

TEST_F(ApplicationTest, CommandsOpenWhatTheyNameThroughTheDesktopServices)
{
    Script shell(GetSystemShell());
    Script help(GetHelpManager());
    ICommandTable& table = GetCommandTable();
    // Gives the Website command an address to open; a new application has an empty one.
    application->setWebsiteUrl(String("https://example.invalid/consolo"));

    // Check-only: available, nothing opened.
    for (const char* name : {"Website", "Open Settings Folder", "Contents", "Context Help", "About"})
        EXPECT_TRUE(table.interpretCommand(command("Help", name, true), ICommandTable::kCheck)) << name;
    // Five commands were checked and each was answered with true, yet neither service has a
    // record, so checking has no side effect.
    EXPECT_TRUE(shell.requests().empty());
    EXPECT_TRUE(help.requests().empty());

    EXPECT_TRUE(table.interpretCommand(command("Help", "Website"), ICommandTable::kExecute));
    EXPECT_TRUE(table.interpretCommand(command("Help", "Open Settings Folder"), ICommandTable::kExecute));
    // The folder depends on the machine and the user, so the expected path is asked from the
    // system instead of being written out.
    char settingsFolder[1024] = {};
    ASSERT_EQ(GetSystem().getLocation(settingsFolder, sizeof(settingsFolder), ISystem::kAppSettingsFolder),
              kResultOk);
    // The comparison covers order and number: one open request for each executed command, the
    // website first.
    EXPECT_EQ(shell.requests(),
              (std::vector<Request>{{ISystemShell::kOpenRequest, "https://example.invalid/consolo"},
                                    {ISystemShell::kOpenRequest, settingsFolder}}));

    EXPECT_TRUE(table.interpretCommand(command("Help", "Contents"), ICommandTable::kExecute));
    EXPECT_TRUE(table.interpretCommand(command("Help", "Context Help"), ICommandTable::kExecute));
    // A topic request carries the topic's name, while context help carries no text.
    EXPECT_EQ(help.requests(), (std::vector<Request>{{IHelpManager::kTopicRequest, "Contents"},
                                                     {IHelpManager::kContextHelpRequest, ""}}));
}

TEST_F(ApplicationTest, CommandsOfAbsentGuiClassesAreHandledAndShowNothing)
{
    // SetUp has switched the headless GUI classes off, so the windows behind these commands cannot
    // be made. The commands still answer true, which means handled and not shown.
    ICommandTable& table = GetCommandTable();
    // Nothing to show the about box with: each try says why in the log.
    LogRecorder log;
    GetLogger().addSink(&log);
    EXPECT_TRUE(table.interpretCommand(command("Help", "About"), ICommandTable::kExecute));
    // Run twice to show that the reason is logged on each try and not only on the first.
    EXPECT_TRUE(table.interpretCommand(command("Help", "About"), ICommandTable::kExecute));
    GetLogger().removeSink(&log);
    const std::string why = "The about box cannot be shown: the theme has no form \"AboutApplication\"";
    EXPECT_EQ(log.lines, (std::vector<std::string>{why, why}));
    EXPECT_TRUE(
        table.interpretCommand(command("Application", "Keyboard Shortcuts"), ICommandTable::kExecute));
    EXPECT_TRUE(table.interpretCommand(command("Application", "Options"), ICommandTable::kExecute));
    EXPECT_TRUE(table.interpretCommand(command("Help", "Keyboard Shortcuts"), ICommandTable::kExecute));
    EXPECT_TRUE(alerts.requests().empty());
    // The child would take any "Application" command, so an empty list shows that those found in
    // the application's own table are not passed on.
    EXPECT_TRUE(child->heard.empty());
}

TEST_F(ApplicationTest, AnApplicationCommandNotInTheTableIsOfferedToTheChildren)
{
    // "Preferences" has no row in the application's table, so the child's true becomes the answer
    // to the whole command.
    EXPECT_TRUE(
        GetCommandTable().interpretCommand(command("Application", "Preferences"), ICommandTable::kExecute));
    EXPECT_EQ(child->heard, (std::vector<std::string>{"Preferences"}));
}

TEST_F(ApplicationTest, QuitCommandOffersTheCommandToTheDesktopAndThenQuits)
{
    // The check comes first, so that the single desktop request below can be put down to the
    // execution alone.
    EXPECT_TRUE(GetCommandTable().interpretCommand(command("File", "Quit", true), ICommandTable::kCheck));
    EXPECT_FALSE(RuntimeEnvironment::instance().isQuitRequested());
    // The desktop gets the command before the quit goes ahead; it has no answer queued here and
    // does not hold the quit back.
    EXPECT_TRUE(GetCommandTable().interpretCommand(command("File", "Quit"), ICommandTable::kExecute));
    EXPECT_EQ(desktop.requests(), (std::vector<Request>{{IDesktop::kOfferRequest, "File/Quit"}}));
    EXPECT_TRUE(RuntimeEnvironment::instance().isQuitRequested());
}

TEST_F(ApplicationTest, ReportAlreadyRunningWarnsWithTheTitle)
{
    // Called without initialize, so the warning has to work with the title from the constructor.
    application->reportAlreadyRunning();
    EXPECT_EQ(alerts.requests(), (std::vector<Request>{{IAlertService::kWarning,
                                                        "An instance of Consolo Test is already running!"}}));
}

TEST_F(ApplicationTest, DebugMenuSavesSettingsOnlyWhenExecutedAndLeavesTheRestUnhandled)
{
    DebugMenuComponent& menu = *application->getDebugMenu();
    // Counts only the auto-save message and ignores whatever else the atom sends. It lives on the
    // stack, so it must be taken off the atom before the test ends.
    class SaveListener final : public Uncounted<IObserver>
    {
    public:
        int saves = 0;
        void notify(ISubject*, IMessage& message) override
        {
            if (isMessage(message, Settings::kAutoSaveMessage))
                ++saves;
        }
    } listener;
    auto atom = SharedPtr<IAtom>::adopt(GetAtomTable().createAtom(Settings::kAutoSaveAtom));
    atom->addObserver(&listener);

    // Calls the menu directly, so the results are the menu's own and not those of another handler
    // of the command table. The count stays 0 for the check and goes to 1 for the execution.
    EXPECT_TRUE(menu.interpretCommand(command("Debug", "Save Settings", true)));
    EXPECT_EQ(listener.saves, 0);
    EXPECT_TRUE(menu.interpretCommand(command("Debug", "Save Settings")));
    EXPECT_EQ(listener.saves, 1);
    atom->removeObserver(&listener);

    // Asked check-only, so the test sees that the command is offered without running it.
    EXPECT_TRUE(menu.interpretCommand(command("Debug", "Stop Debugging", true)));
    for (const char* name : {"Crash", "Debug Paint", "Force GC", "Dump Memory Files"})
        EXPECT_FALSE(menu.interpretCommand(command("Debug", name))) << name;
    // The category test ignores the name: "Crash" passes it under "Debug" although
    // interpretCommand leaves that command unhandled.
    EXPECT_TRUE(menu.checkCommandCategory(command("Debug", "Crash")));
    EXPECT_FALSE(menu.checkCommandCategory(command("View", "Crash")));
}

TEST(CommandFile, AFaultyFileChangesNoKeyBinding)
{
    ICommandTable& table = GetCommandTable();
    // Wraps a text in a memory stream and loads it as a command file. The length leaves out the
    // terminating zero, and the rewind is needed because writing leaves the position at the end of
    // the data.
    auto load = [&table](const char* text)
    {
        auto stream = SharedPtr<MemoryStream>::adopt(new MemoryStream);
        stream->write(text, int32(std::string(text).size()));
        stream->seek(0, 0);
        return table.loadCommands(static_cast<IStream*>(stream.get()), 1);
    };
    // Sets the state the faulty files must not disturb: "Kept" has exactly one key, F2.
    ASSERT_EQ(
        load("<Commands><Command category=\"Fault\" name=\"Kept\"><Key name=\"F2\"/></Command></Commands>"),
        kResultOk);
    const char* faulty[] = {
        "<Commands><Command category=\"Fault\" name=\"New\"><Key name=\"F3\"/></Command>", // cut short
        "<Menus><Command category=\"Fault\" name=\"New\"/></Menus>",                       // another root
        "<Commands><Command category=\"Fault\" name=\"New\"><Key name=\"F3\"/></Command>"  // a command
        "<Command name=\"Nameless category\"/></Commands>",                                // without category
        "<Commands><Command category=\"Fault\" name=\"Kept\"><Key name=\"\"/></Command></Commands>", // empty
                                                                                                     // key
    };
    // The third text holds a valid command before the faulty one, so a loader that applied
    // commands while reading would leave a binding for "New" behind.
    for (const char* text : faulty)
        EXPECT_EQ(load(text), kResultFailed) << text;
    std::string manyKeys = "<Commands><Command category=\"Fault\" name=\"Kept\">";
    // The loop includes the limit itself, so the command gets one key more than allowed: a limit
    // of 4 would give F0 to F4, five keys.
    for (int i = 0; i <= ICommandTable::kMaxKeysPerCommand; ++i)
        manyKeys += "<Key name=\"F" + std::to_string(i) + "\"/>";
    EXPECT_EQ(load((manyKeys + "</Command></Commands>").c_str()), kResultFailed);
    // Checked after all the faulty files, so a binding left by any of them would show. "Kept"
    // still has the one key from the valid file.
    EXPECT_EQ(table.countKeys("Fault", "New"), 0);
    EXPECT_EQ(table.countKeys("Fault", "Kept"), 1);
}

namespace
{

// A notification icon class offered the way a GUI back end would offer it: a class factory that
// a layer hands to the plug-in manager.
int liveIcons = 0;
// Only ever counts up between resets, so it shows whether a second icon was made, while liveIcons
// falls again and shows whether one was left behind.
int iconsMade = 0;
// The plug-in manager keeps a factory for the whole process: the test's one is registered once
// and makes icons only while the test runs, so that a repeated run starts as the first did.
bool iconFactoryAnswers = false;

// Records what it is told about title and visibility so that the test can read it back. Being
// reference counted, it is deleted with its last reference, which the destructor reports through
// liveIcons.
class FakeIcon final : public RefCounted<INotifyIcon>
{
public:
    FakeIcon()
    {
        ++liveIcons;
        ++iconsMade;
    }
    ~FakeIcon() override { --liveIcons; }
    std::u16string title;
    bool visible = false;
    bool secondForm = false;
    // A null title is stored as an empty one, since a std::u16string cannot be built from a null
    // pointer.
    void setTitle(const uchar16* text) override { title = text ? text : u""; }
    void setImage(IUnknown*) override {}
    void setVisible(bool state) override { visible = state; }
    void setSecondFormVisible(bool state) override { secondForm = state; }
    void setHandler(IUnknown*) override {}
};

class IconFactory final : public RefCounted<IClassFactory>
{
public:
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override
    {
        // While the test is not running, the factory behaves as if it did not know the class,
        // although it stays registered.
        if (classID != kNotifyIconClassID || !iconFactoryAnswers)
            return kClassNotRegistered;
        // The local pointer owns the first reference and queryInterface adds one for the caller.
        // On return only the caller's is left; if the interface is refused, the icon is deleted
        // here.
        auto icon = SharedPtr<FakeIcon>::adopt(new FakeIcon);
        return icon->queryInterface(iid, object);
    }
    void getVersion(ModuleVersion& version) override { version.title = String("icons"); }
    int32 getNumClasses() override { return 1; }
    bool getClassDescription(ClassDesc& description, int32 index) override
    {
        // The factory describes a single class, so index 0 is the only valid one.
        if (index != 0)
            return false;
        description.classID = kNotifyIconClassID;
        description.category = String("GUI");
        description.name = String("NotifyIcon");
        return true;
    }
    bool getClassAttributes(IUnknown&, const UIDBytes&, int32) override { return false; }
};

} // namespace

TEST_F(ApplicationTest, ANotifyIconIsMadeOnceShownAndTakenAwayAgain)
{
    ApplicationSpecifics& specifics = *application->getSpecifics();
    // Without a GUI class nothing is made and nothing is shown.
    specifics.createNotifyIcon(true, false);
    EXPECT_EQ(specifics.getNotifyIcon(), nullptr);

    // The initialiser of a static local runs once in a process, so a repeated run reuses the
    // result and does not register a second factory.
    static const tresult registered = []
    {
        auto factory = SharedPtr<IconFactory>::adopt(new IconFactory);
        return GetPlugInManager().registerFactory(factory.get());
    }();
    ASSERT_EQ(registered, kResultOk);
    // Both names are global, so the count is reset here in case an earlier run of the test has
    // raised it.
    iconsMade = 0;
    iconFactoryAnswers = true;
    // The destructor also runs when a failed ASSERT leaves the test early, so the factory never
    // stays switched on for later tests.
    struct Silence
    {
        ~Silence() { iconFactoryAnswers = false; }
    } silenceAtTheEnd;
    specifics.createNotifyIcon(true, false);
    // Asking for an icon that is already there must keep it, so the count of icons made stays at
    // 1.
    specifics.createNotifyIcon(true, false);
    EXPECT_EQ(iconsMade, 1);
    ASSERT_NE(specifics.getNotifyIcon(), nullptr);
    // The cast down is valid because the icon was made by IconFactory, which creates nothing but
    // FakeIcon objects.
    auto* icon = static_cast<FakeIcon*>(specifics.getNotifyIcon());
    EXPECT_EQ(icon->title, u"Consolo Test");
    EXPECT_TRUE(icon->visible);
    EXPECT_FALSE(icon->secondForm);
    // The alert service is given the same icon, so its reference has to be dropped as well before
    // the icon can go.
    EXPECT_EQ(GetAlertService().getNotifyIcon(), static_cast<IUnknown*>(specifics.getNotifyIcon()));

    specifics.createNotifyIcon(false, false);
    EXPECT_EQ(specifics.getNotifyIcon(), nullptr);
    EXPECT_EQ(GetAlertService().getNotifyIcon(), nullptr);
    // Zero means that every holder has let go; a forgotten reference would keep the object alive
    // although both getters answer null.
    EXPECT_EQ(liveIcons, 0);

    // The second display form; the icon goes when the specifics stop.
    specifics.createNotifyIcon(true, true);
    ASSERT_NE(specifics.getNotifyIcon(), nullptr);
    EXPECT_TRUE(static_cast<FakeIcon*>(specifics.getNotifyIcon())->secondForm);
    // Ends the specifics directly, without hiding the icon first, so terminate itself has to
    // release it.
    specifics.terminate();
    EXPECT_EQ(specifics.getNotifyIcon(), nullptr);
    EXPECT_EQ(liveIcons, 0);
}

TEST_F(ApplicationTest, APlugInFolderThatIsMissingIsReportedAndAnEmptyOneScanned)
{
    LogRecorder log;
    GetLogger().addSink(&log);
    const std::string missing = std::string(std::getenv("HOME")) + "/no-such-plugins";
    char support[1024] = {};
    ASSERT_EQ(GetSystem().getLocation(support, sizeof(support), ISystem::kAppSupportFolder), kResultOk);
    // A location that does not exist falls back to the support folder's "Plugins", missing too.
    EXPECT_EQ(application->scanPlugInFolder(String(missing.c_str())), -1);
    EXPECT_EQ(alerts.requests(),
              (std::vector<Request>{{IAlertService::kError,
                                     std::string("Plug-In folder not found at:\n") + support + "/Plugins"}}));

    const std::string empty = std::string(std::getenv("HOME")) + "/empty-plugins";
    fs::create_directories(empty);
    fs::permissions(empty, fs::perms::owner_all);
    EXPECT_EQ(application->scanPlugInFolder(String(empty.c_str())), 0);
    GetLogger().removeSink(&log);
    // Both scans log their line, the failed one too, so the line marks the start of a scan and not
    // its success.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Scanning Plug-Ins...", "Scanning Plug-Ins..."}));
    // The one alert is from the missing folder; scanning the empty folder adds none.
    EXPECT_EQ(alerts.requests().size(), 1u);
    fs::remove_all(empty);
}
