// The GUI library's command table: command handlers registered by the application and its
// parts, asked in turn to interpret a command. The framework fills the command record
// (CommandMsg, commandmsg.h); the table passes it on unchanged. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct CommandMsg;
struct IStream;

struct ICommandHandler : IUnknown
{
    // Whether the command may be for this handler (or one below it).
    virtual bool checkCommandCategory(const CommandMsg& message) = 0;
    // True when the command was handled (or, with the check-only flag, would be).
    virtual bool interpretCommand(const CommandMsg& message) = 0;

    // {CB8108A9-DC88-4152-ADE0-C3AE489D75B5}
    ZYK_DECLARE_IID(0xCB8108A9, 0xDC88, 0x4152, 0xAD, 0xE0, 0xC3, 0xAE, 0x48, 0x9D, 0x75, 0xB5)
};

struct ICommandTable : IUnknown
{
    enum Mode : int32
    {
        kCheck = 0,   // only ask whether a handler would take the command
        kExecute = 1, // let the first handler that takes it execute it
    };

    // The table holds a reference until the handler is removed. Handlers added later are asked
    // first. Adding a handler twice changes nothing.
    virtual tresult addHandler(ICommandHandler* handler) = 0;
    virtual tresult removeHandler(ICommandHandler* handler) = 0;
    // Asks each handler whose checkCommandCategory agrees; true at the first that interprets
    // the command. The record's own check-only flag must match the mode.
    virtual bool interpretCommand(const CommandMsg& message, int32 mode) = 0;
    // Makes a command known to the menus and key bindings: its category and name (copied),
    // its translated title (UTF-16, copied; null for none) and its flags. A command already
    // registered keeps its first definition and the answer is kResultFalse.
    virtual tresult registerCommand(const char* category, const char* name, const uchar16* title,
                                    int32 flags) = 0;

    // Reads command key bindings from an XML document: the root "Commands" holds "Command"
    // elements with the attributes "category" and "name", each holding "Key" elements whose
    // attribute "name" is a key combination ("Command+T"). The keys add to those the command
    // has. All or nothing: kResultFailed, with nothing taken, for a malformed document,
    // another root, a command or key without its names, or texts or counts beyond the
    // bounds below. flags: kReplaceKeys makes the keys of each command the file names replace
    // those it has (a saved mapping, in which a command may have lost keys); 0 adds them.
    virtual tresult loadCommands(IStream* stream, int32 flags) = 0;
    // The keys bound to a command, in the order they were read; getKey answers kResultFalse
    // for an index out of range and kResultFailed when the key does not fit the buffer.
    virtual int32 countKeys(const char* category, const char* name) = 0;
    virtual tresult getKey(const char* category, const char* name, int32 index, char* buffer, int32 size) = 0;
    // The command bound to a key combination, for a back end's key handling: the modifier
    // words ("Command", "Shift", "Option"; "Ctrl" and "Alt" read as "Command" and "Option")
    // match in any order and any letter case, and so does the key. The first binding read
    // wins. Terminated texts into the buffers; kResultFalse when no command has the key,
    // kResultFailed when the names do not fit.
    virtual tresult findCommandForKey(const char* key, char* category, int32 categorySize, char* name,
                                      int32 nameSize) = 0;
    // The commands that have keys, in the order they were read (what a key-binding editor lists);
    // getBoundCommand answers kResultFalse for an index out of range and kResultFailed when the
    // names do not fit.
    virtual int32 countBoundCommands() = 0;
    virtual tresult getBoundCommand(int32 index, char* category, int32 categorySize, char* name,
                                    int32 nameSize) = 0;

    static constexpr int32 kReplaceKeys = 1;

    // Bounds of a command file.
    static constexpr int32 kMaxCommandTextBytes = 256; // a category, a name or a key
    static constexpr int32 kMaxCommandsPerFile = 4096;
    static constexpr int32 kMaxKeysPerCommand = 16;

    // {3A8C5E21-7D4B-4F90-B6E2-1C9A0D5F8E37}
    ZYK_DECLARE_IID(0x3A8C5E21, 0x7D4B, 0x4F90, 0xB6, 0xE2, 0x1C, 0x9A, 0x0D, 0x5F, 0x8E, 0x37)
};

} // namespace Zyk
