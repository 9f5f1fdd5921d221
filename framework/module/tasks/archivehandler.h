// ArchiveHandler: what a module's code uses while it reads or writes one package. It loads
// objects from XML members and storables from raw members, copies members into memory, and
// hands the writes of a save as tasks to the package's deferred writer, which runs them when
// the package is written out (or runs them at once when there is none, or when the package is
// being written out already). Every XML archive it makes carries its context list, where
// objects being loaded or saved find the handler under "ArchiveHandler"
// (Storage::getContextObject).
//
// A stack object around one package load or save, on the thread that does it. It neither
// closes nor writes out the package: that is the caller's business.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class ArchiveSaveTask;
class String;
struct IFileSystem;
struct IProgressNotify;
struct IStorable;
struct IStream;

class ArchiveHandler : public Object
{
    ZYK_DECLARE_CLASS(ArchiveHandler, Object)

public:
    // fileSystem: the package's members (IPackageFile::getFileSystem); name: the text ID of the
    // XML archives the handler makes.
    ArchiveHandler(IFileSystem& fileSystem, const CString& name);
    ~ArchiveHandler() override;

    IFileSystem& getFileSystem() const { return *fileSystem; }
    const CString& getName() const { return name; }
    Attributes& getContext() { return context; }
    // Handed to every task that runs at once.
    void setProgress(IProgressNotify* progress);
    IProgressNotify* getProgress() const { return progress.get(); }

    // The member at the package-relative path (a new stream for the caller), or null.
    IStream* openStream(const String& path, int32 mode);
    // A copy of the member in memory, at position 0 (a new stream for the caller), or null.
    IStream* openMemoryStream(const String& path);
    // False without a message when the member is missing; a member that fails to load prints a
    // warning with its path.
    bool loadObject(const String& path, const CString& rootName, Object& object);
    bool loadStream(const String& path, IStorable& storable);

    // The writes; each answers whether the member was queued, or written when it ran at once.
    bool addSaveTask(const String& path, const CString& rootName, Object& object);
    bool addObjectSaveTask(const String& path, IStorable& storable);
    bool addStreamCopyTask(const String& path, IStream& source, int32 flags = 0);
    // Takes over the task's creation reference.
    bool submitTask(const String& path, ArchiveSaveTask* task, int32 flags);

private:
    SharedPtr<IFileSystem> fileSystem;
    MutableCString name;
    Attributes context;
    SharedPtr<IProgressNotify> progress;
};

} // namespace Zyk
