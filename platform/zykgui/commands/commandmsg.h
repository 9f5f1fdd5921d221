// CommandMsg: the command record passed down a component tree and through the command table:
// category and name ("File", "Quit"), the object that issued it and whether it is only asked
// whether it would be handled. Lives on the caller's stack for one call.
#pragma once

#include "platform/zyktext/cstring.h"

namespace Zyk
{

struct CommandMsg
{
    enum Flags : uint32
    {
        kCheckOnly = 1 << 0, // report whether the command would be handled; do not execute it
    };

    CString category;
    CString name;
    IUnknown* invoker = nullptr; // not counted
    uint32 flags = 0;

    bool checkOnly() const { return (flags & kCheckOnly) != 0; }
};

} // namespace Zyk
