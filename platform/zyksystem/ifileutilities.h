// Helpers around file names and streams: unique names, legal names, stream copies.
// Process-wide and thread-safe; the caller does not release it.
#pragma once

#include "platform/zyksystem/ifilesystem.h"

namespace Zyk
{

struct IFileUtilities : IUnknown
{
    // Longest file name (UTF-8 bytes) and the buffer that holds it terminated.
    static constexpr int32 kMaxNameBytes = 255;
    static constexpr int32 kNameBufferSize = kMaxNameBytes + 1;

    // Writes into buffer (UTF-8, terminated) a name for the last segment of url under which
    // nothing exists yet in its folder: the name itself when it is free and forceSuffix is not
    // set, else "name (2).ext", "name (3).ext" ... (a folder's name has no extension). A file
    // system without native paths (a package's members) is asked itself whether a name exists.
    // kResultFailed when the URL names nothing, no free name is found or it does not fit.
    virtual tresult makeUniqueName(char* buffer, int32 size, IFileSystem& fileSystem, const SystemUrl& url,
                                   bool forceSuffix) = 0;
    // Makes a name legal in place and returns its new length: control characters and
    // / \ : * ? " < > | become "_" (so that names also travel to Windows users), "." and ".."
    // become "_" and "__", and a name longer than kMaxNameBytes in UTF-8 is shortened at a
    // character boundary.
    virtual int32 makeLegalFileName(uchar16* text, int32 length) = 0;
    // Copies the source from its position to its end onto the destination. kResultFailed when
    // a write fails.
    virtual tresult copyStream(IStream& destination, IStream& source) = 0;

    // {2A7F4C91-6D05-4B3E-8C2A-5E9B1F7D0C36}
    ZYK_DECLARE_IID(0x2A7F4C91, 0x6D05, 0x4B3E, 0x8C, 0x2A, 0x5E, 0x9B, 0x1F, 0x7D, 0x0C, 0x36)
};

} // namespace Zyk
