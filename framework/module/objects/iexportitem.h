// Something that can be written as a file (a preset, a recording) where the user drops it in a
// file browser. The file exporter asks each item for its name and type and has it write itself
// to the destination it chose. It lives with the module support, below the browser, so that
// presets and converted objects offer themselves for export without knowing the browser.
// Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class FileType;
class String;
struct IProgressNotify;
struct IUrl;

struct IExportItem : IUnknown
{
    // The file's name without extension; false when it has none to give.
    virtual bool getName(String& name) = 0;
    // The type (and so the extension) of the file it writes; false when it has none.
    virtual bool getFileType(FileType& type) = 0;
    // A download from a peer rather than a file of this computer: not announced, never removed.
    virtual bool isRemote() = 0;
    // Writes the file at destination; kResultOk on success.
    virtual tresult exportTo(const IUrl& destination, IProgressNotify* progress) = 0;

    // {06020167-C3DA-4456-A84C-7C29D0185C8B}
    ZYK_DECLARE_IID(0x06020167, 0xC3DA, 0x4456, 0xA8, 0x4C, 0x7C, 0x29, 0xD0, 0x18, 0x5C, 0x8B)
};

} // namespace Zyk
