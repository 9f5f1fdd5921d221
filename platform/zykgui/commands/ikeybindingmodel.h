// The editing side of the key-binding editor (kKeyBindingEditorClassID, iguiclasses.h): a working
// copy of the command table's commands and their keys that an options page or the editor's own
// window changes, loads from a command file, saves to one and finally hands back to the command
// table. Nothing reaches the command table before applyChanges, so a page the user cancels
// changes nothing. The editor is also an ISubject: it signals "changed" (at once, on the calling
// thread) when its copy changed. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct SystemUrl;

struct IKeyBindingModel : IUnknown
{
    // Takes a fresh copy of the command table: its registered commands in registration order,
    // each with the keys the table binds to it. Not modified afterwards.
    virtual tresult prepare() = 0;

    // The commands of the copy. Texts are valid until the copy changes; null for an index
    // out of range.
    virtual int32 countCommands() = 0;
    virtual const char* getCategory(int32 index) = 0;
    virtual const char* getName(int32 index) = 0;
    // The translated title; the name's text when the command has none.
    virtual const uchar16* getTitle(int32 index) = 0;
    virtual int32 countKeys(int32 index) = 0;
    virtual const char* getKey(int32 index, int32 keyIndex) = 0;
    // -1 when the copy has no such command.
    virtual int32 findCommand(const char* category, const char* name) = 0;

    // Replaces the keys of a command ("Command+T"); kResultFailed, and nothing changes, for an
    // index out of range, an empty or oversized key or more keys than a command may have.
    virtual tresult setKeys(int32 index, const char* const* keys, int32 count) = 0;

    // Replaces the keys of the copy by the mapping of a command file (the command table's
    // format). All or nothing: a file that is not well formed, breaks the format's bounds or
    // names a command the table does not know changes nothing, answers kResultFailed and
    // leaves the reason in getLastError.
    virtual tresult loadMapping(const SystemUrl& url) = 0;
    // Writes every command of the copy with its keys (also those without keys, so that a
    // removed key stays removed when the file is read again with kReplaceKeys).
    virtual tresult saveMapping(const SystemUrl& url) = 0;
    // Why the last load or save failed (UTF-8); empty after one that succeeded.
    virtual const char* getLastError() = 0;

    // Whether the copy differs from what the command table had when it was taken.
    virtual bool isModified() = 0;
    // Hands the copy's keys to the command table.
    virtual tresult applyChanges() = 0;

    // How a key combination is shown to the user ("Command+T" reads "Ctrl+T" on this system).
    // kResultFailed when it does not fit the buffer.
    virtual tresult getKeyDisplayText(const char* key, char* buffer, int32 size) = 0;

    // {6E2B91C4-3D07-4A58-B1F6-92C4E07A5D13}
    ZYK_DECLARE_IID(0x6E2B91C4, 0x3D07, 0x4A58, 0xB1, 0xF6, 0x92, 0xC4, 0xE0, 0x7A, 0x5D, 0x13)
};

} // namespace Zyk
