// The file selector (a GUI class made by UID through the plug-in manager): asks the user for
// files to open or one to save, filtered by file types. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct FileTypeInfo;
struct SystemUrl;

// {ACFD316A-371D-4BA2-9B7E-45CEC87A2CBF}
constexpr UIDBytes kFileSelectorClassID{0xACFD316A, 0x371D, 0x4BA2, 0x9B, 0x7E, 0x45,
                                        0xCE,       0xC8,   0x7A,   0x2C, 0xBF};

struct IFileSelector : IUnknown
{
    enum Mode : int32
    {
        kOpenFile = 0,     // one existing file
        kImportFiles = 1,  // one or more existing files
        kSaveFile = 2,     // a file to write (it may exist)
        kSelectFolder = 3, // one existing folder
    };

    // The types offered, in the order added (copied).
    virtual void addFilter(const FileTypeInfo& type) = 0;
    virtual void setInitialFolder(const SystemUrl& folder) = 0;
    // The name proposed for a file to save, without extension (UTF-16, copied).
    virtual void setFileName(const uchar16* name) = 0;
    // Waits for the user; true when files were chosen.
    virtual bool run(int32 mode, const uchar16* title) = 0;
    // The files chosen by the last run, as absolute native paths (UTF-8). getPath answers
    // kResultFalse for an index out of range and kResultFailed when the path does not fit.
    virtual int32 countPaths() = 0;
    virtual tresult getPath(int32 index, char* buffer, int32 size) = 0;

    // {ABCBBF1B-0A5B-4194-9498-06495EFD7E99}
    ZYK_DECLARE_IID(0xABCBBF1B, 0x0A5B, 0x4194, 0x94, 0x98, 0x06, 0x49, 0x5E, 0xFD, 0x7E, 0x99)
};

} // namespace Zyk
