// The entries of a device's directory listing (the "List" result: {"files":[{"name", "title",
// "size", "dir"}, ...]}), and the one way a name from such a listing becomes a local file: the
// name is the device's, so it may try to climb out of the folder it is saved into.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{
class Attributes;
class Url;
struct IUrl;
} // namespace Zyk

namespace Vantorin::QX
{

struct RemoteFileEntry
{
    Zyk::String name;
    Zyk::String title;
    Zyk::int64 size = 0;
    bool isFolder = false;
};

// Takes the next object out of the listing's "files" (read with MessageAttributes::loadFromJson)
// into entry; false when none is left (an empty or missing array, or a value that is no object).
bool readRemoteFileEntry(Zyk::Attributes& listing, RemoteFileEntry& entry);

// Whether a name is one plain file name: not empty, not "." or "..", without "/", "\" or NUL.
bool isPlainRemoteName(const Zyk::String& name);

// Sets local to the file that a name from a device listing names inside folder. False, with
// local unchanged, for a name that is not one plain file name (isPlainRemoteName). Nothing
// outside folder is ever named.
bool makeLocalUrlForListedName(Zyk::Url& local, const Zyk::IUrl& folder, const Zyk::String& name);

} // namespace Vantorin::QX
