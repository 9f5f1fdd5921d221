// What the plug-in tests know of the test module: its class UIDs and the probe through which
// they look inside it.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk::ModuleTest
{

// {4A0B1C2D-1111-4E5F-8A9B-0C1D2E3F4A01}
constexpr UIDBytes kServiceClassID{0x4A0B1C2D, 0x1111, 0x4E5F, 0x8A, 0x9B, 0x0C,
                                   0x1D,       0x2E,   0x3F,   0x4A, 0x01};
// {4A0B1C2D-2222-4E5F-8A9B-0C1D2E3F4A02}
constexpr UIDBytes kPanelClassID{0x4A0B1C2D, 0x2222, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x02};

// Answered by the panel class's instances.
struct IModuleProbe : IUnknown
{
    // How many instances of the module's classes are alive.
    virtual int32 countLiveObjects() const = 0;
    // Whether the module's own class registry knows the run-time class.
    virtual bool hasClass(const char* name) const = 0;
    // Whether, when the module's named formatters registered (the last formatter registrations),
    // the portable formatters and the DSP formatters were already there.
    virtual bool namedFormattersCameLast() const = 0;
    // The module's formatter of the name, as its formatter registry finds it.
    virtual bool isPortableFormatter(const char* name) const = 0;
    // The parent's name of one of the module's hidden run-time classes (the trigger classes and
    // ModuleComponent), as the module's own record holds it; null for other names.
    virtual const char* getParentClassName(const char* name) const = 0;

    // {4A0B1C2D-3333-4E5F-8A9B-0C1D2E3F4A03}
    ZYK_DECLARE_IID(0x4A0B1C2D, 0x3333, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x03)
};

// A run-time class of the module that nothing refers to: only its static registration makes it.
constexpr const char* kStaticOnlyClassName = "StaticOnlyClass";

// The panel class's description file in the tests' data folder ($ZYK_TEST_DATA).
constexpr const char* kDescriptionFileName = "paneldescription.txt";

// An interface no class of the module offers.
struct IMissing : IUnknown
{
    // {4A0B1C2D-4444-4E5F-8A9B-0C1D2E3F4A04}
    ZYK_DECLARE_IID(0x4A0B1C2D, 0x4444, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x04)
};

// Warnings the module reports through the system library, so the host sees its kernel start and stop.
constexpr const char* kKernelStartedText = "test module kernel started";
constexpr const char* kKernelStoppedText = "test module kernel stopped";

// Built with ZYK_TEST_MODULE_WITH_SERVICES the module offers three more services, started by
// the host's service manager: two that tell the host's context (IServiceLog) when they start
// and stop, in the categories "FrameworkService" and "UserService", and one whose start fails.
// {4A0B1C2D-6666-4E5F-8A9B-0C1D2E3F4A06}
constexpr UIDBytes kRecordingServiceClassID{0x4A0B1C2D, 0x6666, 0x4E5F, 0x8A, 0x9B, 0x0C,
                                            0x1D,       0x2E,   0x3F,   0x4A, 0x06};
// {4A0B1C2D-7777-4E5F-8A9B-0C1D2E3F4A07}
constexpr UIDBytes kRecordingUserServiceClassID{0x4A0B1C2D, 0x7777, 0x4E5F, 0x8A, 0x9B, 0x0C,
                                                0x1D,       0x2E,   0x3F,   0x4A, 0x07};
// {4A0B1C2D-8888-4E5F-8A9B-0C1D2E3F4A08}
constexpr UIDBytes kFailingServiceClassID{0x4A0B1C2D, 0x8888, 0x4E5F, 0x8A, 0x9B, 0x0C,
                                          0x1D,       0x2E,   0x3F,   0x4A, 0x08};

// Answered by the context the host starts the services with: "start <name>" and "stop <name>".
struct IServiceLog : IUnknown
{
    virtual void note(const char* event) = 0;

    // {4A0B1C2D-5555-4E5F-8A9B-0C1D2E3F4A05}
    ZYK_DECLARE_IID(0x4A0B1C2D, 0x5555, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x05)
};

} // namespace Zyk::ModuleTest
