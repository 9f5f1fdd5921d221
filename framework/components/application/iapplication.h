// The application as the GUI library and the program's start-up code see it (IApplication),
// and the hook through which it extends the menus the menu bar builds (IMenuExtension).
// Main thread.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

// The program's start arguments, the program path first; borrowed from the start-up code.
struct ArgumentList
{
    int32 count = 0;
    const String* arguments = nullptr; // count texts, null when count is 0
};

struct IApplication : IUnknown
{
    virtual CString getApplicationID() = 0;
    // The title, or the name when the title is empty.
    virtual String getApplicationTitle() = 0;
    // The application's theme; null without one. No reference for the caller.
    virtual IUnknown* getApplicationTheme() = 0;
    // A new menu bar (one reference for the caller), or null when the GUI offers none.
    virtual IUnknown* createMenuBar() = 0;
    // Opens the program's first window, right after the framework kernel started.
    virtual void openMainWindow(const ArgumentList& arguments) = 0;
    virtual bool queryFlag(int32 flag) = 0;
    // Tells the observers of "Zyk.Application" that the GUI is ready ("UIInitialized").
    virtual void notifyUIInitialized() = 0;
    virtual IUnknown* queryObject(int32 kind, int32 index) = 0;
    // Asks the tree whether it may end and, when it may, leaves the GUI's run loop.
    virtual bool requestQuit() = 0;

    // {108DB946-A7DC-4ED4-8AA3-EB09BFB5A497}
    ZYK_DECLARE_IID(0x108DB946, 0xA7DC, 0x4ED4, 0x8A, 0xA3, 0xEB, 0x09, 0xBF, 0xB5, 0xA4, 0x97)
};

struct IMenuExtension : IUnknown
{
    // Called for each menu the menu bar builds.
    virtual void extendMenu(IUnknown* menu, const CString& menuName) = 0;

    // {A019385A-E02C-46E1-9FE9-E08352860244}
    ZYK_DECLARE_IID(0xA019385A, 0xE02C, 0x46E1, 0x9F, 0xE9, 0xE0, 0x83, 0x52, 0x86, 0x02, 0x44)
};

// Given the outcome of a "RequestQuit" message: its first operation receives 0 at once and
// then 1 or 0 as the quit was accepted or not.
struct IResultReceiver : IUnknown
{
    virtual void setResult(const Variant& result) = 0;

    // {BC561730-096D-4FB9-B6C1-F152A98EEE7C}
    ZYK_DECLARE_IID(0xBC561730, 0x096D, 0x4FB9, 0xB6, 0xC1, 0xF1, 0x52, 0xA9, 0x8E, 0xEE, 0x7C)
};

} // namespace Zyk
