// CommandMsg and ICommandHandler: how a command (a menu item, a key binding, a command button,
// a script call) travels down a component tree. The GUI library's command table fills the
// record and hands it to the handlers it knows; components pass it on to their children until
// one of them handles it. Main thread only.
#pragma once

#include "framework/core/cstring.h"
#include "platform/base/unknown.h"

namespace Zyk
{

struct CommandMsg
{
    enum Flags : uint32
    {
        kCheckOnly = 1 << 0, // only answer whether the command would be handled (is enabled)
    };

    CString category; // "File", "Help", "Application" ...
    CString name;     // within the category: "Quit" ...
    IUnknown* invoker = nullptr; // who issued the command; not counted
    uint32 flags = 0;

    CommandMsg() = default;
    CommandMsg(const CString& category, const CString& name, uint32 flags = 0, IUnknown* invoker = nullptr)
        : category(category), name(name), invoker(invoker), flags(flags)
    {
    }

    bool checkOnly() const { return (flags & kCheckOnly) != 0; }
};

struct ICommandHandler : IUnknown
{
    // Whether the command may be for this handler or for something below it; a cheap
    // pre-check before interpretCommand.
    virtual bool checkCommandCategory(const CommandMsg& message) = 0;
    // True when the command was handled; with kCheckOnly, when it would be (and nothing runs).
    virtual bool interpretCommand(const CommandMsg& message) = 0;

    // {CB8108A9-DC88-4152-ADE0-C3AE489D75B5}
    ZYK_DECLARE_IID(0xCB8108A9, 0xDC88, 0x4152, 0xAD, 0xE0, 0xC3, 0xAE, 0x48, 0x9D, 0x75, 0xB5)
};

} // namespace Zyk
