/*
 * Gives every kind of save the same entry point: run checks the target and passes it to write,
 * which each subclass overrides with its own way of producing bytes. The object, storable or
 * stream is read only when the task runs, so changes made to it before then end up in the output.
 * Subclasses answer with a bool, and run alone turns that into a result code.
 */
#include "framework/module/tasks/archivesavetask.h"

#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/module/tasks/archivehandler.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_FULL(ArchiveSaveTask, Object, nullptr, nullptr, true)

tresult ArchiveSaveTask::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStreamWriteTask, iid, object)
    return Object::queryInterface(iid, object);
}

tresult ArchiveSaveTask::run(IStream* target, IProgressNotify* progress)
{
    // A null target fails here, so write can take a reference.
    return target && write(*target, progress) ? kResultOk : kResultFailed;
}

bool ArchiveSaveTask::write(IStream&, IProgressNotify*)
{
    // The base has nothing to write, so running it without an override yields kResultFailed.
    return false;
}

ObjectSaveTask::ObjectSaveTask(ArchiveHandler& handler, const CString& rootName, Object& object)
    : handler(&handler), rootName(rootName), object(&object)
{
}

bool ObjectSaveTask::write(IStream& target, IProgressNotify*)
{
    XmlArchive archive(target, &handler->getContext(), handler->getName());
    return archive.saveObject(rootName, *object);
}

StorableSaveTask::StorableSaveTask(IStorable& storable) : storable(&storable) {}

bool StorableSaveTask::write(IStream& target, IProgressNotify*)
{
    return storable->saveToStream(target);
}

StreamCopyTask::StreamCopyTask(IStream& source) : source(&source) {}

bool StreamCopyTask::write(IStream& target, IProgressNotify*)
{
    // Filling a stream leaves its position behind the data, so the copy has to rewind first.
    source->seek(0, IStream::kSeekSet);
    return GetFileUtilities().copyStream(target, *source) == kResultOk;
}

} // namespace Zyk
