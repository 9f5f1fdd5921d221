/*
 * Ties the program's life cycle to the root environment: the constructor registers the root for
 * commands and objects, initialize() loads settings, strings and commands, and the destructor
 * undoes the registrations. User commands arrive at interpretCommand and reach a member through
 * kRows. Requests to restart or quit come as signals on an atom, through the slots made in
 * observeAtom. Both routes to quitting end in requestQuit, which asks the components for consent
 * before it leaves the desktop's loop.
 */
#include "framework/components/application/application.h"

#include "framework/components/application/alert.h"
#include "framework/components/application/applicationspecifics.h"
#include "framework/components/application/commanddefinitionlist.h"
#include "framework/components/application/commanddispatcher.h"
#include "framework/components/application/debugmenucomponent.h"
#include "framework/components/options/keyboardshortcuts.h"
#include "framework/components/options/useroptionmanager.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/versionnumber.h"
#include "framework/core/settings/configuration.h"
#include "framework/core/settings/logevent.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iatomtable.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace Zyk
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Application")
const LocalString kAlreadyRunning("An instance of %(1) is already running!");
// $APPNAME comes from the variables that initialize() hands to loadStrings, whereas %(1) in the
// other texts is filled by appendFormat at the call.
const LocalString kRestartQuestion("Do you want to restart $APPNAME now?");
// Ends in a line break because scanPlugInFolder appends the path directly.
const LocalString kPlugInFolderNotFound("Plug-In folder not found at:\n");
const LocalString kScanningPlugIns("Scanning Plug-Ins...");
const LocalString kWelcome("Welcome to %(1)!");
const LocalString kThemeNotLoaded("Failed to load Application Theme!");
ZYK_END_LOCAL_STRINGS

using Dispatcher = CommandDispatcher<Application>;

// The categories here are the ones checkCommandCategory claims, so keep the two in step. Two Help
// rows share showHelp, which tells them apart by the message's name.
constexpr Dispatcher::Row kRows[] = {
    {"File", "Quit", &Application::quit, 0, nullptr},
    {"Help", "About", &Application::showAbout, 0, nullptr},
    {"Help", "Contents", &Application::showHelp, 1, nullptr},
    {"Help", "Context Help", &Application::showHelp, 1, nullptr},
    {"Help", "Keyboard Shortcuts", &Application::showKeyboardShortcuts, 0, nullptr},
    {"Help", "Website", &Application::openWebsite, 0, nullptr},
    {"Help", "Open Settings Folder", &Application::openSettingsFolder, 0, nullptr},
    {"Application", "Options", &Application::showOptions, 0, nullptr},
    {"Application", "Keyboard Shortcuts", &Application::editKeyboardShortcuts, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};
constexpr Dispatcher kDispatcher(kRows);

// The rows are command definitions of the module from its static initialisation on.
[[maybe_unused]] const bool rowsDefined = (kDispatcher.addDefinitions(), true);

constexpr int32 kObjectTableValue = 1;
constexpr int32 kCommandLoadValue = 1;
constexpr int32 kAboutDialogOptions = 0x42;
constexpr const char* kAboutForm = "AboutApplication";
// Severity of a log event that tells of a failure the user met.
constexpr int32 kWarningSeverity = 1;

// The about box raises no alert when it fails, so this log entry is the trace that remains.
void logAboutFailure(const char* reason)
{
    LogEvent(String("The about box cannot be shown: ").append(String(reason)), kWarningSeverity).log();
}

constexpr int32 kPathBytes = 4096;
constexpr const char* kPlugInFolderName = "Plugins";
constexpr const char* kPlugInKind = "Native";
constexpr const char* kContentsTopic = "Contents";

// Set by the constructor and cleared by the destructor, so getApplication gives null outside that
// span.
Application* theApplication = nullptr;

// Calls one operation of the application for one message of the "Zyk.Application" atom.
class ApplicationSlot final : public SignalSlot
{
public:
    using Operation = void (Application::*)(IMessage&);

    ApplicationSlot(ISubject* subject, const char* id, Application& application, Operation operation)
        : SignalSlot(subject, id), application(application), operation(operation)
    {
    }

    void onSignal(IMessage& message) override
    {
        // "destroyed" reaches every slot; it only ends the registration.
        if (!isMessage(message, "destroyed"))
            (application.*operation)(message);
    }

private:
    // A plain reference: the slot must be removed before the application goes, which ~Application
    // does through removeSlots.
    Application& application;
    Operation operation;
};

// "1.6.0.30286" gives "1.6": up to four numbers, missing ones 0, written as major.minor.
String shortVersion(const String& version)
{
    return VersionNumber().scan(version).toString(VersionNumber::kShort);
}

// Values of other types count as zero. An integer 1 or a float 0.5 gives true; an integer 0, a
// text or an object gives false, and onRequestRestart then asks the user.
bool isNonZeroNumber(const Variant& value)
{
    const uint16 type = value.getType();
    return (type == VariantData::kInt && value.asInt64() != 0) ||
           (type == VariantData::kFloat && value.asDouble() != 0.0);
}

} // namespace

ZYK_DEFINE_CLASS(Application, Component)

Application::Application(const CString& applicationId, const String& company, const String& title,
                         const String& version, int32)
    : Component(String("Application"), title)
{
    // Set first, so that code called by the rest of the constructor can already use
    // getApplication.
    theApplication = this;

    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    root.setApplicationId(applicationId);
    root.addChild(this);
    root.setTitle(title);
    root.setCompany(company);
    root.setVersion(version);

    GetAlertService().setTitle(getDisplayTitle().getChars());
    // Every command reaches the whole tree through the root.
    GetCommandTable().addHandler(&root);
    // The root is registered, not the application, so the destructor has to unregister the same
    // root pointer.
    GetObjectTable().registerObject(static_cast<IObject*>(&root), UIDBytes(), applicationId.str(),
                                    kObjectTableValue);
    // The UTF-8 strings are temporaries that live until the end of this statement; the pointers
    // are valid during the call alone.
    GetSystem().setApplicationIdentity(company.toUtf8().c_str(), title.toUtf8().c_str());

    specifics = new ApplicationSpecifics;
    addChild(specifics);
    debugMenu = new DebugMenuComponent;
    addChild(debugMenu);

    // Comes last because the slots can call back into this object as soon as they are registered.
    observeAtom();
}

Application::~Application()
{
    // The slots refer both to the atom and to this object, so they go before the atom is released.
    // A null atom means that observeAtom registered nothing.
    if (atom)
    {
        getSignalSlots().removeSlots(atom);
        atom->release();
        atom = nullptr;
    }
    if (theApplication == this)
        theApplication = nullptr;
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    GetCommandTable().removeHandler(&root);
    root.unloadStrings();
    GetObjectTable().unregisterObject(static_cast<IObject*>(&root));
}

// Without an atom the program still runs, but restart and quit requests by signal are not heard
// and notifyUIInitialized sends nothing. The reference from createAtom is kept until the
// destructor releases it.
void Application::observeAtom()
{
    atom = GetAtomTable().createAtom(kAtomName);
    if (!atom)
        return;
    getSignalSlots().append(
        new ApplicationSlot(atom, kRequestRestart, *this, &Application::onRequestRestart));
    getSignalSlots().append(new ApplicationSlot(atom, kRequestQuit, *this, &Application::onRequestQuit));
}

Application* Application::getApplication()
{
    return theApplication;
}

void Application::initialize()
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    XmlSettings& settings = XmlSettings::getUserSettings();
    settings.setNameAndVersion(getDisplayTitle(), 1);
    settings.restore();

    auto variables = SharedPtr<Attributes>::adopt(new Attributes);
    variables->setAttribute(CString("APPNAME"), Variant::held(root.getDisplayTitle()), 0);
    variables->setAttribute(CString("APPCOMPANY"), Variant::held(root.getCompany()), 0);
    // With a root version of "1.6.0.30286" the texts see APPVERSION as "1.6".
    variables->setAttribute(CString("APPVERSION"), Variant::held(shortVersion(root.getVersion())), 0);
    variables->setAttribute(CString("COPYYEAR"), Variant::held(String(kCopyYear)), 0);
    root.loadStrings(variables.get());

    Url commands{String(kCommandsUrl)};
    auto stream = SharedPtr<IStream>::adopt(
        GetFileSystem().openStream(NativeUrl(commands), IFileSystem::kOpenModeRead));
    // The commands file is optional: if it cannot be opened, this step is skipped without a
    // message.
    if (stream)
        GetCommandTable().loadCommands(stream.get(), kCommandLoadValue);
}

bool Application::startup()
{
    String welcome;
    welcome.appendFormat(kWelcome.getText(), Variant(getDisplayTitle()));
    LogEvent(welcome, 0).log();
    // The list already holds the rows of kRows, which were added during static initialisation.
    CommandDefinitionList::instance().registerAll();
    return true;
}

// Runs at the end of terminate, after the components have ended, so that settings they change on
// the way out are still flushed.
bool Application::shutdown()
{
    XmlSettings::getUserSettings().flush();
    return true;
}

// A failure has already been shown to the user when this returns false, so the caller need not
// report it again.
bool Application::loadApplicationTheme(const IUrl& location)
{
    if (RuntimeEnvironment::instance().loadTheme(location))
        return true;
    // The file and line that stopped it, under the text the user knows.
    String text(kThemeNotLoaded.getText());
    text.append(String("\n"));
    text.appendCString(kEncodingUTF8, RuntimeEnvironment::instance().getThemeError().c_str());
    Alert::error(text);
    return false;
}

IUnknown* Application::getApplicationTheme()
{
    return RuntimeEnvironment::instance().getTheme();
}

// The application itself becomes the controller of the view. The result is null when no theme is
// loaded or the theme gives no view; the caller takes over the reference, as about does with
// adopt. The variant and the rectangle are ignored.
IView* Application::createView(const CString& name, const Variant&, const Rect&)
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    return theme ? theme->createView(name.str(), static_cast<IController*>(this)) : nullptr;
}

void Application::about(bool flag)
{
    // runModal returns after the dialog has closed, and commands may arrive meanwhile; aboutOpen
    // keeps a second box from opening on top of the first.
    if (flag || aboutOpen)
        return;
    // A menu entry that shows nothing leaves the user guessing: each failure is logged, naming
    // what is missing.
    auto view = SharedPtr<IView>::adopt(createView(CString(kAboutForm), Variant(), Rect()));
    if (!view)
    {
        logAboutFailure("the theme has no form \"AboutApplication\"");
        return;
    }
    IDialogRunner* created = nullptr;
    if (GetPlugInManager().createInstance(kDialogClassID, IDialogRunner::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
    {
        logAboutFailure("the GUI offers no dialog class");
        return;
    }
    // Set after the early returns above, so those need not reset it.
    aboutOpen = true;
    created->setTheme(getApplicationTheme());
    created->setStringTable(LocalString::getStringTable());
    const int32 result = created->runModal(view.get(), kAboutDialogOptions);
    // The dialog is released while view still holds its reference, so the view outlives the dialog
    // that shows it.
    GetPlugInManager().releaseInstance(created);
    aboutOpen = false;
    if (result == IDialogRunner::kResultNotShown)
        logAboutFailure("its dialog did not open");
}

void Application::reportAlreadyRunning()
{
    String text;
    text.appendFormat(kAlreadyRunning.getText(), Variant(getDisplayTitle()));
    Alert::warn(text);
}

// Argument 0 is an optional reason and argument 1, if a non-zero number, skips the question. A
// lone argument "New language" asks "New language", an empty line, then the restart question; with
// 1 as second argument nothing is asked.
void Application::onRequestRestart(IMessage& message)
{
    const bool askFirst = !(message.getArgCount() >= 2 && isNonZeroNumber(message.getArg(1)));
    if (askFirst)
    {
        String question;
        String reason;
        if (message.getArgCount() >= 1)
            message.getArg(0).toString(reason);
        if (!reason.isEmpty())
            question.append(reason).append(String("\n\n"));
        question.append(kRestartQuestion.getText());
        if (Alert::ask(question, 0) != Alert::kConfirm)
            return;
    }
    // Checked before the restart flag is set, so a refusal here leaves no restart pending.
    if (!GetDesktop().closeCheck())
        return;
    // Must precede requestQuit, which clears the flag again if a component refuses to terminate.
    RuntimeEnvironment::instance().setRestartRequested(true);
    requestQuit();
}

// Argument 0 may be an object that wants the outcome: 1 if the program quits, 0 if not. The
// request is carried out without such a receiver too.
void Application::onRequestQuit(IMessage& message)
{
    SharedPtr<IResultReceiver> receiver;
    if (IUnknown* object = message.getArg(0).getObject())
    {
        IResultReceiver* found = nullptr;
        // queryInterface hands out a counted reference; adopt takes it over without adding
        // another.
        if (object->queryInterface(IResultReceiver::iid, reinterpret_cast<void**>(&found)) == kResultOk)
            receiver = SharedPtr<IResultReceiver>::adopt(found);
    }
    // The answer is set to 0 in advance, so the early return after closeCheck leaves the right
    // result behind.
    if (receiver)
        receiver->setResult(Variant(int32(0)));
    if (!GetDesktop().closeCheck())
        return;
    const bool quitting = requestQuit();
    if (receiver)
        receiver->setResult(Variant(int32(quitting ? 1 : 0)));
}

// Does not call closeCheck itself; the two signal handlers do that first. A call while the desktop
// is already quitting succeeds at once, without asking the components or running prepareQuit a
// second time.
bool Application::requestQuit()
{
    IDesktop& desktop = GetDesktop();
    if (desktop.isQuitting(0))
        return true;
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // Set before canTerminate, so components can see that a quit is under way while they are being
    // asked.
    root.setQuitRequested(true);
    if (!root.canTerminate())
    {
        // A refusal cancels a restart request too.
        root.setQuitRequested(false);
        root.setRestartRequested(false);
        return false;
    }
    // Reached after consent and before the loop is left, so preparation does not start for a quit
    // that gets refused.
    prepareQuit();
    desktop.exitLoop(0);
    return true;
}

// With checkOnly the caller just asks whether the command is available, so the answer is true and
// nothing may happen. Otherwise the desktop gets the command first, and requestQuit runs if the
// desktop does not take it.
bool Application::quit(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    if (!GetDesktop().offerCommand(message, static_cast<ICommandHandler*>(this)))
        requestQuit();
    return true;
}

bool Application::showAbout(const CommandMsg& message)
{
    if (!message.checkOnly())
        about(false);
    return true;
}

bool Application::showOptions(const CommandMsg& message)
{
    if (!message.checkOnly())
        UserOptionManager::instance().showOptionsDialog();
    return true;
}

bool Application::editKeyboardShortcuts(const CommandMsg& message)
{
    // The message goes on unchanged, checkOnly included, so KeyboardShortcuts has to tell a check
    // from a real call.
    return KeyboardShortcuts::edit(message);
}

bool Application::openSettingsFolder(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    std::vector<char> path(kPathBytes);
    // If the location is unknown nothing opens, yet the command still counts as handled.
    if (GetSystem().getLocation(path.data(), int32(path.size()), ISystem::kAppSettingsFolder) == kResultOk)
        GetSystemShell().openUrl(path.data());
    return true;
}

bool Application::showKeyboardShortcuts(const CommandMsg& message)
{
    return KeyboardShortcuts::show(message);
}

bool Application::openWebsite(const CommandMsg& message)
{
    // An empty websiteUrl opens nothing; the command is reported as handled all the same.
    if (!message.checkOnly() && !websiteUrl.isEmpty())
        GetSystemShell().openUrl(websiteUrl.toUtf8().c_str());
    return true;
}

bool Application::showHelp(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    // Both Help rows lead here. "Context Help" takes this branch, and "Contents" the other.
    if (message.name == "Context Help")
        GetHelpManager().showContextHelp();
    else
        GetHelpManager().showHelpTopic(kContentsTopic);
    return true;
}

// location is a native path, since it goes straight to stat. Returns the result of scanFolder, or
// -1 after an error alert when there is no folder to scan.
int32 Application::scanPlugInFolder(const String& location)
{
    LogEvent(kScanningPlugIns.getText(), 0).log();
    std::string folder = location.toUtf8();
    struct stat info = {};
    // An empty or missing location falls back to the support folder: if that is /data/app, the
    // folder becomes /data/app/Plugins. A location that exists but is a plain file does not fall
    // back and ends in the error below.
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0)
    {
        std::vector<char> support(kPathBytes);
        folder.clear();
        if (GetSystem().getLocation(support.data(), int32(support.size()), ISystem::kAppSupportFolder) ==
            kResultOk)
            folder = std::string(support.data()) + "/" + kPlugInFolderName;
    }
    // Tests whichever path was chosen, so stat runs again. The empty test covers a failed
    // getLocation.
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        String text(kPlugInFolderNotFound.getText());
        text.append(String::fromUTF8(folder.c_str()));
        Alert::error(text);
        return -1;
    }
    return GetPlugInManager().scanFolder(folder.c_str(), kPlugInKind);
}

tresult Application::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IApplication, iid, object)
    ZYK_QUERY_INTERFACE(IMenuExtension, iid, object)
    return Component::queryInterface(iid, object);
}

// Gives code that knows the application just as an object access to the configuration registry by
// name.
bool Application::getProperty(Variant& value, const CString& name)
{
    if (name == "Configuration")
    {
        value.setObject(static_cast<IObject*>(&Configuration::Registry::instance()));
        return true;
    }
    return Component::getProperty(value, name);
}

// Distinct from initialize() without arguments, which loads settings and strings. If startup
// returns false, Component is not initialised.
tresult Application::initialize(IUnknown* context)
{
    if (!startup())
        return kResultFalse;
    return Component::initialize(context);
}

// Mirrors initialize(context) in reverse order. The caller gets Component's result; that of
// shutdown is dropped.
tresult Application::terminate()
{
    const tresult result = Component::terminate();
    shutdown();
    return result;
}

bool Application::checkCommandCategory(const CommandMsg& message)
{
    if (message.category == "File" || message.category == "Help" || message.category == "Application")
        return true;
    return Component::checkCommandCategory(message);
}

// The table is tried first; a command it does not handle goes on to Component.
bool Application::interpretCommand(const CommandMsg& message)
{
    if (kDispatcher.dispatch(*this, message))
        return true;
    return Component::interpretCommand(message);
}

CString Application::getApplicationID()
{
    return RuntimeEnvironment::instance().getApplicationId();
}

String Application::getApplicationTitle()
{
    return getDisplayTitle();
}

// Nothing here keeps the menu bar, so the reference passes to the caller. The result is null if
// the GUI offers no such class.
IUnknown* Application::createMenuBar()
{
    IMenuBar* menuBar = nullptr;
    if (GetPlugInManager().createInstance(kMenuBarClassID, IMenuBar::iid,
                                          reinterpret_cast<void**>(&menuBar)) != kResultOk ||
        !menuBar)
        return nullptr;
    // The application is passed as the menu extension, which is why queryInterface also answers
    // for IMenuExtension.
    menuBar->loadMenuBar(kMenuBarUrl, static_cast<IMenuExtension*>(this), LocalString::getStringTable());
    return menuBar;
}

// Meant for observers of the atom elsewhere; the application's own two slots are registered for
// the restart and quit messages.
void Application::notifyUIInitialized()
{
    if (!atom)
        return;
    Message message(kUIInitialized);
    atom->signal(message);
}

} // namespace Zyk
