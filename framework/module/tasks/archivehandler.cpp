/*
 * Reads and writes the members of one package by path. A load opens the member, lets an XML
 * archive or the storable itself read it, and drops the stream on return. The three add calls wrap
 * their source in a task and meet in submitTask, which either queues it with the file system's
 * deferred writer or runs it on a newly created member. Progress reaches only tasks run at once,
 * so setProgress has to come before the call that submits them.
 */
#include "framework/module/tasks/archivehandler.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/objects/debug.h"
#include "framework/module/tasks/archivesavetask.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

constexpr int32 kMemoryGrowStepBytes = 1024;
constexpr const char* kHandlerContextId = "ArchiveHandler";

Url memberUrl(const String& path)
{
    Url url;
    url.setPath(path, IUrl::kDetect);
    return url;
}

void warnLoadFailed(const String& path)
{
    MutableCString ascii(path, kEncodingASCII);
    debugWarning("Failed to load \"%s\" from package!\n", ascii.str());
}

} // namespace

ZYK_DEFINE_CLASS_FULL(ArchiveHandler, Object, nullptr, nullptr, true)

ArchiveHandler::ArchiveHandler(IFileSystem& fileSystem, const CString& name)
    : fileSystem(&fileSystem), name(name)
{
    // The handler itself, without a reference: the context list lives inside it.
    context.setAttribute(kHandlerContextId, Variant::borrowedObject(static_cast<IObject*>(this)), 0);
}

ArchiveHandler::~ArchiveHandler()
{
    // Empties the list while the handler is still whole, because one entry is an uncounted pointer
    // back to it.
    context.removeAll();
}

void ArchiveHandler::setProgress(IProgressNotify* newProgress)
{
    // Takes a reference of its own and drops the one on the previous object; null ends progress
    // reporting.
    progress = SharedPtr<IProgressNotify>(newProgress);
}

IStream* ArchiveHandler::openStream(const String& path, int32 mode)
{
    Url url = memberUrl(path);
    return fileSystem->openStream(NativeUrl(url), mode);
}

IStream* ArchiveHandler::openMemoryStream(const String& path)
{
    auto member = SharedPtr<IStream>::adopt(openStream(path, IFileSystem::kOpenModeRead));
    if (!member)
        return nullptr;
    auto memory = SharedPtr<MemoryStream>::adopt(new MemoryStream(kMemoryGrowStepBytes));
    // If the copy fails, the partly filled memory stream is released and the caller gets null.
    if (GetFileUtilities().copyStream(*memory, *member) != kResultOk)
        return nullptr;
    // Copying leaves the position behind the last byte; without the rewind the caller's first read
    // would find no data.
    memory->seek(0, IStream::kSeekSet);
    // memory gives up its reference on return, so a second one is taken and detached for the
    // caller.
    return SharedPtr<IStream>(memory.get()).detach();
}

bool ArchiveHandler::loadObject(const String& path, const CString& rootName, Object& object)
{
    auto member = SharedPtr<IStream>::adopt(openStream(path, IFileSystem::kOpenModeRead));
    if (!member)
        return false;
    // The context goes along so that objects being loaded can find this handler; name has to match
    // the text ID the archive was saved with.
    XmlArchive archive(*member, &context, name);
    const bool loaded = archive.loadObject(rootName, object);
    if (!loaded)
        warnLoadFailed(path);
    return loaded;
}

bool ArchiveHandler::loadStream(const String& path, IStorable& storable)
{
    auto member = SharedPtr<IStream>::adopt(openStream(path, IFileSystem::kOpenModeRead));
    if (!member)
        return false;
    const bool loaded = storable.loadFromStream(*member);
    if (!loaded)
        warnLoadFailed(path);
    return loaded;
}

bool ArchiveHandler::addSaveTask(const String& path, const CString& rootName, Object& object)
{
    return submitTask(path, new ObjectSaveTask(*this, rootName, object), 0);
}

bool ArchiveHandler::addObjectSaveTask(const String& path, IStorable& storable)
{
    return submitTask(path, new StorableSaveTask(storable), 0);
}

bool ArchiveHandler::addStreamCopyTask(const String& path, IStream& source, int32 flags)
{
    return submitTask(path, new StreamCopyTask(source), flags);
}

bool ArchiveHandler::submitTask(const String& path, ArchiveSaveTask* created, int32 flags)
{
    // Adopted before anything else, so the creation reference is released on every path, including
    // the failing ones.
    auto task = SharedPtr<ArchiveSaveTask>::adopt(created);
    if (!task)
        return false;
    Url url = memberUrl(path);
    UnknownPtr<IDeferredStreamWriter> writer(fileSystem.get());
    // A task is queued only while the package is not yet being written out; after that it runs
    // right here. flags matter only to the queue and play no part when the task runs at once.
    if (writer && writer->getPackage()->getState() != IPackageFile::kWritingOut)
        return writer->addWriteTask(NativeUrl(url), task.get(), flags);

    auto member =
        SharedPtr<IStream>::adopt(fileSystem->openStream(NativeUrl(url), IFileSystem::kOpenModeCreate));
    // A member that cannot be created answers false without running the task; otherwise the task's
    // own result decides.
    return member && task->run(member.get(), progress.get()) == kResultOk;
}

} // namespace Zyk
