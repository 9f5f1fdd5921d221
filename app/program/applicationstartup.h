// ApplicationStartup: the program's start-up and exit path around the GUI's run loop. After
// the program made its application it initialises it, takes the single-instance lock (a
// second instance reports "already running" and ends with 0), starts the framework kernel
// (which starts the root and the application), opens the first window, runs the loop (from the
// start-up on, SIGTERM, SIGINT and SIGHUP quit the program: QuitOnSignal), and
// afterwards stops the kernel, unloads the plug-ins, stops the platform threads (the network
// manager first) and, when a restart was requested, starts the program again with the single
// argument "/restart". Lives on the program's stack for the whole run. Main thread.
#pragma once

#include "app/program/instancelock.h"
#include "framework/components/application/iapplication.h"
#include "framework/core/objects/object.h"

namespace Zyk
{

struct IApplicationStartup : IUnknown
{
    // Called by the GUI once its loop is ready: starts the kernel and opens the first window.
    // False when a kernel initialiser failed.
    virtual bool startup() = 0;
    // Called by the GUI when it ends on its own: the same teardown as after the loop, without
    // a restart.
    virtual void shutdown() = 0;

    // {1D79EEA2-A266-47D2-A980-F405983B9EC6}
    ZYK_DECLARE_IID(0x1D79EEA2, 0xA266, 0x47D2, 0xA9, 0x80, 0xF4, 0x05, 0x98, 0x3B, 0x9E, 0xC6)
};

class ApplicationStartup : public Object, public IApplicationStartup
{
public:
    static constexpr const char* kRestartArgument = "/restart";
    // The exit code when the kernel could not start.
    static constexpr int32 kStartupFailed = 1;

    // The arguments are borrowed for the whole run.
    explicit ApplicationStartup(const ArgumentList& arguments) : arguments(arguments) {}
    ApplicationStartup(const ApplicationStartup&) = delete;
    ApplicationStartup& operator=(const ApplicationStartup&) = delete;
    ~ApplicationStartup() override;

    // The whole run: start, startup, the run loop, the teardown, the restart. Answers the run
    // loop's exit code; 0 when a second instance ended before the loop.
    int32 run();
    // Initialises the application and decides the single instance; false when the program is
    // to end now (another instance runs and was told or reported).
    bool start();
    // True when this process holds the lock named after the id now. A lock that cannot be
    // made at all is reported and the instance goes on without it.
    virtual bool acquireInstanceLock(const CString& applicationId);
    // Relaunches the program with "/restart" when the root's restart request is set, after
    // giving up the lock.
    void restartIfRequested();

    // IApplicationStartup
    bool startup() override;
    void shutdown() override;

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    const InstanceLock& getInstanceLock() const { return lock; }

protected:
    // Starts this program's executable again with the single argument "/restart"; false when
    // it could not be started.
    virtual bool relaunch();

private:
    const ArgumentList& arguments;
    InstanceLock lock;

    void teardown();
};

} // namespace Zyk
