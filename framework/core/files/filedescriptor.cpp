/*
 * Answers title, file name and file type from a stored name alone, so no disk is touched. The
 * extension cut from that name is looked up in the system library's file-type registry.
 */
#include "framework/core/files/filedescriptor.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(FileDescriptor, Object)

tresult FileDescriptor::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFileDescriptor, iid, object)
    return Object::queryInterface(iid, object);
}

bool FileDescriptor::getTitle(String& title) const
{
    title = fileName;
    int32 dot = fileName.lastIndex(String("."));
    // A dot at index 0 does not count here: "song.wav" gives "song", while ".wav" stays whole.
    if (dot > 0)
        title.truncate(dot);
    return !title.isEmpty();
}

bool FileDescriptor::getFileName(String& name) const
{
    name = fileName;
    return true;
}

bool FileDescriptor::getFileType(FileType& type) const
{
    int32 dot = fileName.lastIndex(String("."));
    String extension = dot >= 0 ? fileName.subString(dot + 1) : String();
    if (extension.isEmpty())
        return false;
    if (const FileTypeInfo* info =
            GetFileTypeRegistry().findByExtension(MutableCString(extension, kEncodingUTF8).str()))
        type = FileType(*info);
    else
    {
        // Cleared first, so that nothing from the caller's earlier value stays beside the new
        // extension.
        type.clear();
        type.setExtension(extension);
    }
    return true;
}

} // namespace Zyk
