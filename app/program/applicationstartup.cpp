#include "app/program/applicationstartup.h"

#include "app/program/executablepath.h"

#include "app/program/quitonsignal.h"
#include "framework/components/application/application.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/kernel.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iservicemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>

extern char** environ;

namespace Zyk
{

ApplicationStartup::~ApplicationStartup()
{
    lock.release();
}

int32 ApplicationStartup::run()
{
    if (!start())
    {
        // The kernel never started, so no terminator will take the application down: it goes
        // now, while the root that owns it still stands (at the exit the root goes first).
        RuntimeEnvironment::instance().removeAll();
        return 0;
    }
    int32 result = kStartupFailed;
    {
        // From the start-up to the end of the loop: a signal during the teardown, which writes
        // the settings first, ends the process as it always did.
        QuitOnSignal signals;
        if (startup())
            result = GetDesktop().runLoop();
    }
    teardown();
    restartIfRequested();
    return result;
}

bool ApplicationStartup::start()
{
    Application* application = Application::getApplication();
    if (!application)
        return true;
    application->initialize();
    if (!application->isSingleInstance())
        return true;
    if (acquireInstanceLock(application->getApplicationID()))
        return true;
    // No window manager can hand over to the running instance yet: the user is told.
    application->reportAlreadyRunning();
    return false;
}

bool ApplicationStartup::acquireInstanceLock(const CString& applicationId)
{
    lock.release();
    return lock.acquire(applicationId.str()) != InstanceLock::kHeldElsewhere;
}

bool ApplicationStartup::startup()
{
    if (!Kernel::instance().initialize())
        return false;
    if (Application* application = Application::getApplication())
        application->openMainWindow(arguments);
    return true;
}

void ApplicationStartup::shutdown()
{
    teardown();
    lock.release();
}

void ApplicationStartup::teardown()
{
    Kernel::instance().terminate();
    // Services the application left running stop before their modules go.
    GetServiceManager().stopServices();
    GetPlugInManager().unloadAll();
    // The platform services that run threads stop last, the network manager first.
    if (Vantorin::QX::INetworkManager* network = QXGetNetworkManager())
        network->stop();
}

void ApplicationStartup::restartIfRequested()
{
    if (!RuntimeEnvironment::instance().isRestartRequested())
        return;
    // The new instance must find the lock free.
    lock.release();
    if (!relaunch())
        DebugPrintCString("### Warning: the program could not be started again\n");
}

bool ApplicationStartup::relaunch()
{
    std::string path = Vantorin::QX::executablePath();
    if (path.empty() && arguments.count > 0)
        path = MutableCString(arguments.arguments[0], kEncodingUTF8).str();
    if (path.empty())
        return false;
    std::string restart = kRestartArgument;
    char* argv[] = {path.data(), restart.data(), nullptr};
    pid_t child = 0;
    return ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

tresult ApplicationStartup::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IApplicationStartup, iid, object)
    return Object::queryInterface(iid, object);
}

} // namespace Zyk
