// SafeFileWriter: writes a file a user keeps (a preset, settings, an export, a copy that replaces
// one) so that the old version stays until the new one is whole. The content goes into a
// temporary file beside the target (".<name>.saving" in the same folder: the rename stays on one
// file system, and folder listings pass the hidden name over); commit hands it to the disk (sync)
// and renames it over the target in one step. A leftover of a write that a crash broke off is
// simply written over by the next. A write the file system took only in part, a failed sync or
// rename, or a writer dropped without commit removes the temporary file and leaves the old file
// byte for byte (or no file, where there was none).
//
// One writer per write of one file, on one thread. It writes through the file system it is given
// (the process's by default), so that a test can hand one that fails.
#pragma once

#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ifilesystem.h"

#include <string>

namespace Zyk
{

class ZYKSYSTEM_API SafeFileWriter
{
public:
    explicit SafeFileWriter(const SystemUrl& target);
    SafeFileWriter(const SystemUrl& target, IFileSystem& fileSystem);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // The stream on the temporary file, made on the first call; null when it cannot be made (the
    // target's folder is missing or refuses). Valid until commit or discard.
    IStream* getStream();
    // The content is complete: true when it is on the disk under the target's name. Otherwise
    // the temporary file is gone and the target is as it was.
    bool commit();
    // Drops what was written; the target is as it was.
    void discard();

private:
    class GuardedStream;

    IFileSystem& files;
    std::string protocol;
    std::string host;
    std::string folder; // the target's path up to and with its last "/"; empty at the top
    std::string name;
    std::string temporaryPath;
    SharedPtr<GuardedStream> stream;
    bool opened = false;

    SystemUrl temporaryUrl() const;
};

} // namespace Zyk
