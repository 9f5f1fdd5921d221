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

} // namespace Zyk::ModuleTest
